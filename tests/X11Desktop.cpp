#include "X11Desktop.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

QString x11(const QString& tool, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // kill() does not wait for the process to end, so this does; what the tool printed until
        // then is still returned.
        process.waitForFinished();
    }
    return QString(process.readAllStandardOutput()).trimmed();
}

// xdotool's search gives up, with an X error, when a window that it looks at goes away in the
// meantime (a tray balloon, a window being closed), so it is asked again until the deadline.
QString waitForWindow(const QString& title, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QString found = x11("xdotool",
                                  {"search", "--sync", "--onlyvisible", "--name",
                                   "^" + QRegularExpression::escape(title) + "$"},
                                  int(deadline.remainingTime()))
                                  .section('\n', 0, 0);
        if (!found.isEmpty() || deadline.hasExpired())
            return found;
        QTest::qWait(100);
    }
}

void activateAndType(const QString& windowId, const QStringList& keys) {
    x11("xdotool", {"windowactivate", "--sync", windowId});
    QDeadlineTimer deadline(PATIENCE_MS);
    // The focus that xdotool reports decides: the activation is repeated until it matches or
    // PATIENCE_MS runs out.
    while (x11("xdotool", {"getwindowfocus"}) != windowId && !deadline.hasExpired()) {
        QTest::qWait(100);
        x11("xdotool", {"windowactivate", "--sync", windowId});
    }
    QTest::qWait(100);
    for (const QString& key : keys) {
        x11("xdotool", {"key", "--clearmodifiers", key});
        QTest::qWait(150);
    }
}

bool dismissBox(const QString& title) {
    const QString box = waitForWindow(title);
    if (box.isEmpty())
        return false;
    activateAndType(box, {"Return"});
    return true;
}
