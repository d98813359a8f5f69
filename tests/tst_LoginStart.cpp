// Starting with the user's session: the XDG autostart entry on Linux, the scheduled task run at
// logon on Windows (under Wine, as far as its Task Scheduler goes).
#include "LoginStart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <taskschd.h>
#include <windows.h>
#include <wrl/client.h>
#endif

namespace {

#ifdef Q_OS_WIN
// The registered task's definition, as the Task Scheduler keeps it; empty when there is none.
QString taskXml(const QString& name) {
    using Microsoft::WRL::ComPtr;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComPtr<ITaskService> service;
    ComPtr<ITaskFolder> folder;
    ComPtr<IRegisteredTask> task;
    VARIANT none;
    VariantInit(&none);
    BSTR root = SysAllocString(L"\\");
    BSTR taskName = SysAllocString(reinterpret_cast<const wchar_t*>(name.utf16()));
    BSTR xml = nullptr;
    QString text;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskService, &service)) &&
        SUCCEEDED(service->Connect(none, none, none, none)) &&
        SUCCEEDED(service->GetFolder(root, &folder)) &&
        SUCCEEDED(folder->GetTask(taskName, &task)) && SUCCEEDED(task->get_Xml(&xml)))
        text = QString::fromWCharArray(xml);
    SysFreeString(xml);
    SysFreeString(taskName);
    SysFreeString(root);
    return text;
}

QString taskNameFor(const QString& name) {
    return "Quorvent at logon (" + name + ", " + qEnvironmentVariable("USERNAME") + ")";
}
#else
QString entryOf(const QString& name) {
    QFile entry(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/" + name + ".desktop");
    return entry.open(QIODevice::ReadOnly) ? QString::fromUtf8(entry.readAll()) : QString();
}
#endif

} // namespace

class TestLoginStart : public QObject {
    Q_OBJECT

private slots:
    void init();
    void turnsOnAndOffAndSaysSo();
#ifdef Q_OS_WIN
    void theTaskRunsTheProgramInTheTrayAtLogonWithTheHighestRights();
#else
    void theEntryStartsTheProgramInTheTray_data();
    void theEntryStartsTheProgramInTheTray();
    void anEntryTheDesktopTurnedOffCountsAsOff_data();
    void anEntryTheDesktopTurnedOffCountsAsOff();
    void aFolderThatCannotBeMadeIsAnError();
#endif

private:
    QTemporaryDir _config;
};

void TestLoginStart::init() {
#ifndef Q_OS_WIN
    // The user's configuration is the test's own.
    QVERIFY(_config.isValid());
    QDir(_config.path()).removeRecursively();
    QDir().mkpath(_config.path());
    qputenv("XDG_CONFIG_HOME", _config.path().toUtf8());
#endif
}

void TestLoginStart::turnsOnAndOffAndSaysSo() {
    LoginStart login("quorvent-test", "/opt/quorvent/quorvent");
    QString error;
    QVERIFY(!login.isOn());

    QVERIFY2(login.setOn(true, &error), qPrintable(error));
    QVERIFY(login.isOn());
    // Turned on again, it is still one entry.
    QVERIFY2(login.setOn(true, &error), qPrintable(error));
    QVERIFY(login.isOn());

    QVERIFY2(login.setOn(false, &error), qPrintable(error));
    QVERIFY(!login.isOn());
    // Turning off what is off is no failure.
    QVERIFY2(login.setOn(false, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
}

#ifdef Q_OS_WIN
void TestLoginStart::theTaskRunsTheProgramInTheTrayAtLogonWithTheHighestRights() {
    const QString program = "C:\\Program Files\\Quorvent\\quorvent.exe";
    LoginStart login("quorvent-test", program);
    QString error;
    QVERIFY2(login.setOn(true, &error), qPrintable(error));
    const QString xml = taskXml(taskNameFor("quorvent-test"));
    QVERIFY2(login.setOn(false, &error), qPrintable(error));

    QVERIFY2(xml.contains("<LogonTrigger>"), qPrintable(xml));
    QVERIFY2(xml.contains("<RunLevel>HighestAvailable</RunLevel>"), qPrintable(xml));
    QVERIFY2(xml.contains("<LogonType>InteractiveToken</LogonType>"), qPrintable(xml));
    QVERIFY2(xml.contains("<Command>\"" + program + "\"</Command>"), qPrintable(xml));
    QVERIFY2(xml.contains("<Arguments>--tray</Arguments>"), qPrintable(xml));
    QVERIFY2(xml.contains("<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>"), qPrintable(xml));
    QVERIFY2(xml.contains("<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>"),
             qPrintable(xml));
    QVERIFY(taskXml(taskNameFor("quorvent-test")).isEmpty());
}
#else
void TestLoginStart::theEntryStartsTheProgramInTheTray_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain path") << "/usr/bin/quorvent"
                                << "Exec=\"/usr/bin/quorvent\" --tray";
    QTest::newRow("a space") << "/home/a b/quorvent"
                             << "Exec=\"/home/a b/quorvent\" --tray";
    // Within quotes '"', '`', '$' and '\' take a backslash, which the string doubles; '%' doubles.
    QTest::newRow("characters the format reserves")
        << "/tmp/$x\"y`z\\w%v"
        << "Exec=\"/tmp/\\\\$x\\\\\"y\\\\`z\\\\\\\\w%%v\" --tray";
}

void TestLoginStart::theEntryStartsTheProgramInTheTray() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    LoginStart login("quorvent", program);
    QString error;
    QVERIFY2(login.setOn(true, &error), qPrintable(error));

    const QStringList lines = entryOf("quorvent").split('\n');
    QCOMPARE(lines.first(), "[Desktop Entry]");
    QVERIFY(lines.contains("Type=Application"));
    QVERIFY(lines.contains("Name=Quorvent"));
    QVERIFY2(lines.contains(exec), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("Icon=quorvent"));
}

void TestLoginStart::anEntryTheDesktopTurnedOffCountsAsOff_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("hidden") << "Hidden=true";
    QTest::newRow("disabled in GNOME") << "X-GNOME-Autostart-enabled=false";
}

void TestLoginStart::anEntryTheDesktopTurnedOffCountsAsOff() {
    QFETCH(QString, line);
    LoginStart login("quorvent", "/usr/bin/quorvent");
    QString error;
    QVERIFY2(login.setOn(true, &error), qPrintable(error));
    QFile entry(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/quorvent.desktop");
    QVERIFY(entry.open(QIODevice::Append));
    entry.write(line.toUtf8() + "\n");
    entry.close();

    QVERIFY(!login.isOn());
    // Turned on from the tray, it starts again.
    QVERIFY2(login.setOn(true, &error), qPrintable(error));
    QVERIFY(login.isOn());
    QVERIFY(!entryOf("quorvent").contains(line));
}

void TestLoginStart::aFolderThatCannotBeMadeIsAnError() {
    // A file where the folder should be.
    QFile blocker(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LoginStart login("quorvent", "/usr/bin/quorvent");
    QString error;

    QVERIFY(!login.setOn(true, &error));
    QVERIFY2(error.contains("/autostart"), qPrintable(error));
    QVERIFY(!login.isOn());
}
#endif

QTEST_GUILESS_MAIN(TestLoginStart)
#include "tst_LoginStart.moc"
