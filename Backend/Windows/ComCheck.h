#pragma once

#include <string>

// Throws WmiError naming `step` and the HRESULT when `hr` reports a failure.
void comCheck(long hr, const std::string& step);
