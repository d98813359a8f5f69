#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

// Pictures of a shown window to compare pixel by pixel: what it has on screen, painted pass by
// pass, against what it draws afresh, where a part left unpainted, or painted wrong, shows.
namespace ScreenPictures {

// The window's next paint pass, now: whatever waits to be painted is painted.
inline void paintPass(QWidget& window) {
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
}

inline QImage onScreen(const QWidget& window) {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

inline QImage drawnAfresh(QWidget& window) {
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace ScreenPictures
