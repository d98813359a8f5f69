#include "WindowPlacement.h"

#include "ControlLog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {

qint64 area(const QRect& rect) {
    return qint64(rect.width()) * rect.height();
}

// A kept value as the settings file shows it, for the log.
QString asKept(const QVariant& value) {
    if (value.typeId() != QMetaType::QRect) {
        return value.canConvert<QString>() ? value.toString()
                                           : QString("a %1").arg(value.metaType().name());
    }
    const QRect rect = value.toRect();
    return QString("@Rect(%1 %2 %3 %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

WindowPlacement::WindowPlacement(QWidget& window, const QSettings* kept) : _window(window) {
    if (kept)
        _settings = std::make_unique<QSettings>(kept->fileName(), kept->format());
    _settled.setSingleShot(true);
    _settled.setInterval(SETTLE_MS);
    connect(&_settled, &QTimer::timeout, this, &WindowPlacement::keep);
    restore();
    _window.installEventFilter(this);
}

WindowPlacement::~WindowPlacement() {
    _window.removeEventFilter(this);
}

QRect WindowPlacement::onScreen(const QRect& window, const QList<QRect>& screens,
                                const QRect& primary) {
    for (const QRect& screen : screens) {
        const QRect shown = window.intersected(screen);
        if (!shown.isEmpty() && shown.top() == window.top() && 2 * area(shown) >= area(window))
            return window;
    }
    QRect centred = window;
    centred.moveCenter(primary.center());
    return centred;
}

void WindowPlacement::restore() {
    const QVariant kept = _settings ? _settings->value(KEY) : QVariant();
    if (!kept.isValid())
        return;
    const QRect stood = kept.toRect();
    if (kept.typeId() != QMetaType::QRect || !stood.isValid()) {
        _settings->setValue(KEY + "/rejected", asKept(kept));
        logLine(QString("Setting %1 rejected (not a window's place): the desktop places the "
                        "window; the text is kept under %1/rejected")
                    .arg(KEY));
        return;
    }
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    _placeAt =
        onScreen(stood, screens, QGuiApplication::primaryScreen()->availableGeometry()).topLeft();
}

// Set while the window is about to be shown, in the widget and in the window system. Qt takes the
// window to stand where it was hidden, while the window manager, which let go of it then, may have
// put it elsewhere and would place it anew: the place is sent by way of another, since the same
// would send nothing.
void WindowPlacement::placeBeforeShown(const QPoint& topLeft) {
    const QRect placed(topLeft, _window.size());
    _window.setGeometry(placed);
    if (QWindow* shown = _window.windowHandle()) {
        shown->setGeometry(placed.translated(1, 0));
        shown->setGeometry(placed);
    }
}

void WindowPlacement::keep() {
    if (!_settings)
        return;
    _settings->setValue(KEY, _window.geometry());
    // A signal ends the program without QSettings' own write at exit.
    _settings->sync();
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &_window)
        return false;
    switch (event->type()) {
    case QEvent::Move:
        if (_window.isVisible())
            _settled.start();
        break;
    case QEvent::Hide:
        // Hidden to the tray or closed: where it stood is kept at once.
        _placeAt = _window.geometry().topLeft();
        _settled.stop();
        keep();
        break;
    case QEvent::Show:
        if (_placeAt)
            placeBeforeShown(*_placeAt);
        break;
    default:
        break;
    }
    return false;
}
