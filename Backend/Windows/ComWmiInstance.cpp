#include "ComWmiInstance.h"

#include "ComCheck.h"
#include "VariantConversion.h"
#include "WideText.h"
#include "WmiError.h"

#include <wbemidl.h>
#include <wrl/client.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

using Microsoft::WRL::ComPtr;

namespace {

struct Parameter {
    std::wstring name;
    CIMTYPE type;
};

// Parameters in the order of their ID qualifiers, the return value last.
struct Signature {
    ComPtr<IWbemClassObject> in; // null for a method without in-parameters
    std::vector<Parameter> inParameters;
    std::vector<Parameter> outParameters;
};

std::vector<Parameter> parametersOf(IWbemClassObject* parameters) {
    std::vector<Parameter> found;
    if (!parameters)
        return found;
    comCheck(parameters->BeginEnumeration(WBEM_FLAG_NONSYSTEM_ONLY), "BeginEnumeration");
    BSTR name = nullptr;
    CIMTYPE type = 0;
    while (parameters->Next(0, &name, nullptr, &type, nullptr) == WBEM_S_NO_ERROR) {
        found.push_back({name, type});
        SysFreeString(name);
    }
    parameters->EndEnumeration();
    return found;
}

// The parameter's ID qualifier; parameters without one (the return value) come last.
long parameterId(IWbemClassObject* parameters, const std::wstring& name) {
    ComPtr<IWbemQualifierSet> qualifiers;
    if (FAILED(parameters->GetPropertyQualifierSet(name.c_str(), qualifiers.GetAddressOf())))
        return LONG_MAX;
    VARIANT id;
    VariantInit(&id);
    long order = LONG_MAX;
    if (SUCCEEDED(qualifiers->Get(L"ID", 0, &id, nullptr)) &&
        SUCCEEDED(VariantChangeType(&id, &id, 0, VT_I4)))
        order = id.lVal;
    VariantClear(&id);
    return order;
}

// In the order of their ID qualifiers, the return value last even where there are none.
std::vector<Parameter> byIdOrder(IWbemClassObject* parameters) {
    std::vector<std::pair<std::pair<bool, long>, Parameter>> byId;
    for (Parameter& parameter : parametersOf(parameters)) {
        const std::pair<bool, long> order{parameter.name == L"ReturnValue",
                                          parameterId(parameters, parameter.name)};
        byId.emplace_back(order, std::move(parameter));
    }
    std::stable_sort(byId.begin(), byId.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Parameter> ordered;
    for (auto& [id, parameter] : byId)
        ordered.push_back(std::move(parameter));
    return ordered;
}

// The integer as WMI carries a value of the parameter's CIM type: 32-bit and 16-bit unsigned
// integers travel as VT_I4, 64-bit ones as decimal text.
VARIANT variantFor(CIMTYPE type, std::uint32_t arg) {
    VARIANT value;
    VariantInit(&value);
    switch (type) {
    case CIM_UINT8:
        value.vt = VT_UI1;
        value.bVal = static_cast<BYTE>(arg);
        break;
    case CIM_SINT8:
    case CIM_SINT16:
        value.vt = VT_I2;
        value.iVal = static_cast<SHORT>(arg);
        break;
    case CIM_SINT64:
    case CIM_UINT64:
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(std::to_wstring(arg).c_str());
        break;
    default:
        value.vt = VT_I4;
        value.lVal = static_cast<LONG>(arg);
    }
    return value;
}

void putInteger(IWbemClassObject* in, const Parameter& parameter, std::uint32_t arg) {
    VARIANT value = variantFor(parameter.type, arg);
    HRESULT hr = in->Put(parameter.name.c_str(), 0, &value, 0);
    VariantClear(&value);
    if (hr == static_cast<HRESULT>(WBEM_E_TYPE_MISMATCH)) {
        value.vt = VT_UI4;
        value.ulVal = arg;
        hr = in->Put(parameter.name.c_str(), 0, &value, 0);
    }
    comCheck(hr, "Put(" + narrow(parameter.name.c_str()) + ")");
}

} // namespace

struct ComWmiInstance::Impl {
    ComPtr<IWbemServices> services;
    ComPtr<IWbemClassObject> classObject;
    Bstr path;
    std::map<std::string, std::optional<Signature>> signatures;

    // The method's signature, looked up once; none when the class has no such method. Only the
    // class's own word that the method does not exist is kept: any other failure is asked again
    // next time, so that a passing one does not cost the readings until a restart.
    const Signature* signature(const std::string& method) {
        auto known = signatures.find(method);
        if (known == signatures.end()) {
            ComPtr<IWbemClassObject> in;
            ComPtr<IWbemClassObject> out;
            const HRESULT hr = classObject->GetMethod(widen(method).c_str(), 0, in.GetAddressOf(),
                                                      out.GetAddressOf());
            if (FAILED(hr) && hr != static_cast<HRESULT>(WBEM_E_NOT_FOUND))
                return nullptr;
            std::optional<Signature> found;
            if (SUCCEEDED(hr))
                found = Signature{in, byIdOrder(in.Get()), byIdOrder(out.Get())};
            known = signatures.emplace(method, std::move(found)).first;
        }
        return known->second ? &*known->second : nullptr;
    }
};

ComWmiInstance::ComWmiInstance(IWbemServices* services, IWbemClassObject* classObject,
                               IWbemClassObject* instance)
    : _impl(new Impl{services, classObject, nullptr, {}}) {
    VARIANT path;
    VariantInit(&path);
    comCheck(instance->Get(L"__PATH", 0, &path, nullptr, nullptr), "Get(__PATH)");
    if (path.vt != VT_BSTR) {
        VariantClear(&path);
        throw WmiError("Get(__PATH) failed: the instance has no path");
    }
    _impl->path.reset(path.bstrVal); // the variant's text is ours now
}

ComWmiInstance::~ComWmiInstance() = default;

bool ComWmiInstance::hasMethod(const std::string& name) const {
    return _impl->signature(name) != nullptr;
}

std::vector<WmiValue> ComWmiInstance::invoke(const std::string& method, std::uint32_t arg) {
    const Signature* signature = _impl->signature(method);
    if (!signature)
        throw WmiError("ExecMethod(" + method + ") failed: the class has no such method");
    // The integer goes into the first in-parameter; any later ones stay empty.
    ComPtr<IWbemClassObject> in;
    if (signature->in && !signature->inParameters.empty()) {
        comCheck(signature->in->SpawnInstance(0, in.GetAddressOf()),
                 "SpawnInstance(" + method + ")");
        putInteger(in.Get(), signature->inParameters.front(), arg);
    }
    ComPtr<IWbemClassObject> out;
    comCheck(_impl->services->ExecMethod(_impl->path.get(), makeBstr(method).get(), 0, nullptr,
                                         in.Get(), out.GetAddressOf(), nullptr),
             "ExecMethod(" + method + ")");
    if (!out && !signature->outParameters.empty())
        throw WmiError("ExecMethod(" + method + ") failed: it gave no out-parameters");
    std::vector<WmiValue> values;
    for (const Parameter& parameter : signature->outParameters) {
        VARIANT value;
        VariantInit(&value);
        comCheck(out->Get(parameter.name.c_str(), 0, &value, nullptr, nullptr),
                 "Get(" + narrow(parameter.name.c_str()) + ")");
        values.push_back(wmiValueFromVariant(value));
        VariantClear(&value);
    }
    return values;
}
