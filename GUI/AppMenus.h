#pragma once

#include "QRadioButtonSet.h"

#include <QAction>
#include <QActionGroup>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

// The window's menu and the tray's. They share what both offer (History, the two start options
// and "Keep my mode"), so that a desktop without a tray still reaches everything; the tray's also
// offers the three modes, as the window's switch shows them.
class AppMenus : public QObject {
    Q_OBJECT

public:
    // `modes`: (text, value) in the switch's order.
    explicit AppMenus(const QList<QRadioButtonSet::Option>& modes);

    QMenu& windowMenu() { return *_windowMenu; }
    QMenu& trayMenu() { return *_trayMenu; }
    // Checks and greys out the modes as `modeSwitch` shows them.
    void showModes(const QRadioButtonSet& modeSwitch);

    QAction* const show;
    QAction* const history;
    QAction* const about;
    QAction* const startAtLogin;
    QAction* const startInLastMode;
    QAction* const keepMyMode;
    QAction* const exit;

signals:
    // The user picked a mode in the tray's menu.
    void modeChosen(const QString& mode);

private:
    std::unique_ptr<QMenu> _windowMenu;
    std::unique_ptr<QMenu> _trayMenu;
    QActionGroup* _modes;
};
