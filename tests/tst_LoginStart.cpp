// Starting with the user's session: the XDG autostart entry on Linux, the scheduled task run at
// logon on Windows (under Wine, as far as its Task Scheduler goes).
#include "LoginStart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include "Windows/LogonTask.h"

#include <QMap>
#include <QXmlStreamReader>

#include <windows.h>

#include <taskschd.h>
#include <wrl/client.h>
#endif

namespace {

#ifdef Q_OS_WIN
// The registered task's definition, as the Task Scheduler keeps it; empty when there is none.
QString taskXml(const QString& name) {
    using Microsoft::WRL::ComPtr;
    // COM has to be initialised on this thread before CoCreateInstance() can succeed.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComPtr<ITaskService> service;
    ComPtr<ITaskFolder> folder;
    ComPtr<IRegisteredTask> task;
    // An empty VARIANT in all four places connects to the local machine as the current user.
    VARIANT none;
    VariantInit(&none);
    // The COM calls below take BSTRs, which carry their own length, so plain wide strings will not
    // do. They are freed by hand at the end, while the ComPtrs release themselves.
    BSTR root = SysAllocString(L"\\");
    BSTR taskName = SysAllocString(reinterpret_cast<const wchar_t*>(name.utf16()));
    BSTR xml = nullptr;
    QString text;
    // The chain stops at the first failure and leaves the text empty, so a scheduler that cannot
    // be reached looks the same as a task that does not exist.
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskService, &service)) &&
        SUCCEEDED(service->Connect(none, none, none, none)) &&
        SUCCEEDED(service->GetFolder(root, &folder)) &&
        SUCCEEDED(folder->GetTask(taskName, &task)) && SUCCEEDED(task->get_Xml(&xml)))
        text = QString::fromWCharArray(xml);
    // Still null when the chain stopped early, which SysFreeString() accepts.
    SysFreeString(xml);
    SysFreeString(taskName);
    SysFreeString(root);
    return text;
}

// Each element's text by its path ("Task/Triggers/LogonTrigger/UserId"), or why the XML could not
// be read.
QMap<QString, QString> elementsOf(const QString& xml) {
    QMap<QString, QString> texts;
    // The names of the open elements, outermost first. Start tags push and end tags pop, so the
    // joined list is the path of the text being read.
    QStringList path;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        // For a Priority of 4 within Settings within Task, the list holds three names when the
        // text arrives, and "Task/Settings/Priority" gets "4". Text is appended because the reader
        // may deliver it in pieces; elements with the same path therefore run together. The names
        // come without namespace prefixes.
        if (reader.isStartElement())
            path << reader.name().toString();
        else if (reader.isEndElement())
            path.removeLast();
        else if (reader.isCharacters() && !reader.isWhitespace())
            texts[path.join('/')] += reader.text();
    }
    // No clash with a task's own elements, whose paths begin with "Task". What was read before the
    // error stays in the map.
    if (reader.hasError())
        texts["error"] = reader.errorString();
    return texts;
}

