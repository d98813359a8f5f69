// The built programs as a user meets them, on a desktop of their own (tests/desktop-session.sh):
// windows are found, typed into, minimised and closed through the X server, the way a person's
// mouse and keyboard would do it.
#include "DesktopProgram.h"
#include "FakeSysfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The program's shown windows other than `known`, once there is one.
QString waitForAnotherWindow(const QStringList& known) {
    QDeadlineTimer deadline(PATIENCE_MS);
    while (!deadline.hasExpired()) {
        const QStringList shown =
            x11("xdotool", {"search", "--onlyvisible", "--class", "quorvent"}).split('\n');
        for (const QString& window : shown) {
            if (!window.isEmpty() && !known.contains(window))
                return window;
        }
        QTest::qWait(100);
    }
    return {};
}

bool isToolTip(const QString& windowId) {
    return x11("xprop", {"-id", windowId, "_NET_WM_WINDOW_TYPE"}).contains("TOOLTIP");
}

// The program's icon in the system tray: its other shown window, a tool tip aside.
QString waitForTrayIcon(const QString& mainWindow) {
    QStringList passing{mainWindow};
    QDeadlineTimer deadline(PATIENCE_MS);
    while (!deadline.hasExpired()) {
        const QString window = waitForAnotherWindow(passing);
        if (window.isEmpty() || !isToolTip(window))
            return window;
        passing << window;
    }
    return {};
}

// A window's picture as the X server holds it.
QByteArray pixelsOf(const QString& windowId) {
    QProcess xwd;
    xwd.start("xwd", {"-silent", "-id", windowId});
    xwd.waitForFinished(PATIENCE_MS);
    return xwd.readAllStandardOutput();
}

bool isShown(const QString& windowId) {
    return x11("xwininfo", {"-id", windowId}).contains("IsViewable");
}

// Where a window stands on the screen, inside its frame.
QPoint placeOf(const QString& windowId) {
    const QStringList lines = x11("xwininfo", {"-id", windowId}).split('\n');
    const auto valueOf = [&lines](const QString& label) {
        return lines.filter(label).value(0).section(':', 1).trimmed().toInt();
    };
    return {valueOf("Absolute upper-left X"), valueOf("Absolute upper-left Y")};
}

constexpr uid_t NOBODY = 65534;

// Makes the program's process an ordinary user's, with no group that may write the driver's files.
void becomeNobody() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
        ::_exit(127);
}

// A folder that only nobody may use, for its runtime files.
struct NobodysFolder {
    NobodysFolder() {
        if (::chown(folder.path().toLocal8Bit().constData(), NOBODY, NOBODY) != 0)
            qFatal("Cannot give %s to nobody", qPrintable(folder.path()));
    }
    QString path() const { return folder.path(); }
    // A copy of `program` that nobody may run wherever the build lies (a home folder of 0700,
    // say); the project's libraries are linked into it.
    QString copyOf(const QString& program) const {
        const QString copy = folder.filePath(QFileInfo(program).fileName());
        if (!QFile::copy(program, copy) ||
            !QFile::setPermissions(copy,
                                   QFile::permissions(copy) | QFile::ExeOther | QFile::ReadOther))
            qFatal("Cannot copy %s for nobody", qPrintable(program));
        return copy;
    }

    QTemporaryDir folder;
};

// From Balanced, through the keyboard as a person would: Custom, then the GPU fan's boost to 0.
bool enterCustomWithGpuBoostZero(Program& program, const QString& window) {
    if (!enterCustom(program, window))
        return false;
    activateAndType(window, {"Tab", "Tab", "Home"});
    return program.waitForOutput("Set GPU fan speed to 0: ok\n");
}

// Clicks the last entry of the menu that has just opened, the program's shown window other than
// `known`.
bool clickLastEntryOfMenu(const QStringList& known) {
    const QString menu = waitForAnotherWindow(known);
    if (menu.isEmpty())
        return false;
    QTest::qWait(300); // drawn and ready for the pointer
    const QStringList geometry = x11("xdotool", {"getwindowgeometry", "--shell", menu}).split('\n');
    const int width = geometry.filter("WIDTH=").value(0).section('=', 1).toInt();
    const int height = geometry.filter("HEIGHT=").value(0).section('=', 1).toInt();
    x11("xdotool", {"mousemove", "--window", menu, QString::number(width / 2),
                    QString::number(height - 10), "click", "1"});
    return true;
}

