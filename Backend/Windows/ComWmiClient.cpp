/*
 * Gets a WMI class in a fixed order: enter the COM apartment, create the locator, connect to the
 * namespace, set the proxy's security, fetch the class definition. Each step needs the one before
 * it, and a failure in any of them throws a WmiError. Every call makes a new connection, which the
 * returned class then keeps.
 */
#include "ComWmiClient.h"

#include "ComApartment.h"
#include "ComCheck.h"
#include "ComWmiClass.h"
#include "WideText.h"

#include <wbemidl.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

std::unique_ptr<WmiClass> ComWmiClient::getClass(const std::string& wmiNamespace,
                                                 const std::string& className) {
    enterComApartment();
    ComPtr<IWbemLocator> locator;
    comCheck(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              reinterpret_cast<void**>(locator.GetAddressOf())),
             "CoCreateInstance(WbemLocator)");
    ComPtr<IWbemServices> services;
    comCheck(locator->ConnectServer(makeBstr(wmiNamespace).get(), nullptr, nullptr, nullptr, 0,
                                    nullptr, nullptr, services.GetAddressOf()),
             "ConnectServer(" + wmiNamespace + ")");
    // Calls on this proxy let WMI impersonate the caller; set before GetObject(), the first call
    // made through it.
    comCheck(CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                               RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                               EOAC_NONE),
             "CoSetProxyBlanket(" + wmiNamespace + ")");
    ComPtr<IWbemClassObject> classObject;
    comCheck(services->GetObject(makeBstr(className).get(), 0, nullptr, classObject.GetAddressOf(),
                                 nullptr),
             "GetObject(" + className + ")");
    // The new object takes its own references, so the local pointers may release theirs on return.
    return std::make_unique<ComWmiClass>(services.Get(), classObject.Get(), className);
}