// Has to match the name under which LoginStart registers the task, or taskXml() finds nothing. For
// "quorvent-test" and a user called tester it is "Quorvent at logon (quorvent-test, tester)".
QString taskNameFor(const QString& name) {
    return "Quorvent at logon (" + name + ", " + qEnvironmentVariable("USERNAME") + ")";
}
#else
QString entryOf(const QString& name) {
    // Reads the folder that init() put into the environment. A missing entry gives an empty
    // string.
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
    void theTaskStartsTheProgramInTheTrayAtLogonWithTheHighestRights();
    void theSchedulerKeepsTheTasksSettings();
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

// Qt Test runs this before each test function and each data row, so no entry is left over from the
// one before.
void TestLoginStart::init() {
#ifndef Q_OS_WIN
    // The user's configuration is the test's own.
    QVERIFY(_config.isValid());
    // This removes the folder itself as well as its content, so it has to be made again.
    QDir(_config.path()).removeRecursively();
    QDir().mkpath(_config.path());
    qputenv("XDG_CONFIG_HOME", _config.path().toUtf8());
#endif
}

void TestLoginStart::turnsOnAndOffAndSaysSo() {
    // On Windows init() sets nothing apart, so the name keeps this task distinct from one
    // registered as "quorvent", and the test must end with it turned off.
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
    // The same string went through all four calls, so none of the successes left a message in it.
    QVERIFY(error.isEmpty());
}

#ifdef Q_OS_WIN
// Checks the definition as text, without registering it, and so covers the parts that Wine's
// scheduler drops.
void TestLoginStart::theTaskStartsTheProgramInTheTrayAtLogonWithTheHighestRights() {
    // Names that XML must escape.
    const QString user = "QUORVENT\\a&b <c>";
    const QString program = "C:\\Program Files\\Q & R\\quorvent.exe";
    // The reader undoes the escaping, so the values below are compared with the raw strings. An
    // unescaped "&" or "<c>" would show up as an error or as a different text.
    const QMap<QString, QString> task = elementsOf(LogonTask::definition(user, program));

    QVERIFY2(!task.contains("error"), qPrintable(task.value("error")));
    QCOMPARE(task.value("Task/Triggers/LogonTrigger/UserId"), user);
    QCOMPARE(task.value("Task/Triggers/LogonTrigger/Enabled"), "true");
    QCOMPARE(task.value("Task/Principals/Principal/UserId"), user);
    QCOMPARE(task.value("Task/Principals/Principal/LogonType"), "InteractiveToken");
    // The program gets the user's full rights at logon without an elevation prompt.
    QCOMPARE(task.value("Task/Principals/Principal/RunLevel"), "HighestAvailable");
    QCOMPARE(task.value("Task/Actions/Exec/Command"), '"' + program + '"');
    QCOMPARE(task.value("Task/Actions/Exec/Arguments"), "--tray");
    QCOMPARE(task.value("Task/Actions/Exec/WorkingDirectory"), "C:\\Program Files\\Q & R");
    // A duration of zero means no limit. Without it the scheduler's default would stop the program
    // after three days.
    QCOMPARE(task.value("Task/Settings/ExecutionTimeLimit"), "PT0S");
    // Both battery settings default to true, which would keep the program from starting, or end
    // it, on a laptop without mains power.
    QCOMPARE(task.value("Task/Settings/DisallowStartIfOnBatteries"), "false");
    QCOMPARE(task.value("Task/Settings/StopIfGoingOnBatteries"), "false");
    // The scheduler's default of 7 would run the program below normal priority.
    QCOMPARE(task.value("Task/Settings/Priority"), "4");
}

// What the Task Scheduler keeps of the task it registered. Wine's keeps the settings, and drops
// the trigger, the principal and the action, which it does not implement.
void TestLoginStart::theSchedulerKeepsTheTasksSettings() {
    LoginStart login("quorvent-test", "C:\\Program Files\\Quorvent\\quorvent.exe");
    QString error;
    QVERIFY2(login.setOn(true, &error), qPrintable(error));
    const QMap<QString, QString> kept = elementsOf(taskXml(taskNameFor("quorvent-test")));
    // Turned off before the comparisons, so that a failed one does not leave the task registered.
    QVERIFY2(login.setOn(false, &error), qPrintable(error));

    QVERIFY2(!kept.contains("error"), qPrintable(kept.value("error")));
    QCOMPARE(kept.value("Task/Settings/ExecutionTimeLimit"), "PT0S");
    QCOMPARE(kept.value("Task/Settings/DisallowStartIfOnBatteries"), "false");
    QCOMPARE(kept.value("Task/Settings/StopIfGoingOnBatteries"), "false");
    // A second start is dropped while the first still runs.
    QCOMPARE(kept.value("Task/Settings/MultipleInstancesPolicy"), "IgnoreNew");
    QCOMPARE(kept.value("Task/Settings/Priority"), "4");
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

    // A missing entry still gives one empty line, so first() is valid and the comparison below
    // fails properly.
    const QStringList lines = entryOf("quorvent").split('\n');
    QCOMPARE(lines.first(), "[Desktop Entry]");
    QVERIFY(lines.contains("Type=Application"));
    QVERIFY(lines.contains("Name=Quorvent"));
    // Whole lines are compared. In the last row "$", the quote and the backtick each come out
    // behind two backslashes, the single backslash becomes four, and "%v" becomes "%%v".
    QVERIFY2(lines.contains(exec), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("Icon=quorvent"));
}

// Two ways a desktop can switch an entry off while leaving the file in place, so the file's
// existence alone does not mean on.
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
    // Appended to what setOn() wrote, which must end in a newline for the added line to stand on
    // its own.
    QVERIFY(entry.open(QIODevice::Append));
    entry.write(line.toUtf8() + "\n");
    // Closing flushes the line to disk before isOn() reads the entry.
    entry.close();

    QVERIFY(!login.isOn());
    // Turned on from the tray, it starts again.
    QVERIFY2(login.setOn(true, &error), qPrintable(error));
    QVERIFY(login.isOn());
    // An entry that already exists is written afresh, not taken as good enough because it is
    // there.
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
    // The message has to name the path that stood in the way, so that the user can find it.
    QVERIFY2(error.contains("/autostart"), qPrintable(error));
    QVERIFY(!login.isOn());
}
#endif

// Needs no display, as these tests create no widgets.
QTEST_GUILESS_MAIN(TestLoginStart)
#include "tst_LoginStart.moc"
