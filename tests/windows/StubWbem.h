/*
 * Declares two COM objects that drive a WMI client into failures on demand: one delays a real
 * class object's method lookup behind a chosen number of errors, the other lets a method call
 * succeed with nothing returned. A test creates them as local variables and passes their addresses
 * where the COM interfaces are expected. AddRef and Release count nothing, so the client may take
 * and drop references freely. In return the test must keep each stub, and the real object behind
 * it, alive for longer than whatever uses them.
 */
#pragma once

#include <wbemidl.h>
#include <wrl/client.h>

// Stand-ins for the two COM objects that the WMI client calls, for what Wine's own cannot be
// made to do. Each lives on the test's stack: its reference count keeps no one alive.

// A class object that forwards GetMethod to a real one, failing it with `failure` the first
// `failures` times, as a provider that is briefly unavailable does. Nothing else is implemented.
class FlakyClassObject : public IWbemClassObject {
public:
    // `real` is kept as a bare pointer without AddRef, so the caller's own reference has to
    // outlast this stub. `failure` should be a failing HRESULT, since it is returned with the
    // out-parameters unset. With `failures` at 2, the first two lookups fail and the third reaches
    // `real`.
    FlakyClassObject(IWbemClassObject* real, HRESULT failure, int failures)
        : _real(real), _failure(failure), _failures(failures) {}
    // Counts forwarded lookups as well as failed ones, so a test can tell whether the client asked
    // again or remembered its answer. It also decides when the failures end: setting it back to 0
    // would bring them back. It is a plain int, so lookups from several threads at once would
    // race.
    int getMethodCalls = 0;

    // Succeeds for IUnknown and IWbemClassObject alone, and hands out this same object without
    // counting a reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // The fixed count lets a smart pointer hold the stub without any bookkeeping.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    // Nothing is deleted here, which on a stack object would be undefined behaviour. The answer 1,
    // not 0, says that the object still exists.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // On a simulated failure both out-parameters keep what the caller had in them; afterwards the
    // real object fills them.
    HRESULT STDMETHODCALLTYPE GetMethod(LPCWSTR name, LONG flags, IWbemClassObject** in,
                                        IWbemClassObject** out) override;

    // These overrides complete the interface so that the class is not abstract. Their signatures
    // must match the SDK header exactly, and `override` turns a mismatch into a compile error.
    HRESULT STDMETHODCALLTYPE GetQualifierSet(IWbemQualifierSet**) override;
    HRESULT STDMETHODCALLTYPE Get(LPCWSTR, LONG, VARIANT*, CIMTYPE*, LONG*) override;
    HRESULT STDMETHODCALLTYPE Put(LPCWSTR, LONG, VARIANT*, CIMTYPE) override;
    HRESULT STDMETHODCALLTYPE Delete(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE GetNames(LPCWSTR, LONG, VARIANT*, SAFEARRAY**) override;
    HRESULT STDMETHODCALLTYPE BeginEnumeration(LONG) override;
    HRESULT STDMETHODCALLTYPE Next(LONG, BSTR*, VARIANT*, CIMTYPE*, LONG*) override;
    HRESULT STDMETHODCALLTYPE EndEnumeration() override;
    HRESULT STDMETHODCALLTYPE GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) override;
    HRESULT STDMETHODCALLTYPE Clone(IWbemClassObject**) override;
    HRESULT STDMETHODCALLTYPE GetObjectText(LONG, BSTR*) override;
    HRESULT STDMETHODCALLTYPE SpawnDerivedClass(LONG, IWbemClassObject**) override;
    HRESULT STDMETHODCALLTYPE SpawnInstance(LONG, IWbemClassObject**) override;
    HRESULT STDMETHODCALLTYPE CompareTo(LONG, IWbemClassObject*) override;
    HRESULT STDMETHODCALLTYPE GetPropertyOrigin(LPCWSTR, BSTR*) override;
    HRESULT STDMETHODCALLTYPE InheritsFrom(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE PutMethod(LPCWSTR, LONG, IWbemClassObject*,
                                        IWbemClassObject*) override;
    HRESULT STDMETHODCALLTYPE DeleteMethod(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE BeginMethodEnumeration(LONG) override;
    HRESULT STDMETHODCALLTYPE NextMethod(LONG, BSTR*, IWbemClassObject**,
                                         IWbemClassObject**) override;
    HRESULT STDMETHODCALLTYPE EndMethodEnumeration() override;
    HRESULT STDMETHODCALLTYPE GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) override;
    HRESULT STDMETHODCALLTYPE GetMethodOrigin(LPCWSTR, BSTR*) override;

private:
    // Borrowed, never released here.
    IWbemClassObject* _real;
    // Returned as it was given, so the test chooses whether the client sees a passing fault or a
    // final answer.
    HRESULT _failure;
    // A threshold compared with getMethodCalls, not a countdown: it keeps its value for the stub's
    // whole life.
    int _failures;
};

// Services whose ExecMethod reports success and gives no out-parameters, as a broken provider
// may. Nothing else is implemented.
class SilentServices : public IWbemServices {
public:
    // Succeeds for IUnknown and IWbemServices alone, and a request for any other interface ends in
    // E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // A constant, as in the class object stub: the test's scope alone ends this object's life.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Looks at neither the object path, the method name nor the in-parameters, so every call gets
    // the same answer. The class has no data members, and one object can therefore serve any
    // number of calls.
    HRESULT STDMETHODCALLTYPE ExecMethod(const BSTR, const BSTR, LONG, IWbemContext*,
                                         IWbemClassObject*, IWbemClassObject** out,
                                         IWbemCallResult**) override;