// Hides the window to the tray, then clicks "Exit", the tray menu's last entry.
bool exitThroughTheTray(const QString& window) {
    const QString trayIcon = waitForTrayIcon(window);
    x11("xdotool", {"windowminimize", "--sync", window});
    QDeadlineTimer deadline(PATIENCE_MS);
    while (isShown(window)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    x11("xdotool", {"mousemove", "--window", trayIcon, "8", "8", "click", "3"});
    return clickLastEntryOfMenu({window, trayIcon});
}

// An X server of the test's own, which it can take away from the programs on it. The server
// picks a free display and names it once it accepts connections.
struct OwnDisplay {
    OwnDisplay() {
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        QDeadlineTimer deadline(PATIENCE_MS);
        while (!server.canReadLine() && server.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            server.waitForReadyRead(100);
        number = server.readLine().trimmed();
    }
    ~OwnDisplay() { takeAway(); }
    void takeAway() {
        server.kill();
        server.waitForFinished();
    }
    QString name() const { return ":" + number; }

    QString number;
    QProcess server;
};

} // namespace

class TestExecutables : public QObject {
    Q_OBJECT

private slots:
    void demoStartsAndClosesWithStatusZero();
    void commandLineIsAnsweredBeforeAnythingStarts_data();
    void commandLineIsAnsweredBeforeAnythingStarts();
    void whatIsOnlyAskedLeavesTheRunningInstanceAlone();
    void demoModesSlidersAndResetOnClose();
    void demoFollowsTheCurvesInItsSettings();
    void demoStartsWithItsSettingsFileAFifo();
    void demoHidesToTheTrayAndComesBack();
    void theWindowStaysWhereItWasPut();
    void trayIconFollowsTheTemperatures();
    void startedInTheTrayTheWindowWaitsThere();
    void theLastModeIsKeptWhenASignalEndsTheProgram();
    void productWithoutVendorClassExplainsAndExits();
    void fatalSituationsShowTheirBoxAndExitOne_data();
    void fatalSituationsShowTheirBoxAndExitOne();
    void simulatedHeatTripsTheFailsafe();
    void programOverTheDriversFiles();
    void keepMyModePutsTheProfileBack();
    void programWithoutFansSaysSoAndExitsOne();
    void aUserWithoutRightsGetsAWindowThatOnlyWatches();
    void everyWayOutLeavesTheFirmwareInControl_data();
    void everyWayOutLeavesTheFirmwareInControl();
    void signalsCausedByFailedWritesAreIgnored_data();
    void signalsCausedByFailedWritesAreIgnored();
    void aLogNobodyReadsLosesNoRelease();
    void aboutBoxClosedWhileHiddenKeepsTheProgramInTheTray();
    void lostDisplayReturnsToBalanced();
    void secondStartShowsTheFirstAndLeavesTheHardwareAlone();
    void withoutDisplayExplainsAndExitsOne();
    void aHardwareThatHangsStillEndsOnASignal();
};

void TestExecutables::demoStartsAndClosesWithStatusZero() {
    Program demo(QUORVENT_DEMO);
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(!window.isEmpty());
    QVERIFY(demo.waitForOutput("Set mode Balanced: ok\n"));

    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});

    QVERIFY(demo.waitForExit());
    QCOMPARE(demo.exitCode(), 0);
    QCOMPARE(demo.out(), "Starting\nSet mode Balanced: ok\n");
}

void TestExecutables::commandLineIsAnsweredBeforeAnythingStarts_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // What standard output must be, whole, and standard error's exact text.
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QMap<QString, QString> programs{{"quorvent", QUORVENT},
                                          {"quorvent-demo", QUORVENT_DEMO},
                                          {"quorvent-probe", QUORVENT_PROBE}};
    // The help: what the program does, then each option on a line of its own.
    const auto help = [](const QString& name, const QString& describedAs, bool tray) {
        return "^Usage: " + name + " \\[OPTION\\]\\.\\.\\.\n([^\n]+\n)*[^\n]*" + describedAs +
               "[^\n]*\n([^\n]+\n)*\nOptions:\n" +
               (tray ? "      --tray  +Start hidden in the tray, [^\n]+\n" : "") +
               "  -h, --help  +Show this help and exit\\.\n"
               "  -v, --version  +Show the version and exit\\.\n$";
    };
    const auto wrong = [](const QString& name, const QString& why) {
        return name + ": " + why + "\nTry '" + name + " --help' for more information.\n";
    };
    const QMap<QString, QString> helps{
        {"quorvent", help("quorvent", "Watches the temperatures and fan speeds", true)},
        {"quorvent-demo", help("quorvent-demo", "simulated Dell G15 5515", true)},
        {"quorvent-probe", help("quorvent-probe", "It only reads", false)}};
    for (auto program = programs.begin(); program != programs.end(); ++program) {
        const QString name = program.key();
        const auto row = [&name](const char* what) -> QTestData& {
            return QTest::addRow("%s %s", qPrintable(name), what);
        };
        row("--help") << *program << QStringList{"--help"} << 0 << helps[name] << "";
        row("-h") << *program << QStringList{"-h"} << 0 << helps[name] << "";
        row("--version") << *program << QStringList{"--version"} << 0
                         << "^" + name + " " QUORVENT_VERSION "\n$"
                         << "";
        row("--bogus") << *program << QStringList{"--bogus"} << 2 << "^$"
                       << wrong(name, "unknown option '--bogus'");
        row("an argument") << *program << QStringList{"extra"} << 2 << "^$"
                           << wrong(name, "unexpected argument 'extra'");
        // A wrong command line is said first, whatever else it asks for.
        row("--help --bogus") << *program << QStringList{"--help", "--bogus"} << 2 << "^$"
                              << wrong(name, "unknown option '--bogus'");
    }
    QTest::newRow("quorvent-demo -v") << QString(QUORVENT_DEMO) << QStringList{"-v"} << 0
                                      << "^quorvent-demo " QUORVENT_VERSION "\n$"
                                      << "";
    // The toolkit's own options are not read: the window cannot be sent elsewhere.
    QTest::newRow("quorvent-demo -platform offscreen")
        << QString(QUORVENT_DEMO) << QStringList{"-platform", "offscreen"} << 2 << "^$"
        << wrong("quorvent-demo", "unknown option '-platform'");
    QTest::newRow("quorvent --tray=yes")
        << QString(QUORVENT) << QStringList{"--tray=yes"} << 2 << "^$"
        << wrong("quorvent", "unexpected value after '--tray'");
}

// Without a display, and with folders of their own for the runtime files and the settings: the
// answer needs neither, and nothing of a start (a lock, a settings file, the log's "Starting")
// is left behind.
void TestExecutables::commandLineIsAnsweredBeforeAnythingStarts() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const QTemporaryDir runtime;
    const QTemporaryDir settings;

    Program asked(program, {}, arguments,
                  {{"DISPLAY", QString()},
                   {"XDG_RUNTIME_DIR", runtime.path()},
                   {"XDG_CONFIG_HOME", settings.path()}});

    QVERIFY(asked.waitForExit());
    QCOMPARE(asked.exitCode(), status);
    QVERIFY2(QRegularExpression(out).match(asked.out()).hasMatch(), qPrintable(asked.out()));
    QCOMPARE(asked.err(), err);
    const auto entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(runtime.path()).entryList(entries), QStringList());
    QCOMPARE(QDir(settings.path()).entryList(entries), QStringList());
}

