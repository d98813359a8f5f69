#include "LoginStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The autostart entry in the user's own configuration ($XDG_CONFIG_HOME/autostart).
QString entryPath(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/" +
           name + ".desktop";
}

// An argument of Exec, quoted as the desktop entry format asks: within double quotes, '"', '`',
// '$' and '\' take a backslash, and then every backslash is doubled for the string itself; '%'
// is a field code unless doubled.
QString quotedArgument(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted.replace('\\', "\\\\");
    quoted.replace('%', "%%");
    return '"' + quoted + '"';
}

QString entryText(const QString& name, const QString& program) {
    const QString shownName = name == "quorvent" ? "Quorvent" : "Quorvent (" + name + ")";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           shownName +
           "\n"
           "Comment=Starts Quorvent in the tray when you log in, so that its fail-safe watches "
           "the temperatures\n"
           "Exec=" +
           quotedArgument(program) + " " + LoginStart::TRAY_OPTION +
           "\n"
           "Icon=quorvent\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

} // namespace

LoginStart::LoginStart(QString name, QString program)
    : _name(std::move(name)), _program(std::move(program)) {}

bool LoginStart::isOn() const {
    QFile entry(entryPath(_name));
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A desktop's own settings turn an entry off without removing it.
    for (const QByteArray& line : entry.readAll().split('\n')) {
        const QByteArray setting = line.trimmed();
        if (setting == "Hidden=true" || setting == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool LoginStart::setOn(bool on, QString* error) {
    const QString path = entryPath(_name);
    if (!on) {
        QFile entry(path);
        if (!entry.exists() || entry.remove())
            return true;
        *error = "Could not remove " + path + ": " + entry.errorString();
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).path())) {
        *error = "Could not make the folder " + QFileInfo(path).path();
        return false;
    }
    // Written whole or not at all: a half-written entry would start nothing.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Text) ||
        entry.write(entryText(_name, _program).toUtf8()) < 0 || !entry.commit()) {
        *error = "Could not write " + path + ": " + entry.errorString();
        return false;
    }
    return true;
}
