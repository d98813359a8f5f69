#pragma once

#include <QString>

// Whether the program starts, in the tray, when the user logs in, and the means to change it. On
// Linux it is an XDG autostart entry in the user's own configuration. On Windows the program
// needs administrator rights, which a Run key would ask for at every login: it is a scheduled
// task, run at this user's logon with the highest privileges.
class LoginStart {
public:
    // The option that starts the program hidden in the tray.
    static inline const QString TRAY_OPTION = "--tray";

    // For the program at `program`, known to the session as `name` ("quorvent", "quorvent-demo").
    LoginStart(QString name, QString program);

    bool isOn() const;
    // Turns it on or off: false, with why in `error`, when that could not be done.
    bool setOn(bool on, QString* error);

private:
    QString _name;
    QString _program;
};
