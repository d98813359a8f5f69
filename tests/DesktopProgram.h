#pragma once

// A built program run on the test's desktop (tests/desktop-session.sh), with everything it
// writes.
#include "X11Desktop.h"

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// The environment of a program on this desktop: `changes` sets variables, or removes those given
// a null value.
QProcessEnvironment programEnvironment(const QString& scenario,
                                       const QMap<QString, QString>& changes);

// One run of a program, with everything it writes.
struct Program {
    // `inChild` runs in the program's process before it starts.
    explicit Program(const QString& path, const QString& scenario = {},
                     const QStringList& arguments = {}, const QMap<QString, QString>& changes = {},
                     const std::function<void()>& inChild = {});
    // Leaves the desktop as the row found it: none of the program's windows is left for the next
    // row's searches to find, however this row ended.
    ~Program();

    QString out();
    QString err();
    bool waitForOutput(const QString& text);
    bool waitForExit(int timeoutMs = PATIENCE_MS);
    int exitCode() const;
    bool keepsRunningFor(int ms) { return !process.waitForFinished(ms); }

    QTemporaryDir settings;
    QProcess process;
    QString output;
    QString errors;
};

int signalNumber(const QString& name);
void sendSignal(Program& program, const QString& name);

// From Balanced, through the keyboard as a person would: Custom.
bool enterCustom(Program& program, const QString& window);
