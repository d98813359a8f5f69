#include "ComApartment.h"

#include "HResultText.h"
#include "WmiError.h"

#include <objbase.h>

namespace {

class Apartment {
public:
    Apartment() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE (initialised already) still has to be balanced; RPC_E_CHANGED_MODE means the
        // thread is in the multithreaded apartment, which serves as well.
        if (FAILED(hr) && hr != RPC_E_CHANGED_MODE)
            throw WmiError("CoInitializeEx failed: " + hresultText(hr));
        _initialised = SUCCEEDED(hr);
    }
    ~Apartment() {
        if (_initialised)
            CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

private:
    bool _initialised;
};

HRESULT secureProcess() {
    return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
}

} // namespace

void enterComApartment() {
    thread_local const Apartment apartment;
    static const HRESULT security = secureProcess();
    // RPC_E_TOO_LATE: the security is set already, by this process or by the toolkit.
    if (FAILED(security) && security != RPC_E_TOO_LATE)
        throw WmiError("CoInitializeSecurity failed: " + hresultText(security));
}
