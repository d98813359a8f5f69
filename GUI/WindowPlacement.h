#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QSettings;
class QWidget;

// Where the main window stands on the desktop. It is kept in the program's settings between runs,
// and across the window's hiding in the tray, which a window manager takes as leave to place it
// anew when it comes back. It follows the window's own events, so the window knows nothing of it.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
    // The window's place on the desktop, inside its frame: "@Rect(x y width height)" in the
    // settings file.
    static inline const QString KEY = "window/geometry";
    // How long the window stays put before where it stands is kept: a drag moves it many times,
    // and a signal may end the program before the window is closed.
    static constexpr int SETTLE_MS = 1000;

    // Follows `window`, not yet shown: it is shown where it stood last, if that is still on a
    // screen, or else in the middle of the primary screen, and after each hiding where it was
    // hidden. `kept` are the program's settings, which this reaches through a QSettings of its own
    // on the window's thread; without them nothing is kept between runs. A kept value that is
    // not a window's place is logged and left alone, and the desktop places the window.
    WindowPlacement(QWidget& window, const QSettings* kept);
    ~WindowPlacement() override;
    WindowPlacement(const WindowPlacement&) = delete;
    WindowPlacement& operator=(const WindowPlacement&) = delete;

    // Where a window that stood at `window` goes on screens whose free areas are `screens`: where
    // it was, while its top edge, below the title bar it is moved by, and at least half of it
    // show on one screen; else in the middle of `primary`.
    static QRect onScreen(const QRect& window, const QList<QRect>& screens, const QRect& primary);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore();
    void placeBeforeShown(const QPoint& topLeft);
    void keep();

    QWidget& _window;
    std::unique_ptr<QSettings> _settings;
    // Where the window is to stand when it is shown: where it stood last time, or when it was
    // hidden.
    std::optional<QPoint> _placeAt;
    QTimer _settled;
};
