/*
 * Turns starting at logon on and off by registering or deleting a task in the Task Scheduler, and
 * treats the task's existence as the setting, with no copy kept here. isOn() and setOn() each
 * enter COM, open the root folder through rootFolder() and look the task up under the name
 * taskName() builds. The task's content comes from LogonTask::definition(). Failures reach the
 * caller as false with a text naming the step.
 */
#include "LoginStart.h"

#include "HResultText.h"
#include "WideText.h"
#include "Windows/LogonTask.h"

#include <windows.h>
#define SECURITY_WIN32
#include <security.h>
#include <taskschd.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

// COM for this call on the calling thread, in whatever apartment the thread is already in (the
// window's own, which the toolkit has entered).
class ComForThisCall {
public:
    // S_FALSE, for a thread already in such an apartment, counts as success too and must be
    // balanced by CoUninitialize. If the thread is in another kind of apartment the call fails,
    // COM is usable all the same, and leaving it here would undo someone else's entry.
    ComForThisCall() : _entered(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComForThisCall() {
        if (_entered)
            CoUninitialize();
    }
    ComForThisCall(const ComForThisCall&) = delete;
    ComForThisCall& operator=(const ComForThisCall&) = delete;

private:
    bool _entered;
};

// A failed step: false, with the step and its HRESULT in `error`.
bool failed(QString* error, const QString& step, HRESULT hr) {
    *error = step + " failed: " + QString::fromStdString(hresultText(hr));
    // Being false, it lets callers write `SUCCEEDED(hr) || failed(...)`, which fills `error` when
    // the step went wrong and not otherwise.
    return false;
}

// This user as the Task Scheduler names accounts: "DOMAIN\user".
QString thisUser() {
    wchar_t name[512];
    ULONG size = std::size(name);
    if (GetUserNameExW(NameSamCompatible, name, &size))
        return QString::fromWCharArray(name, static_cast<int>(size));
    return qEnvironmentVariable("USERDOMAIN") + "\\" + qEnvironmentVariable("USERNAME");
}

// One task for each program and user; a task's name may not hold a backslash.
QString taskName(const QString& name) {
    // section() with -1 takes what follows the last backslash: "DESK\ann" gives "ann".
    return "Quorvent at logon (" + name + ", " + thisUser().section('\\', -1) + ")";
}

Bstr bstr(const QString& text) {
    return makeBstr(text.toStdString());
}

// The variant borrows the string without copying it: `text` must outlive it, and VariantClear must
// not be called on it, or the string would be freed twice.
VARIANT textVariant(const Bstr& text) {
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_BSTR;
    variant.bstrVal = text.get();
    return variant;
}

// An empty variant stands for an argument left out; Connect() then takes the local machine and the
// calling user.
VARIANT noVariant() {
    VARIANT variant;
    VariantInit(&variant);
    return variant;
}

// The Task Scheduler's root folder, where the task lives.
bool rootFolder(ComPtr<ITaskService>& service, ComPtr<ITaskFolder>& folder, QString* error) {
    HRESULT hr = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ITaskService, &service);
    if (FAILED(hr))
        return failed(error, "Reaching the Task Scheduler", hr);
    hr = service->Connect(noVariant(), noVariant(), noVariant(), noVariant());
    if (FAILED(hr))
        return failed(error, "Connecting to the Task Scheduler", hr);
    const Bstr root = bstr("\\");
    hr = service->GetFolder(root.get(), &folder);
    return SUCCEEDED(hr) || failed(error, "Opening the Task Scheduler's folder", hr);
}

} // namespace

LoginStart::LoginStart(QString name, QString program)
    : _name(std::move(name)), _program(std::move(program)) {}

// A scheduler that cannot be reached reads as off, and its error is dropped.
bool LoginStart::isOn() const {
    // Declared before the COM pointers so that it is destroyed after them: they must be released
    // before COM is left.
    const ComForThisCall com;
    ComPtr<ITaskService> service;
    ComPtr<ITaskFolder> folder;
    QString ignored;
    if (!rootFolder(service, folder, &ignored))
        return false;
    ComPtr<IRegisteredTask> task;
    const Bstr name = bstr(taskName(_name));
    return SUCCEEDED(folder->GetTask(name.get(), &task));
}

bool LoginStart::setOn(bool on, QString* error) {
    const ComForThisCall com;
    ComPtr<ITaskService> service;
    ComPtr<ITaskFolder> folder;
    if (!rootFolder(service, folder, error))
        return false;
    const Bstr name = bstr(taskName(_name));
    if (!on) {
        const HRESULT hr = folder->DeleteTask(name.get(), 0);
        // A task that is already gone is the state asked for, so switching off twice succeeds.
        const bool gone = SUCCEEDED(hr) || hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        return gone || failed(error, "Removing the task " + taskName(_name), hr);
    }
    const QString user = thisUser();
    const Bstr definition = bstr(LogonTask::definition(user, _program));
    const Bstr runAs = bstr(user);
    ComPtr<IRegisteredTask> registered;
    // Creating or updating lets a repeated switch-on replace the task, with the present program
    // path. The interactive token uses the user's own logon session, so the password argument
    // stays empty.
    const HRESULT hr = folder->RegisterTask(name.get(), definition.get(), TASK_CREATE_OR_UPDATE,
                                            textVariant(runAs), noVariant(),
                                            TASK_LOGON_INTERACTIVE_TOKEN, noVariant(), &registered);
    return SUCCEEDED(hr) || failed(error, "Registering the task " + taskName(_name), hr);
}
