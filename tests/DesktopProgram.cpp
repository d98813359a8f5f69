/*
 * Starts a program in an environment adjusted for one run, gathers its output and waits for a text
 * or for its end. QProcess hands over what it has read just once, so out() and err() append it to
 * what came before, and waitForOutput() searches the whole text so far. The destructor ends the
 * process before it waits for the windows to go.
 */
#include "DesktopProgram.h"

#include <QDeadlineTimer>
#include <QTest>

#include <csignal>

namespace {

// The runtime folder of the programs that this test starts, where a simulated laptop's lock lies:
// a test run beside another one on the same machine does not find the other's programs running.
QString runtimeFolder() {
    // Static, so that the programs started by one test process share the folder, which is removed
    // when that process exits normally.
    static const QTemporaryDir folder;
    return folder.path();
}

} // namespace

QProcessEnvironment programEnvironment(const QString& scenario,
                                       const QMap<QString, QString>& changes) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder());
    if (!scenario.isEmpty())
        environment.insert("QUORVENT_SCENARIO", scenario);
    // Applied last, so a change can override the values set above. A null value removes the
    // variable, while an empty one that is not null sets it to empty text.
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        if (change.value().isNull())
            environment.remove(change.key());
        else
            environment.insert(change.key(), change.value());
    }
    return environment;
}

Program::Program(const QString& path, const QString& scenario, const QStringList& arguments,
                 const QMap<QString, QString>& changes, const std::function<void()>& inChild) {
    // Settings of its own, unless the row brings some: one row's boosts are not the next's.
    QMap<QString, QString> withSettings = changes;
    // A null XDG_CONFIG_HOME counts as given too, so a row can have the variable removed.
    if (!withSettings.contains("XDG_CONFIG_HOME"))
        withSettings.insert("XDG_CONFIG_HOME", settings.path());
    process.setProcessEnvironment(programEnvironment(scenario, withSettings));
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(path, arguments);
}

Program::~Program() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    QDeadlineTimer deadline(PATIENCE_MS);
    // A window can outlast its process for a moment, until the X server notices the closed
    // connection.
    while (!x11("xdotool", {"search", "--onlyvisible", "--class", "quorvent"}).isEmpty() &&
           !deadline.hasExpired())
        QTest::qWait(100);
}

QString Program::out() {
    output += process.readAllStandardOutput();
    return output;
}

QString Program::err() {
    errors += process.readAllStandardError();
    return errors;
}

bool Program::waitForOutput(const QString& text) {
    QDeadlineTimer deadline(PATIENCE_MS);
    while (!out().contains(text) && !deadline.hasExpired())
        process.waitForReadyRead(100);
    // Looks once more, as the text may have come during the last wait, just as the deadline
    // passed.
    return out().contains(text);
}

bool Program::waitForExit(int timeoutMs) {
    // waitForFinished() returns false for a process that has already ended, hence the look at the
    // state first.
    return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
}

int Program::exitCode() const {
    // A crash or a kill gives -1, which no normal exit status can equal.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int signalNumber(const QString& name) {
    const QMap<QString, int> numbers{
        {"SIGTERM", SIGTERM},     {"SIGINT", SIGINT},   {"SIGHUP", SIGHUP},   {"SIGQUIT", SIGQUIT},
        {"SIGALRM", SIGALRM},     {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2}, {"SIGXCPU", SIGXCPU},
        {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF}, {"SIGPIPE", SIGPIPE}, {"SIGXFSZ", SIGXFSZ}};
    // A name not in the table gives 0, and kill() with 0 delivers no signal.
    return numbers.value(name);
}

void sendSignal(Program& program, const QString& name) {
    ::kill(static_cast<pid_t>(program.process.processId()), signalNumber(name));
}

bool enterCustom(Program& program, const QString& window) {
    // The two steps count from Balanced. An earlier "Set mode Custom" line would satisfy the wait
    // as well, since the output is kept from the start.
    activateAndType(window, {"Right", "Right"});
    return program.waitForOutput("Set mode Custom: ok\n");
}
