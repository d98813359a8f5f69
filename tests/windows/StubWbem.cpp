/*
 * Implements two COM stubs for the WMI client's tests: a class object whose method lookup fails a
 * set number of times before a real object takes over, and a services object whose method call
 * succeeds without a result. Both answer QueryInterface through one shared template, so each
 * admits to IUnknown and its own interface and to nothing else. The remaining methods are there
 * because a class with pure virtual methods left cannot be instantiated. They return E_NOTIMPL and
 * write nothing to their out-parameters, so a caller that starts to need one meets a failure and
 * not an invented result.
 */
#include "StubWbem.h"

namespace {

// The callers name Interface explicitly. Deduced from `this` it would be the stub's own class,
// while __uuidof here needs the COM interface; naming it also converts `this` to the interface
// pointer before it is stored.
template <typename Interface>
HRESULT queryInterface(Interface* self, REFIID iid, void** object) {
    // There is no AddRef on success, because the stubs' counts are constant. A class with a real
    // count would have to take a reference for the caller here before it could share this
    // template.
    if (iid == IID_IUnknown || iid == __uuidof(Interface)) {
        *object = self;
        return S_OK;
    }
    *object = nullptr;
    // The caller's pointer is nulled before this return, so that a failed query never leaves an
    // old address in it.
    return E_NOINTERFACE;
}

} // namespace

HRESULT FlakyClassObject::QueryInterface(REFIID iid, void** object) {
    return queryInterface<IWbemClassObject>(this, iid, object);
}

HRESULT FlakyClassObject::GetMethod(LPCWSTR name, LONG flags, IWbemClassObject** in,
                                    IWbemClassObject** out) {
    // The counter rises on each call, failed or forwarded, and so doubles as the total a test can
    // read. With _failures at 1, the first call compares 0 < 1 and fails; the second compares 1 <
    // 1 and is forwarded, which leaves the counter at 2. With 0 every call is forwarded. A failing
    // call writes neither `in` nor `out`.
    if (getMethodCalls++ < _failures)
        return _failure;
    // The real object's answer goes back unchanged, so a name it does not know still gives its own
    // error.
    return _real->GetMethod(name, flags, in, out);
}

// Everything else the client never asks of a class object.
HRESULT FlakyClassObject::GetQualifierSet(IWbemQualifierSet**) { return E_NOTIMPL; }
HRESULT FlakyClassObject::Get(LPCWSTR, LONG, VARIANT*, CIMTYPE*, LONG*) { return E_NOTIMPL; }
HRESULT FlakyClassObject::Put(LPCWSTR, LONG, VARIANT*, CIMTYPE) { return E_NOTIMPL; }
HRESULT FlakyClassObject::Delete(LPCWSTR) { return E_NOTIMPL; }
HRESULT FlakyClassObject::GetNames(LPCWSTR, LONG, VARIANT*, SAFEARRAY**) { return E_NOTIMPL; }
HRESULT FlakyClassObject::BeginEnumeration(LONG) { return E_NOTIMPL; }
HRESULT FlakyClassObject::Next(LONG, BSTR*, VARIANT*, CIMTYPE*, LONG*) { return E_NOTIMPL; }
HRESULT FlakyClassObject::EndEnumeration() { return E_NOTIMPL; }
HRESULT FlakyClassObject::GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) {
    return E_NOTIMPL;
}
HRESULT FlakyClassObject::Clone(IWbemClassObject**) { return E_NOTIMPL; }
HRESULT FlakyClassObject::GetObjectText(LONG, BSTR*) { return E_NOTIMPL; }
HRESULT FlakyClassObject::SpawnDerivedClass(LONG, IWbemClassObject**) { return E_NOTIMPL; }
HRESULT FlakyClassObject::SpawnInstance(LONG, IWbemClassObject**) { return E_NOTIMPL; }
HRESULT FlakyClassObject::CompareTo(LONG, IWbemClassObject*) { return E_NOTIMPL; }
HRESULT FlakyClassObject::GetPropertyOrigin(LPCWSTR, BSTR*) { return E_NOTIMPL; }
HRESULT FlakyClassObject::InheritsFrom(LPCWSTR) { return E_NOTIMPL; }
HRESULT FlakyClassObject::PutMethod(LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*) {
    return E_NOTIMPL;
}
HRESULT FlakyClassObject::DeleteMethod(LPCWSTR) { return E_NOTIMPL; }
HRESULT FlakyClassObject::BeginMethodEnumeration(LONG) { return E_NOTIMPL; }
HRESULT FlakyClassObject::NextMethod(LONG, BSTR*, IWbemClassObject**, IWbemClassObject**) {
    return E_NOTIMPL;
}
HRESULT FlakyClassObject::EndMethodEnumeration() { return E_NOTIMPL; }
HRESULT FlakyClassObject::GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) {
    return E_NOTIMPL;
}
HRESULT FlakyClassObject::GetMethodOrigin(LPCWSTR, BSTR*) { return E_NOTIMPL; }

