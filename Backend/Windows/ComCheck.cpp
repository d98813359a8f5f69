/*
 * Turns a failed HRESULT into an exception; success codes such as S_FALSE pass.
 */
#include "ComCheck.h"

#include "HResultText.h"
#include "WmiError.h"

#include <windows.h>

void comCheck(long hr, const std::string& step) {
    if (FAILED(hr))
        throw WmiError(step + " failed: " + hresultText(hr));
}
