/*
 * Sorts a VARIANT by its type tag into the alternatives of WmiValue: nothing, a 64-bit integer or
 * text. Integers are read from the union member that belongs to their tag, arrays of texts are
 * joined element by element, and the remaining types go through OLE's own conversion to text. The
 * caller's variant is only read; the strings made on the way are freed here.
 */
#include "VariantConversion.h"

#include "WideText.h"

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <limits>

namespace {

WmiValue asText(const VARIANT& variant) {
    VARIANT text;
    VariantInit(&text);
    // VariantChangeType leaves its source alone, though it does not say so in its signature.
    if (FAILED(
            VariantChangeType(&text, const_cast<VARIANT*>(&variant), VARIANT_ALPHABOOL, VT_BSTR)))
        return "<variant of type " + std::to_string(variant.vt) + ">";
    // Copied out first, because VariantClear frees the BSTR it is read from.
    WmiValue value = narrow(text.bstrVal);
    VariantClear(&text);
    return value;
}

// An array of texts, such as a list of names, as one text: "a, b, c".
WmiValue textsAsText(const VARIANT& variant) {
    SAFEARRAY* texts = variant.parray;
    LONG first = 0;
    // An upper bound below the lower one means no elements, so the loop runs zero times.
    LONG last = -1;
    if (!texts || FAILED(SafeArrayGetLBound(texts, 1, &first)) ||
        FAILED(SafeArrayGetUBound(texts, 1, &last)))
        return std::string();
    std::string joined;
    for (LONG index = first; index <= last; ++index) {
        // SafeArrayGetElement hands out a copy of the BSTR, which is ours to free.
        BSTR text = nullptr;
        if (FAILED(SafeArrayGetElement(texts, &index, &text)))
            continue;
        joined += (joined.empty() ? "" : ", ") + narrow(text);
        SysFreeString(text);
    }
    return joined;
}

} // namespace

WmiValue wmiValueFromVariant(const VARIANT& variant) {
    switch (variant.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return std::monostate{};
    case VT_I1:
        return std::int64_t{variant.cVal};
    case VT_I2:
        return std::int64_t{variant.iVal};
    case VT_I4:
        return std::int64_t{variant.lVal};
    case VT_INT:
        return std::int64_t{variant.intVal};
    case VT_I8:
        return std::int64_t{variant.llVal};
    case VT_UI1:
        return std::int64_t{variant.bVal};
    case VT_UI2:
        return std::int64_t{variant.uiVal};
    case VT_UI4:
        return std::int64_t{variant.ulVal};
    case VT_UINT:
        return std::int64_t{variant.uintVal};
    case VT_UI8:
        // The upper half of the unsigned range does not fit an int64: 18446744073709551615 would
        // turn into -1, so it is given as decimal text.
        if (variant.ullVal <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(variant.ullVal);
        return std::to_string(variant.ullVal);
    case VT_BSTR:
        return narrow(variant.bstrVal);
    case VT_ARRAY | VT_BSTR:
        return textsAsText(variant);
    default:
        return asText(variant);
    }
}
