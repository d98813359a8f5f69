#include "LoginStart.h"

#include "HResultText.h"
#include "WideText.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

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
    return "Quorvent at logon (" + name + ", " + thisUser().section('\\', -1) + ")";
}

Bstr bstr(const QString& text) {
    return makeBstr(text.toStdString());
}

VARIANT textVariant(const Bstr& text) {
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_BSTR;
    variant.bstrVal = text.get();
    return variant;
}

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

// The task as the Task Scheduler's XML states it: started at this user's logon, as this user with
// the highest privileges the account has, for as long as the session lasts, on battery too, at
// normal priority (the scheduler's default is below normal, and the fail-safe should not be).
QString taskDefinition(const QString& user, const QString& program) {
    QString xml;
    QXmlStreamWriter task(&xml);
    // No declaration: the text reaches the scheduler as UTF-16, whatever one would say.
    task.writeStartElement("Task");
    task.writeAttribute("version", "1.2");
    task.writeDefaultNamespace("http://schemas.microsoft.com/windows/2004/02/mit/task");
    task.writeStartElement("RegistrationInfo");
    task.writeTextElement("Author", "Quorvent");
    task.writeTextElement("Description", "Starts Quorvent in the tray at logon, so that its "
                                         "fail-safe watches the temperatures.");
    task.writeEndElement();
    task.writeStartElement("Triggers");
    task.writeStartElement("LogonTrigger");
    task.writeTextElement("Enabled", "true");
    task.writeTextElement("UserId", user);
    task.writeEndElement();
    task.writeEndElement();
    task.writeStartElement("Principals");
    task.writeStartElement("Principal");
    task.writeAttribute("id", "Author");
    task.writeTextElement("UserId", user);
    task.writeTextElement("LogonType", "InteractiveToken");
    task.writeTextElement("RunLevel", "HighestAvailable");
    task.writeEndElement();
    task.writeEndElement();
    task.writeStartElement("Settings");
    task.writeTextElement("MultipleInstancesPolicy", "IgnoreNew");
    task.writeTextElement("DisallowStartIfOnBatteries", "false");
    task.writeTextElement("StopIfGoingOnBatteries", "false");
    task.writeTextElement("ExecutionTimeLimit", "PT0S");
    task.writeTextElement("Priority", "4");
    task.writeEndElement();
    task.writeStartElement("Actions");
    task.writeAttribute("Context", "Author");
    task.writeStartElement("Exec");
    task.writeTextElement("Command", '"' + QDir::toNativeSeparators(program) + '"');
    task.writeTextElement("Arguments", LoginStart::TRAY_OPTION);
    task.writeTextElement("WorkingDirectory", QDir::toNativeSeparators(QFileInfo(program).path()));
    task.writeEndDocument();
    return xml;
}

} // namespace

LoginStart::LoginStart(QString name, QString program)
    : _name(std::move(name)), _program(std::move(program)) {}

bool LoginStart::isOn() const {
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
        const bool gone = SUCCEEDED(hr) || hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        return gone || failed(error, "Removing the task " + taskName(_name), hr);
    }
    const QString user = thisUser();
    const Bstr definition = bstr(taskDefinition(user, _program));
    const Bstr runAs = bstr(user);
    ComPtr<IRegisteredTask> registered;
    const HRESULT hr = folder->RegisterTask(name.get(), definition.get(), TASK_CREATE_OR_UPDATE,
                                            textVariant(runAs), noVariant(),
                                            TASK_LOGON_INTERACTIVE_TOKEN, noVariant(), &registered);
    return SUCCEEDED(hr) || failed(error, "Registering the task " + taskName(_name), hr);
}
