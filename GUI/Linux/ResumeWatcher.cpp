/*
 * Turns logind's PrepareForSleep signal on the system bus into the watcher's resumed(). The
 * watcher owns a Source, whose LogindSleepSignal subscribes on construction and calls back through
 * a plain pointer, so it must not outlive the watcher.
 */
#include "ResumeWatcher.h"

#include <QDBusConnection>

// logind's signal, received through a slot by name as Qt D-Bus requires.
class LogindSleepSignal : public QObject {
    Q_OBJECT

public:
    explicit LogindSleepSignal(ResumeWatcher* watcher) : _watcher(watcher) {
        QDBusConnection::systemBus().connect("org.freedesktop.login1", "/org/freedesktop/login1",
                                             "org.freedesktop.login1.Manager", "PrepareForSleep",
                                             this, SLOT(prepareForSleep(bool)));
    }

public slots:
    void prepareForSleep(bool goingToSleep) {
        // logind sends true before sleep and false after waking; only the second is a resume.
        if (!goingToSleep)
            emit _watcher->resumed();
    }

private:
    ResumeWatcher* _watcher;
};

struct ResumeWatcher::Source {
    explicit Source(ResumeWatcher* watcher) : logind(watcher) {}
    LogindSleepSignal logind;
};

ResumeWatcher::ResumeWatcher(QObject* parent) : QObject(parent), _source(new Source(this)) {}

ResumeWatcher::~ResumeWatcher() {
    delete _source;
}

#include "ResumeWatcher.moc"
