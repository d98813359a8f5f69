#pragma once

#include <memory>
#include <string>

// UTF-8 to and from the UTF-16 text of Windows APIs.
std::wstring widen(const std::string& text);
std::string narrow(const wchar_t* text);

// A BSTR, the length-prefixed text that COM marshals, freed when it goes.
struct BstrFree {
    void operator()(wchar_t* text) const;
};
using Bstr = std::unique_ptr<wchar_t, BstrFree>;
Bstr makeBstr(const std::string& text);
