/*
 * Holds a connected WMI service and a class definition, and hands both to the instance it finds.
 * firstInstance() starts an enumeration, takes one object from it and drops the rest.
 */
#include "ComWmiClass.h"

#include "ComCheck.h"
#include "ComWmiInstance.h"
#include "WideText.h"

#include <wbemidl.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

struct ComWmiClass::Impl {
    ComPtr<IWbemServices> services;
    ComPtr<IWbemClassObject> classObject;
    std::string className;
};

ComWmiClass::ComWmiClass(IWbemServices* services, IWbemClassObject* classObject,
                         std::string className)
    : _impl(new Impl{services, classObject, std::move(className)}) {}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
ComWmiClass::~ComWmiClass() = default;

std::unique_ptr<WmiInstance> ComWmiClass::firstInstance() {
    ComPtr<IEnumWbemClassObject> instances;
    // With WBEM_FLAG_RETURN_IMMEDIATELY the call does not wait for the result, so a failure may
    // show only in Next().
    comCheck(
        _impl->services->CreateInstanceEnum(makeBstr(_impl->className).get(),
                                            WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                            nullptr, instances.GetAddressOf()),
        "CreateInstanceEnum(" + _impl->className + ")");
    ComPtr<IWbemClassObject> first;
    ULONG returned = 0;
    // Waits without a time limit. An empty enumeration gives WBEM_S_FALSE, a success code that
    // comCheck() lets through, so `returned` has to tell.
    comCheck(instances->Next(static_cast<long>(WBEM_INFINITE), 1, first.GetAddressOf(), &returned),
             "IEnumWbemClassObject::Next(" + _impl->className + ")");
    if (returned == 0)
        return nullptr;
    return std::make_unique<ComWmiInstance>(_impl->services.Get(), _impl->classObject.Get(),
                                            first.Get());
}
