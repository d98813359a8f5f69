#include "LoginStartChoice.h"

#include "Dialogs.h"

#include <QCoreApplication>

LoginStartChoice::LoginStartChoice(QAction& action, const QList<QMenu*>& menus, QObject* parent)
    : QObject(parent), _action(action),
      _loginStart(QCoreApplication::applicationName(), QCoreApplication::applicationFilePath()) {
    connect(&_action, &QAction::triggered, this, &LoginStartChoice::set);
    for (QMenu* menu : menus) {
        connect(menu, &QMenu::aboutToShow, this,
                [this] { _action.setChecked(_loginStart.isOn()); });
    }
}

void LoginStartChoice::set(bool on) {
    QString why;
    if (_loginStart.setOn(on, &why))
        return;
    _action.setChecked(!on);
    alert("Start at login",
          on ? "Quorvent could not be set to start at login."
             : "Quorvent could not be kept from starting at login.",
          why, QMessageBox::Warning);
}