    // Needed only to make the class concrete. A client that begins to use one of these gets
    // E_NOTIMPL, which points to the stub as the place to extend.
    HRESULT STDMETHODCALLTYPE OpenNamespace(const BSTR, LONG, IWbemContext*, IWbemServices**,
                                            IWbemCallResult**) override;
    HRESULT STDMETHODCALLTYPE CancelAsyncCall(IWbemObjectSink*) override;
    HRESULT STDMETHODCALLTYPE QueryObjectSink(LONG, IWbemObjectSink**) override;
    HRESULT STDMETHODCALLTYPE GetObject(const BSTR, LONG, IWbemContext*, IWbemClassObject**,
                                        IWbemCallResult**) override;
    HRESULT STDMETHODCALLTYPE GetObjectAsync(const BSTR, LONG, IWbemContext*,
                                             IWbemObjectSink*) override;
    HRESULT STDMETHODCALLTYPE PutClass(IWbemClassObject*, LONG, IWbemContext*,
                                       IWbemCallResult**) override;
    HRESULT STDMETHODCALLTYPE PutClassAsync(IWbemClassObject*, LONG, IWbemContext*,
                                            IWbemObjectSink*) override;
    HRESULT STDMETHODCALLTYPE DeleteClass(const BSTR, LONG, IWbemContext*,
                                          IWbemCallResult**) override;
    HRESULT STDMETHODCALLTYPE DeleteClassAsync(const BSTR, LONG, IWbemContext*,
                                               IWbemObjectSink*) override;
    HRESULT STDMETHODCALLTYPE CreateClassEnum(const BSTR, LONG, IWbemContext*,
                                              IEnumWbemClassObject**) override;
    HRESULT STDMETHODCALLTYPE CreateClassEnumAsync(const BSTR, LONG, IWbemContext*,
                                                   IWbemObjectSink*) override;
    HRESULT STDMETHODCALLTYPE PutInstance(IWbemClassObject*, LONG, IWbemContext*,
                                          IWbemCallResult**) override;
    HRESULT STDMETHODCALLTYPE PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*,
                                               IWbemObjectSink*) override;
    HRESULT STDMETHODCALLTYPE DeleteInstance(const BSTR, LONG, IWbemContext*,
                                             IWbemCallResult**) override;
    HRESULT STDMETHODCALLTYPE DeleteInstanceAsync(const BSTR, LONG, IWbemContext*,
                                                  IWbemObjectSink*) override;
    HRESULT STDMETHODCALLTYPE CreateInstanceEnum(const BSTR, LONG, IWbemContext*,
                                                 IEnumWbemClassObject**) override;
    HRESULT STDMETHODCALLTYPE CreateInstanceEnumAsync(const BSTR, LONG, IWbemContext*,
                                                      IWbemObjectSink*) override;
    HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR, const BSTR, LONG, IWbemContext*,
                                        IEnumWbemClassObject**) override;
    HRESULT STDMETHODCALLTYPE ExecQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*,
                                             IWbemObjectSink*) override;
    HRESULT STDMETHODCALLTYPE ExecNotificationQuery(const BSTR, const BSTR, LONG, IWbemContext*,
                                                    IEnumWbemClassObject**) override;
    HRESULT STDMETHODCALLTYPE ExecNotificationQueryAsync(const BSTR, const BSTR, LONG,
                                                         IWbemContext*,
                                                         IWbemObjectSink*) override;
    HRESULT STDMETHODCALLTYPE ExecMethodAsync(const BSTR, const BSTR, LONG, IWbemContext*,
                                              IWbemClassObject*, IWbemObjectSink*) override;
};
