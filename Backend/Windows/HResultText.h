#pragma once

#include <string>

// An HRESULT as "0x80041002 WBEM_E_NOT_FOUND": in hex, with its symbolic name where known.
std::string hresultText(long hr);