// The demo waits in the tray; a start that only asks for the help or the version, or is wrong,
// does not call its window up, as a plain start does.
void TestExecutables::whatIsOnlyAskedLeavesTheRunningInstanceAlone() {
    // Outlives the demo: gone before it, a start's Program would wait for its tray icon to go.
    std::vector<std::unique_ptr<Program>> starts;
    Program demo(QUORVENT_DEMO, {}, {"--tray"});
    QVERIFY(demo.waitForOutput("Set mode Balanced: ok\n"));
    QVERIFY(!waitForTrayIcon({}).isEmpty());

    for (const QString& argument : QStringList{"--help", "--version", "--bogus"}) {
        starts.push_back(
            std::make_unique<Program>(QUORVENT_DEMO, QString(), QStringList{argument}));
        QVERIFY(starts.back()->waitForExit());
        QCOMPARE(starts.back()->exitCode(), argument == "--bogus" ? 2 : 0);
    }
    QVERIFY(waitForWindow(MAIN_WINDOW, 2000).isEmpty());
    QCOMPARE(demo.out(), "Starting\nSet mode Balanced: ok\n");

    starts.push_back(std::make_unique<Program>(QUORVENT_DEMO));
    QVERIFY(starts.back()->waitForExit());
    QVERIFY(!waitForWindow(MAIN_WINDOW).isEmpty());
    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(demo.waitForExit());
    QCOMPARE(demo.exitCode(), 0);
}

void TestExecutables::demoModesSlidersAndResetOnClose() {
    Program demo(QUORVENT_DEMO);
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(demo.waitForOutput("Set mode Balanced: ok\n"));

    // The sliders are disabled in Balanced, so the focus starts on the mode switch.
    activateAndType(window, {"Right"});
    QVERIFY(demo.waitForOutput("Set mode G_Mode: ok\n"));
    activateAndType(window, {"Right"});
    QVERIFY(demo.waitForOutput(
        "Set mode Custom: ok\nSet GPU fan speed to 60: ok\nSet CPU fan speed to 60: ok\n"));
    activateAndType(window, {"Tab", "Tab", "End"});
    QVERIFY(demo.waitForOutput("Set GPU fan speed to 120: ok\nSet CPU fan speed to 60: ok\n"));

    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(dismissBox("Mode changed"));

    QVERIFY(demo.waitForExit());
    QCOMPARE(demo.exitCode(), 0);
    // The simulated firmware keeps the boosts: they go to 0 once Balanced is in force.
    QVERIFY(demo.out().endsWith("Set CPU fan speed to 60: ok\nSet mode Balanced: ok\n"
                                "Set GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n"));
    QCOMPARE(demo.out().count("Set GPU fan speed to 120"), 1);
}

