/*
 * Turns Windows' resume broadcast into the watcher's resumed() signal. The watcher owns a Source,
 * which hooks a native event filter into the application for as long as it lives, so the
 * application object must exist before the watcher and outlast it.
 */
#include "ResumeWatcher.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

// Windows sends every top-level window WM_POWERBROADCAST; PBT_APMRESUMEAUTOMATIC comes on every
// resume, whether or not a user is there.
class PowerBroadcastFilter : public QAbstractNativeEventFilter {
public:
    explicit PowerBroadcastFilter(ResumeWatcher* watcher) : _watcher(watcher) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const auto* msg = static_cast<const MSG*>(message);
        // The event type is tested first, as it tells whether `message` really points to a MSG.
        if (eventType == "windows_generic_MSG" && msg->message == WM_POWERBROADCAST &&
            msg->wParam == PBT_APMRESUMEAUTOMATIC)
            emit _watcher->resumed();
        // False passes the message on to its window and other filters.
        return false;
    }

private:
    ResumeWatcher* _watcher;
};

struct ResumeWatcher::Source {
    explicit Source(ResumeWatcher* watcher) : filter(watcher) {
        QCoreApplication::instance()->installNativeEventFilter(&filter);
    }
    ~Source() { QCoreApplication::instance()->removeNativeEventFilter(&filter); }
    PowerBroadcastFilter filter;
};

ResumeWatcher::ResumeWatcher(QObject* parent) : QObject(parent), _source(new Source(this)) {}

ResumeWatcher::~ResumeWatcher() {
    delete _source;
}
