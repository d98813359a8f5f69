#pragma once

#include "QGageTrayIconEngine.h"
#include "Reading.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>

// The program in the system tray: both temperatures in the icon, with a mark while the
// fail-safe is off; a tool tip that says which number is which, the mode in force with its
// boosts, and the window's red lines; the menu; and what a click asks of the window.
class TrayPresence : public QObject {
    Q_OBJECT

public:
    // The tray's icon goes with `window`; `title` heads its tool tip.
    TrayPresence(QWidget& window, QMenu& menu, const QString& title,
                 const QGageTrayIcon::LimitPairs& limits);

    QSystemTrayIcon& icon() { return *_tray; }
    // The picture as the tray gets it.
    const QIcon& picture() const { return _picture; }

    void showTemps(const Reading& gpuTemp, const Reading& cpuTemp);
    // The mode in force, as the controller words it ("Custom (boost 97 / 107)").
    void showInForce(const QString& summary);
    void showFailsafeOff(bool off);
    // The window's red lines, repeated under the rest.
    void showNotices(const QStringList& lines);

    // Whether the desktop shows the tray's messages at all.
    bool showsMessages() const;
    void showMessage(const QString& title, const QString& text);

    static inline const QString FAILSAFE_OFF =
        "Fail-safe off: nothing switches the fans to G mode if the laptop runs too hot";

signals:
    // A single click: the window goes to the tray, or comes back from it.
    void toggleWindow();
    // A double click: the window comes back, whatever it was.
    void restoreWindow();

private:
    void updateToolTip();
    void updatePicture();

    QGageTrayIconEngine* _engine;
    QIcon _picture;
    QSystemTrayIcon* _tray;
    QString _title;
    Reading _gpuTemp;
    Reading _cpuTemp;
    QString _inForce;
    bool _failsafeOff = false;
    QStringList _notices;
};