void TestExecutables::demoFollowsTheCurvesInItsSettings() {
    const QTemporaryDir settings;
    QDir(settings.path()).mkpath("Quorvent");
    QFile kept(settings.filePath("Quorvent/quorvent-demo.conf"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("[GPU]\ncontrol=curve\ncurve=0:17 150:17\n"
               "[CPU]\ncontrol=curve\ncurve=0:93 150:93\n");
    kept.close();
    Program demo(QUORVENT_DEMO, {}, {}, {{"XDG_CONFIG_HOME", settings.path()}});
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(demo.waitForOutput("Set mode Balanced: ok\n"));

    QVERIFY(enterCustom(demo, window));
    QVERIFY(demo.waitForOutput("Set GPU fan speed to 17: ok\nSet CPU fan speed to 93: ok\n"));
    QVERIFY(demo.keepsRunningFor(3000));
    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(dismissBox("Mode changed"));
    QVERIFY(demo.waitForExit());

    QCOMPARE(demo.exitCode(), 0);
    // Never the sliders' own values: the curves' boosts, then 0 for each once Balanced is in force.
    QCOMPARE(demo.out().count(" fan speed to "), 4);
    QVERIFY(demo.out().endsWith(
        "Set mode Balanced: ok\nSet GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n"));
}

// Opened blocking, a FIFO in the settings file's place would hold the start for good, with the
// laptop's lock taken: it is named and left alone, and the window comes up.
void TestExecutables::demoStartsWithItsSettingsFileAFifo() {
    const QTemporaryDir settings;
    QDir(settings.path()).mkpath("Quorvent");
    const QString fifo = settings.filePath("Quorvent/quorvent-demo.conf");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    Program demo(QUORVENT_DEMO, {}, {}, {{"XDG_CONFIG_HOME", settings.path()}});
    QVERIFY(demo.waitForOutput("Settings cannot be kept: " + fifo + " is not a regular file\n"));
    QVERIFY(!waitForWindow(MAIN_WINDOW).isEmpty());
    QVERIFY(demo.waitForOutput("Set mode Balanced: ok\n"));

    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(demo.waitForExit());
    QCOMPARE(demo.exitCode(), 0);
    struct stat status = {};
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
}

// A session that ends with a signal (a logout) still keeps the mode for the next start.
void TestExecutables::theLastModeIsKeptWhenASignalEndsTheProgram() {
    const QTemporaryDir settings;
    QDir(settings.path()).mkpath("Quorvent");
    const QString keptPath = settings.filePath("Quorvent/quorvent-demo.conf");
    QFile kept(keptPath);
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("startInLastMode=true\n");
    kept.close();
    {
        Program demo(QUORVENT_DEMO, {}, {}, {{"XDG_CONFIG_HOME", settings.path()}});
        const QString window = waitForWindow(MAIN_WINDOW);
        QVERIFY(demo.waitForOutput("Set mode Balanced: ok\n"));
        QVERIFY(enterCustom(demo, window));
        sendSignal(demo, "SIGTERM");
        QVERIFY(demo.waitForExit());
        QCOMPARE(demo.exitCode(), 128 + SIGTERM);
        QVERIFY(demo.out().endsWith(
            "Set mode Balanced: ok\nSet GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n"));
    }
    QCOMPARE(QSettings(keptPath, QSettings::IniFormat).value("lastMode").toString(), "Custom");

    Program again(QUORVENT_DEMO, {}, {}, {{"XDG_CONFIG_HOME", settings.path()}});
    QVERIFY(again.waitForOutput("Starting in the last mode: Custom\nSet mode Custom: ok\n"));
    QVERIFY(!waitForWindow(MAIN_WINDOW).isEmpty());
    sendSignal(again, "SIGTERM");
    QVERIFY(again.waitForExit());
}

// As at login: only the tray icon comes up, and the window waits there until asked for.
void TestExecutables::startedInTheTrayTheWindowWaitsThere() {
    Program demo(QUORVENT_DEMO, {}, {"--tray"});
    QVERIFY(demo.waitForOutput("Set mode Balanced: ok\n"));
    const QString trayIcon = waitForTrayIcon({});
    QVERIFY2(!trayIcon.isEmpty(), "no tray icon in the system tray");
    QVERIFY(demo.keepsRunningFor(2000));
    QVERIFY(waitForWindow(MAIN_WINDOW, 1000).isEmpty());

    x11("xdotool", {"mousemove", "--window", trayIcon, "10", "10", "click", "--repeat", "2", "1"});
    QVERIFY(!waitForWindow(MAIN_WINDOW).isEmpty());
    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(demo.waitForExit());
    QCOMPARE(demo.exitCode(), 0);
}

void TestExecutables::demoHidesToTheTrayAndComesBack() {
    Program demo(QUORVENT_DEMO);
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(!window.isEmpty());
    const QString trayIcon = waitForTrayIcon(window);
    QVERIFY2(!trayIcon.isEmpty(), "no tray icon in the system tray");

    x11("xdotool", {"windowminimize", "--sync", window});
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(window), PATIENCE_MS);
    QVERIFY(isShown(trayIcon));

    x11("xdotool", {"mousemove", "--window", trayIcon, "10", "10", "click", "--repeat", "2", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(isShown(window), PATIENCE_MS);

    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(demo.waitForExit());
    QCOMPARE(demo.exitCode(), 0);
}

// Moved, hidden to the tray and called back, the window stands where it was put, which the window
// manager would otherwise choose anew; and there it comes up at the next start.
void TestExecutables::theWindowStaysWhereItWasPut() {
    const QTemporaryDir settings;
    const QPoint put(300, 200);
    {
        Program demo(QUORVENT_DEMO, {}, {}, {{"XDG_CONFIG_HOME", settings.path()}});
        const QString window = waitForWindow(MAIN_WINDOW);
        QVERIFY(!window.isEmpty());
        const QString trayIcon = waitForTrayIcon(window);
        QVERIFY2(!trayIcon.isEmpty(), "no tray icon in the system tray");
        x11("xdotool", {"windowmove", "--sync", window, "300", "200"});
        QTRY_COMPARE_WITH_TIMEOUT(placeOf(window), put, PATIENCE_MS);

        x11("xdotool", {"windowminimize", "--sync", window});
        QTRY_VERIFY_WITH_TIMEOUT(!isShown(window), PATIENCE_MS);
        x11("xdotool",
            {"mousemove", "--window", trayIcon, "10", "10", "click", "--repeat", "2", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(isShown(window), PATIENCE_MS);
        QCOMPARE(placeOf(window), put);

        x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
        QVERIFY(demo.waitForExit());
        QCOMPARE(demo.exitCode(), 0);
    }

    Program again(QUORVENT_DEMO, {}, {}, {{"XDG_CONFIG_HOME", settings.path()}});
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(!window.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(isShown(window), PATIENCE_MS);
    QCOMPARE(placeOf(window), put);
    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(again.waitForExit());
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(again.out(), "Starting\nSet mode Balanced: ok\n");
}

// On a laptop whose temperatures climb, the tray's picture follows them: it changes, and changes
// again, with no one looking at the window.
void TestExecutables::trayIconFollowsTheTemperatures() {
    Program program(QUORVENT_SCENARIO, "stress");
    const QString window = waitForWindow(MAIN_WINDOW);
    QString trayIcon = waitForTrayIcon(window);
    QVERIFY2(!trayIcon.isEmpty(), "no tray icon in the system tray");
    x11("xdotool", {"windowminimize", "--sync", window});

    // The icon is looked up again should the tray have embedded a new window for it.
    const auto iconPixels = [&trayIcon, &window] {
        QByteArray pixels = pixelsOf(trayIcon);
        if (pixels.isEmpty()) {
            trayIcon = waitForTrayIcon(window);
            pixels = pixelsOf(trayIcon);
        }
        return pixels;
    };
    for (int change = 0; change < 2; ++change) {
        const QByteArray before = iconPixels();
        QVERIFY(!before.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(iconPixels() != before, PATIENCE_MS);
    }
}

void TestExecutables::productWithoutVendorClassExplainsAndExits() {
    Program product(QUORVENT);

    QVERIFY(!waitForWindow("Oh-oh").isEmpty());
    QVERIFY(product.waitForOutput("Quorvent needs Linux 6.15 or later with the alienware-wmi "
                                  "driver loaded."));
    QCOMPARE(product.process.state(), QProcess::Running); // waits for the user
    // One controller per machine: root's lock lies where every user's start looks for it.
    if (::geteuid() == 0) {
        QFile lock("/run/quorvent/quorvent.lock");
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll().trimmed(), QString("%1 0").arg(product.process.processId()));
    }
    QVERIFY(dismissBox("Oh-oh"));

    QVERIFY(product.waitForExit());
    QCOMPARE(product.exitCode(), 1);
    const QStringList lines = product.out().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], "Starting");
    QVERIFY(waitForWindow(MAIN_WINDOW, 100).isEmpty());
}

void TestExecutables::fatalSituationsShowTheirBoxAndExitOne_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("log");

    QTest::newRow("no vendor class")
        << "no-class"
        << "Oh-oh|AWCC WMI class not found in the system.|You don't have some drivers installed "
           "or your system is not supported.\n\nCannot get AWCCWmiMethodFunction from "
           "root\\WMI: WMI is only available on Windows|3"
        << "Starting\nCannot get AWCCWmiMethodFunction from root\\WMI: WMI is only available on "
           "Windows\n";
    QTest::newRow("no instance")
        << "no-instance"
        << "Oh-oh|Couldn't instantiate AWCC WMI class.|Make sure you're running as Admin.\n\nNo "
           "instance of AWCCWmiMethodFunction exists|3"
        << "Starting\nNo instance of AWCCWmiMethodFunction exists\n";
    QTest::newRow("WMI fails during discovery")
        << "throw-in-discovery"
        << "Oh-oh|Couldn't read the fans of the AWCC WMI class.|ExecMethod(GetFanSensors) failed: "
           "0x80041001|3"
        << "Starting\n";
    // A refused Balanced falls back to G mode, the fans on maximum, before the box.
    QTest::newRow("hardware refuses every mode")
        << "refuse-mode"
        << "Oh-oh|Failed to set mode Balanced|Program is terminated|3"
        << "Starting\nSet mode Balanced: fail\nSet mode G_Mode: fail\n";
    QTest::newRow("WMI fails on Balanced")
        << "throw-on-mode"
        << "Oh-oh|Failed to set mode Balanced|Program is terminated\n\nExecMethod(Thermal_Control) "
           "failed|3"
        << "Starting\nSet mode Balanced: fail\nSet mode G_Mode: ok\n";
    // The fail-safe asks for G mode and the fans' highest boosts on the next cycles; after the
    // third without either, Balanced leaves the fans to the firmware.
    QTest::newRow("fail-safe's G mode and boosts refused")
        << "refuse-g-mode-and-boosts-when-gpu-unreadable"
        << "Oh-oh|Failed to set mode G_Mode|Program is terminated\n\nNeither G mode nor the fans' "
           "highest boosts could be set. In force: Balanced.|3"
        << QString("Starting\nSet mode Balanced: ok\nSet mode G_Mode: fail\nFail-safe tripped!\n"
                   "Set mode Custom: ok\n") +
               QString("Set GPU fan speed to 120: fail\nSet CPU fan speed to 120: fail\n"
                       "Set mode G_Mode: fail\n")
                   .repeated(2) +
               "Set GPU fan speed to 120: fail\nSet CPU fan speed to 120: fail\n"
               "Set mode Balanced: ok\n";
}

void TestExecutables::fatalSituationsShowTheirBoxAndExitOne() {
    QFETCH(QString, scenario);
    QFETCH(QString, box);
    QFETCH(QString, log);
    Program program(QUORVENT_SCENARIO, scenario);

    QVERIFY(dismissBox("Oh-oh"));

    QVERIFY(program.waitForExit());
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(program.err().contains("BOX " + box + "\n"), qPrintable(program.err()));
    QCOMPARE(program.err().count("BOX "), 1);
    QCOMPARE(program.out(), log);
}

void TestExecutables::simulatedHeatTripsTheFailsafe() {
    Program program(QUORVENT_SCENARIO, "stress");
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(program.waitForOutput("Set mode Balanced: ok\n"));

    activateAndType(window, {"Right", "Right"});
    QVERIFY(program.waitForOutput("Set mode Custom: ok\n"));

    QVERIFY(program.waitForOutput("Set mode G_Mode: ok\nFail-safe tripped!\n"));
    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(dismissBox("Mode changed"));
    QVERIFY(program.waitForExit());
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.out().count("Fail-safe tripped!"), 1);
}

void TestExecutables::programOverTheDriversFiles() {
    QTemporaryDir folder;
    const FakeSysfs sysfs(folder.path().toStdString());
    Program program(QUORVENT_SYSFS, {}, {}, {{"QUORVENT_SYSFS_ROOT", folder.path()}});
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(program.waitForOutput("Starting\nSet mode Balanced: ok\n"));
    QCOMPARE(FakeSysfs::read(sysfs.profile()), "balanced");

    // The desktop's power menu chooses its power saver, then Performance, then Balanced again:
    // the owner's choices, followed and left as they are. The profile is read back once first.
    QTest::qWait(1500);
    const QList<std::pair<std::string, QString>> outside{
        {"quiet", "Quiet"}, {"performance", "G mode"}, {"balanced", "Balanced"}};
    for (const auto& [profile, followed] : outside) {
        FakeSysfs::write(sysfs.profile(), profile + "\n");
        QVERIFY2(program.waitForOutput(
                     "Mode changed outside Quorvent: " + QString::fromStdString(profile) +
                     "\nFollowing the mode set outside: " + followed + "\n"),
                 qPrintable(program.out()));
        QTest::qWait(2 * 1000);
        QCOMPARE(FakeSysfs::read(sysfs.profile()), profile);
    }
    QVERIFY(!program.out().contains("Set mode G_Mode"));

    QVERIFY(enterCustom(program, window));
    QVERIFY(program.waitForOutput("Set GPU fan speed to 60: ok\nSet CPU fan speed to 60: ok\n"));
    QCOMPARE(FakeSysfs::read(sysfs.profile()), "custom");
    QCOMPARE(FakeSysfs::read(sysfs.gpuFan("boost")), "60");
    QCOMPARE(FakeSysfs::read(sysfs.cpuFan("boost")), "60");
    activateAndType(window, {"Tab", "Tab", "End"});
    // Both fans are sent together: the CPU's 60 comes after the GPU's 120.
    QVERIFY(program.waitForOutput("Set GPU fan speed to 120: ok\nSet CPU fan speed to 60: ok\n"));
    QCOMPARE(FakeSysfs::read(sysfs.gpuFan("boost")), "120");

    // The firmware (or another program) puts the CPU fan's boost back to 0: it is sent again.
    FakeSysfs::write(sysfs.cpuFan("boost"), "0\n");
    QVERIFY2(program.waitForOutput("The firmware changed the CPU boost to 0; 60 sent again\n"
                                   "Set CPU fan speed to 60: ok\n"),
             qPrintable(program.out()));
    QCOMPARE(FakeSysfs::read(sysfs.cpuFan("boost")), "60");
    QCOMPARE(FakeSysfs::read(sysfs.gpuFan("boost")), "120");

    // The driver's GPU reading is gone: the fail-safe puts the fans on maximum.
    std::filesystem::remove(sysfs.gpuTemp());
    QVERIFY(program.waitForOutput("Set mode G_Mode: ok\nFail-safe tripped!\n"));
    QCOMPARE(FakeSysfs::read(sysfs.profile()), "performance");

    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(dismissBox("Mode changed"));
    QVERIFY(program.waitForExit());
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(program.out().endsWith("Set mode Balanced: ok\n"));
    QCOMPARE(FakeSysfs::read(sysfs.profile()), "balanced");
    // No boost is left for the driver to give back after the next sleep.
    QCOMPARE(FakeSysfs::read(sysfs.gpuFan("boost")), "0");
    QCOMPARE(FakeSysfs::read(sysfs.cpuFan("boost")), "0");
}

// With "Keep my mode" checked, a profile set outside is put back.
void TestExecutables::keepMyModePutsTheProfileBack() {
    QTemporaryDir folder;
    const FakeSysfs sysfs(folder.path().toStdString());
    const QTemporaryDir settings;
    QDir(settings.path()).mkpath("Quorvent");
    QFile kept(settings.filePath("Quorvent/quorvent-sysfs.conf"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("keepMyMode=true\n");
    kept.close();
    Program program(QUORVENT_SYSFS, {}, {},
                    {{"QUORVENT_SYSFS_ROOT", folder.path()}, {"XDG_CONFIG_HOME", settings.path()}});
    QVERIFY(!waitForWindow(MAIN_WINDOW).isEmpty());
    QVERIFY(program.waitForOutput("Set mode Balanced: ok\n"));
    // The profile is read back once before another program changes it.
    QTest::qWait(1500);

    FakeSysfs::write(sysfs.profile(), "performance\n");
    QVERIFY2(program.waitForOutput("Mode changed outside Quorvent: performance\n"
                                   "Set mode Balanced: ok\n"),
             qPrintable(program.out()));
    QCOMPARE(FakeSysfs::read(sysfs.profile()), "balanced");
    sendSignal(program, "SIGTERM");
    QVERIFY(program.waitForExit());
}

void TestExecutables::programWithoutFansSaysSoAndExitsOne() {
    QTemporaryDir folder;
    const FakeSysfs sysfs(folder.path().toStdString(), FakeSysfs::Layout{.fans = false});
    Program program(QUORVENT_SYSFS, {}, {}, {{"QUORVENT_SYSFS_ROOT", folder.path()}});

    QVERIFY(dismissBox("Oh-oh"));
    QVERIFY(program.waitForExit());
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(program.err().contains("BOX Oh-oh|No fan was found.|The hardware reports no fan"),
             qPrintable(program.err()));
    QCOMPARE(program.out(), "Starting\n");
    QCOMPARE(FakeSysfs::read(sysfs.profile()), "performance"); // left as it was
}

void TestExecutables::aUserWithoutRightsGetsAWindowThatOnlyWatches() {
    QTemporaryDir folder;
    const FakeSysfs sysfs(folder.path().toStdString());
    sysfs.openToEveryone();
    const NobodysFolder runtime;
    Program program(runtime.copyOf(QUORVENT_SYSFS), {}, {},
                    {{"QUORVENT_SYSFS_ROOT", folder.path()},
                     {"XDG_RUNTIME_DIR", runtime.path()},
                     {"HOME", runtime.path()},
                     {"XDG_CONFIG_HOME", runtime.path()}},
                    becomeNobody);

    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(!window.isEmpty());
    QVERIFY(program.waitForOutput("Starting\nWatch only: Cannot write " +
                                  QString::fromStdString(sysfs.profile().string()) +
                                  ": Permission denied. "));
    QVERIFY(!waitForTrayIcon(window).isEmpty());
    // What would choose Custom from Balanced, and then a boost, changes nothing.
    activateAndType(window, {"Right", "Right", "Tab", "Tab", "End"});
    QVERIFY(program.keepsRunningFor(1500));

    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(program.waitForExit());
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(program.out().endsWith(".\nWatch only: the cooling is left as it was\n"),
             qPrintable(program.out()));
    QCOMPARE(program.out().count('\n'), 3);
    QCOMPARE(FakeSysfs::read(sysfs.profile()), "performance");
    QCOMPARE(FakeSysfs::read(sysfs.gpuFan("boost")), "0");
    QCOMPARE(FakeSysfs::read(sysfs.cpuFan("boost")), "0");
}

void TestExecutables::everyWayOutLeavesTheFirmwareInControl_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("wayOut");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logEnd");
    QTest::addColumn<QString>("box");

    const QString demo;
    // The simulated and the scripted firmware keep the boosts: they go to 0 once Custom is left.
    const QString zeros = "Set GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n";
    const QString balanced = "Set GPU fan speed to 0: ok\nSet CPU fan speed to 60: ok\n"
                             "Set mode Balanced: ok\n" +
                             zeros;
    QTest::newRow("window closed") << demo << "close" << 0 << balanced << "Mode changed";
    QTest::newRow("tray Exit while hidden") << demo << "tray" << 0 << balanced << "Mode changed";
    QTest::newRow("SIGTERM") << demo << "SIGTERM" << 128 + SIGTERM << balanced << "";
    QTest::newRow("SIGINT") << demo << "SIGINT" << 128 + SIGINT << balanced << "";
    QTest::newRow("SIGHUP") << demo << "SIGHUP" << 128 + SIGHUP << balanced << "";
    for (const char* name :
         {"SIGQUIT", "SIGALRM", "SIGUSR1", "SIGUSR2", "SIGXCPU", "SIGVTALRM", "SIGPROF"})
        QTest::newRow(name) << demo << name << 128 + signalNumber(name) << balanced << "";
    // The box's own event loop would end the program with its own status.
    QTest::newRow("SIGTERM while \"Mode changed\" is open")
        << demo << "close, SIGTERM at the box" << 128 + SIGTERM << balanced << "Mode changed";
    QTest::newRow("SIGTERM while a fatal box is open")
        << "refuse-balanced-after-start"
        << "close, SIGTERM at the box" << 128 + SIGTERM
        << "Set mode Balanced: fail\nSet mode G_Mode: ok\n" + zeros << "Oh-oh";
    QTest::newRow("Balanced refused at close")
        << "refuse-balanced-after-start"
        << "close" << 1 << "Set mode Balanced: fail\nSet mode G_Mode: ok\n" + zeros << "Oh-oh";
    // The refused G mode leaves the fans at their highest boosts; then the session ends.
    QTest::newRow("fail-safe's G mode refused, then SIGTERM")
        << "stress-refusing-g-mode"
        << "heat" << 128 + SIGTERM << "Set mode Balanced: ok\n" + zeros << "";
}

void TestExecutables::everyWayOutLeavesTheFirmwareInControl() {
    QFETCH(QString, scenario);
    QFETCH(QString, wayOut);
    QFETCH(int, status);
    QFETCH(QString, logEnd);
    QFETCH(QString, box);
    Program program(scenario.isEmpty() ? QUORVENT_DEMO : QUORVENT_SCENARIO, scenario);
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(program.waitForOutput("Set mode Balanced: ok\n"));
    // Under the full load, Custom at any boost overheats before a slider could be moved.
    QVERIFY2(wayOut == "heat" ? enterCustom(program, window)
                              : enterCustomWithGpuBoostZero(program, window),
             qPrintable(program.out()));

    if (wayOut.startsWith("close"))
        x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    else if (wayOut == "tray")
        QVERIFY(exitThroughTheTray(window));
    else if (wayOut == "heat")
        QVERIFY(
            program.waitForOutput("G mode cannot be set: the fans' boosts are at 120 instead\n"));
    if (wayOut.startsWith("SIG"))
        sendSignal(program, wayOut);
    else if (wayOut == "heat")
        sendSignal(program, "SIGTERM");
    if (wayOut.endsWith("SIGTERM at the box")) {
        QVERIFY(!waitForWindow(box).isEmpty());
        sendSignal(program, "SIGTERM");
    } else if (!box.isEmpty()) {
        QVERIFY(dismissBox(box));
    }

    QVERIFY(program.waitForExit());
    QCOMPARE(program.exitCode(), status);
    QVERIFY2(program.out().endsWith(logEnd), qPrintable(program.out()));
    if (!wayOut.endsWith("at the box"))
        QVERIFY(!program.err().contains("BOX Mode changed"));
}

void TestExecutables::signalsCausedByFailedWritesAreIgnored_data() {
    QTest::addColumn<QString>("signalName");
    QTest::newRow("SIGPIPE") << "SIGPIPE";
    QTest::newRow("SIGXFSZ") << "SIGXFSZ";
}

void TestExecutables::signalsCausedByFailedWritesAreIgnored() {
    QFETCH(QString, signalName);
    Program demo(QUORVENT_DEMO);
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(enterCustomWithGpuBoostZero(demo, window));

    sendSignal(demo, signalName);

    QVERIFY(demo.keepsRunningFor(1500));
    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(dismissBox("Mode changed"));
    QVERIFY(demo.waitForExit());
    QCOMPARE(demo.exitCode(), 0);
    QVERIFY(demo.out().endsWith(
        "Set mode Balanced: ok\nSet GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n"));
}

// Its log and its errors written to a pipe whose reader has gone (`quorvent | head -n 0`): every
// line fails to be written, from the first on, and neither that nor a signal keeps the program from
// running or the fans from going back to the firmware.
void TestExecutables::aLogNobodyReadsLosesNoRelease() {
    QTemporaryDir folder;
    const FakeSysfs sysfs(folder.path().toStdString());
    int deadPipe[2];
    QVERIFY(::pipe(deadPipe) == 0);
    ::close(deadPipe[0]);
    const QTemporaryDir settings;
    QProcess program;
    program.setProcessEnvironment(programEnvironment(
        {}, {{"QUORVENT_SYSFS_ROOT", folder.path()}, {"XDG_CONFIG_HOME", settings.path()}}));
    program.setChildProcessModifier([&deadPipe] {
        ::dup2(deadPipe[1], STDOUT_FILENO);
        ::dup2(deadPipe[1], STDERR_FILENO);
    });
    program.start(QUORVENT_SYSFS);
    ::close(deadPipe[1]);

    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(!window.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(FakeSysfs::read(sysfs.profile()), std::string("balanced"),
                              PATIENCE_MS);
    activateAndType(window, {"Right", "Right"});
    QTRY_COMPARE_WITH_TIMEOUT(FakeSysfs::read(sysfs.gpuFan("boost")), std::string("60"),
                              PATIENCE_MS);
    QCOMPARE(FakeSysfs::read(sysfs.profile()), "custom");
    QVERIFY(!program.waitForFinished(1500));
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);

    QVERIFY(program.waitForFinished(PATIENCE_MS));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    QCOMPARE(FakeSysfs::read(sysfs.profile()), "balanced");
}

void TestExecutables::aboutBoxClosedWhileHiddenKeepsTheProgramInTheTray() {
    Program demo(QUORVENT_DEMO);
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(demo.waitForOutput("Set mode Balanced: ok\n"));
    QVERIFY(enterCustomWithGpuBoostZero(demo, window));

    // "About", the second entry of the window's menu.
    const QString trayIcon = waitForTrayIcon(window);
    x11("xdotool", {"mousemove", "--window", window, "300", "5", "click", "3"});
    const QString menu = waitForAnotherWindow({window, trayIcon});
    QVERIFY(!menu.isEmpty());
    QTest::qWait(300); // drawn and ready for the keyboard
    x11("xdotool", {"key", "--window", menu, "Down", "Down", "Return"});
    const QString about = waitForWindow("About");
    QVERIFY(!about.isEmpty());
    x11("xdotool", {"windowminimize", "--sync", window});
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(window), PATIENCE_MS);
    QVERIFY(dismissBox("About"));

    QVERIFY(demo.keepsRunningFor(2000));
    QVERIFY(demo.out().endsWith("Set CPU fan speed to 60: ok\n"));
    QVERIFY(exitThroughTheTray(window));
    QVERIFY(dismissBox("Mode changed"));
    QVERIFY(demo.waitForExit());
    QCOMPARE(demo.exitCode(), 0);
    QVERIFY(demo.out().endsWith(
        "Set mode Balanced: ok\nSet GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n"));
}

void TestExecutables::lostDisplayReturnsToBalanced() {
    OwnDisplay display;
    QVERIFY2(!display.number.isEmpty(), "Xvfb gave no display");
    // The GPU cannot be read, so the fail-safe has G mode in force from the start.
    Program program(QUORVENT_SCENARIO, "gpu-unreadable", {}, {{"DISPLAY", display.name()}});
    QVERIFY(program.waitForOutput("Fail-safe tripped!\n"));

    display.takeAway();

    QVERIFY(program.waitForExit());
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(program.out() == "Starting\nSet mode Balanced: ok\nSet mode G_Mode: ok\n"
                              "Fail-safe tripped!\nSet mode Balanced: ok\n",
             qPrintable(program.out() + program.err()));
}

void TestExecutables::secondStartShowsTheFirstAndLeavesTheHardwareAlone() {
    Program first(QUORVENT_DEMO);
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(first.waitForOutput("Set mode Balanced: ok\n"));
    x11("xdotool", {"windowminimize", "--sync", window});
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(window), PATIENCE_MS);

    Program second(QUORVENT_DEMO);

    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.out(), "Starting\n");
    QVERIFY(second.err().contains("Quorvent is already running"));
    QTRY_VERIFY_WITH_TIMEOUT(isShown(window), PATIENCE_MS);
    x11("wmctrl", {"-F", "-c", MAIN_WINDOW});
    QVERIFY(first.waitForExit());
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(first.out(), "Starting\nSet mode Balanced: ok\n");
}

