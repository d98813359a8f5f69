#include "ComApartment.h"

#include "HResultText.h"
#include "WmiError.h"

#include <objbase.h>

namespace {

class Apartment {
public:
    Apartment() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (hr == RPC_E_CHANGED_MODE)
            throw WmiError("This thread is in a single-threaded COM apartment; the hardware has to "
                           "be reached from another thread");
        // S_FALSE (initialised already) still has to be balanced.
        if (FAILED(hr))
            throw WmiError("CoInitializeEx failed: " + hresultText(hr));
    }
    ~Apartment() { CoUninitialize(); }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
};

// Keeps the multithreaded apartment, and so the objects made in it, when the thread that made
// them ends.
HRESULT keepMultithreadedApartment() {
    CO_MTA_USAGE_COOKIE cookie = nullptr;
    return CoIncrementMTAUsage(&cookie);
}

HRESULT secureProcess() {
    return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
}

} // namespace

void enterComApartment() {
    thread_local const Apartment apartment;
    static const HRESULT kept = keepMultithreadedApartment();
    if (FAILED(kept))
        throw WmiError("CoIncrementMTAUsage failed: " + hresultText(kept));
    static const HRESULT security = secureProcess();
    // RPC_E_TOO_LATE: the security is set already, by this process or by the toolkit.
    if (FAILED(security) && security != RPC_E_TOO_LATE)
        throw WmiError("CoInitializeSecurity failed: " + hresultText(security));
}
