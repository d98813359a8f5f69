#pragma once

#include "LoginStart.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>

// The menus' "Start at login": checked as the desktop has it each time a menu opens, since the
// owner may turn the start off in the desktop's own settings (on Windows asking costs a call to
// the Task Scheduler, so it is asked only then); turned on or off when picked, with a box where
// that fails.
class LoginStartChoice : public QObject {
    Q_OBJECT

public:
    LoginStartChoice(QAction& action, const QList<QMenu*>& menus, QObject* parent);

private:
    void set(bool on);

    QAction& _action;
    LoginStart _loginStart;
};
