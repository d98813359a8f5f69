/*
 * Converts text by calling the Windows converter twice, once for the length and once for the
 * characters.
 */
#include "WideText.h"

#include <windows.h>

#include <oleauto.h>

std::wstring widen(const std::string& text) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text never reaches it.
    if (text.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string narrow(const wchar_t* text) {
    if (!text || !*text)
        return {};
    // With -1 the count includes the terminating null: "abc" gives 4, cut back to 3 below.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrowed(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrowed.data(), length, nullptr, nullptr);
    narrowed.resize(length - 1); // the terminating null
    return narrowed;
}

void BstrFree::operator()(wchar_t* text) const {
    SysFreeString(text);
}

Bstr makeBstr(const std::string& text) {
    return Bstr(SysAllocString(widen(text).c_str()));
}
