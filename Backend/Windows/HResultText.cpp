/*
 * Turns an HRESULT into text for a message: eight hex digits, followed by a symbolic name when a
 * search of a fixed table finds the code.
 */
#include "HResultText.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

constexpr std::pair<std::uint32_t, const char*> KNOWN[] = {
    {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},
    {0x80004005, "E_FAIL"},
    {0x80070005, "E_ACCESSDENIED"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
    {0x800401F0, "CO_E_NOTINITIALIZED"},
    {0x80010106, "RPC_E_CHANGED_MODE"},
    {0x80010119, "RPC_E_TOO_LATE"},
    {0x80041001, "WBEM_E_FAILED"},
    {0x80041002, "WBEM_E_NOT_FOUND"},
    {0x80041003, "WBEM_E_ACCESS_DENIED"},
    {0x80041004, "WBEM_E_PROVIDER_FAILURE"},
    {0x80041005, "WBEM_E_TYPE_MISMATCH"},
    {0x80041006, "WBEM_E_OUT_OF_MEMORY"},
    {0x80041008, "WBEM_E_INVALID_PARAMETER"},
    {0x8004100C, "WBEM_E_NOT_SUPPORTED"},
    {0x8004100E, "WBEM_E_INVALID_NAMESPACE"},
    {0x80041010, "WBEM_E_INVALID_CLASS"},
    {0x80041013, "WBEM_E_PROVIDER_LOAD_FAILURE"},
    {0x80041017, "WBEM_E_INVALID_QUERY"},
    {0x8004102F, "WBEM_E_INVALID_METHOD_PARAMETERS"},
    {0x80041055, "WBEM_E_METHOD_NOT_IMPLEMENTED"},
    {0x80041056, "WBEM_E_METHOD_DISABLED"},
};

} // namespace

std::string hresultText(long hr) {
    // A failure code has its top bit set and is negative as a long, so it matches the table's
    // unsigned values only after this cast: -2147217406 becomes 0x80041002.
    const auto code = static_cast<std::uint32_t>(hr);
    // Room for "0x", eight digits and the terminating null.
    char hex[11];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    for (const auto& [known, name] : KNOWN) {
        if (known == code)
            return std::string(hex) + " " + name;
    }
    // A code outside the table is no error: its hex digits stand alone.
    return hex;
}