HRESULT SilentServices::QueryInterface(REFIID iid, void** object) {
    return queryInterface<IWbemServices>(this, iid, object);
}

HRESULT SilentServices::ExecMethod(const BSTR, const BSTR, LONG, IWbemContext*, IWbemClassObject*,
                                   IWbemClassObject** out, IWbemCallResult**) {
    // A caller may pass no `out` at all. Otherwise null is written explicitly, so that the caller
    // sees an absent object and not whatever its variable held before. The call result parameter
    // is left unwritten.
    if (out)
        *out = nullptr;
    // Success together with a null object is the case to provoke: a client that looks at the
    // HRESULT alone would go on to use the null pointer.
    return S_OK;
}

// Everything else the client never asks of the services behind an instance.
HRESULT SilentServices::OpenNamespace(const BSTR, LONG, IWbemContext*, IWbemServices**,
                                      IWbemCallResult**) {
    return E_NOTIMPL;
}
HRESULT SilentServices::CancelAsyncCall(IWbemObjectSink*) { return E_NOTIMPL; }
HRESULT SilentServices::QueryObjectSink(LONG, IWbemObjectSink**) { return E_NOTIMPL; }
HRESULT SilentServices::GetObject(const BSTR, LONG, IWbemContext*, IWbemClassObject**,
                                  IWbemCallResult**) {
    return E_NOTIMPL;
}
HRESULT SilentServices::GetObjectAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) {
    return E_NOTIMPL;
}
HRESULT SilentServices::PutClass(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) {
    return E_NOTIMPL;
}
HRESULT SilentServices::PutClassAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) {
    return E_NOTIMPL;
}
HRESULT SilentServices::DeleteClass(const BSTR, LONG, IWbemContext*, IWbemCallResult**) {
    return E_NOTIMPL;
}
HRESULT SilentServices::DeleteClassAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) {
    return E_NOTIMPL;
}
HRESULT SilentServices::CreateClassEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) {
    return E_NOTIMPL;
}
HRESULT SilentServices::CreateClassEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) {
    return E_NOTIMPL;
}
HRESULT SilentServices::PutInstance(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) {
    return E_NOTIMPL;
}
HRESULT SilentServices::PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*,
                                         IWbemObjectSink*) {
    return E_NOTIMPL;
}
HRESULT SilentServices::DeleteInstance(const BSTR, LONG, IWbemContext*, IWbemCallResult**) {
    return E_NOTIMPL;
}
HRESULT SilentServices::DeleteInstanceAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) {
    return E_NOTIMPL;
}
HRESULT SilentServices::CreateInstanceEnum(const BSTR, LONG, IWbemContext*,
                                           IEnumWbemClassObject**) {
    return E_NOTIMPL;
}
HRESULT SilentServices::CreateInstanceEnumAsync(const BSTR, LONG, IWbemContext*,
                                                IWbemObjectSink*) {
    return E_NOTIMPL;
}
HRESULT SilentServices::ExecQuery(const BSTR, const BSTR, LONG, IWbemContext*,
                                  IEnumWbemClassObject**) {
    return E_NOTIMPL;
}
HRESULT SilentServices::ExecQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*,
                                       IWbemObjectSink*) {
    return E_NOTIMPL;
}
HRESULT SilentServices::ExecNotificationQuery(const BSTR, const BSTR, LONG, IWbemContext*,
                                              IEnumWbemClassObject**) {
    return E_NOTIMPL;
}
HRESULT SilentServices::ExecNotificationQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*,
                                                   IWbemObjectSink*) {
    return E_NOTIMPL;
}
HRESULT SilentServices::ExecMethodAsync(const BSTR, const BSTR, LONG, IWbemContext*,
                                        IWbemClassObject*, IWbemObjectSink*) {
    return E_NOTIMPL;
}