void TestExecutables::withoutDisplayExplainsAndExitsOne() {
    Program demo(QUORVENT_DEMO, {}, {}, {{"DISPLAY", QString()}});

    QVERIFY(demo.waitForExit());
    QCOMPARE(demo.exitCode(), 1);
    QCOMPARE(demo.out(), "Starting\n");
    QVERIFY2(demo.err().contains("Quorvent cannot start: it needs a graphical desktop"),
             qPrintable(demo.err()));
}

// Three seconds after the start no request comes back: the window says so, and a signal still
// ends the program, without waiting for the hardware longer than its bound. Nothing but the
// Balanced of the start reached the hardware, which the last line says.
void TestExecutables::aHardwareThatHangsStillEndsOnASignal() {
    Program program(QUORVENT_SCENARIO, "hangs-after-start");
    const QString window = waitForWindow(MAIN_WINDOW);
    QVERIFY(!window.isEmpty());
    QVERIFY(program.waitForOutput("Set mode Balanced: ok\n"));
    QVERIFY(program.waitForOutput("The hardware does not answer within 2000 ms"));

    sendSignal(program, "SIGTERM");

    QVERIFY(program.waitForExit());
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    QVERIFY2(program.err().contains("Signal 15 received: the laptop was handed back to its "
                                    "firmware: Balanced; exiting"),
             qPrintable(program.err()));
}

QTEST_GUILESS_MAIN(TestExecutables)
#include "tst_Executables.moc"
