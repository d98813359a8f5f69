#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

#ifdef Q_OS_UNIX
#include "SettingsFile.h"

#include <QTemporaryDir>

#include <optional>
#endif

// The settings kept between runs, for the window and the thermal policy to use as a QSettings.
// On Windows they live in the registry, as QSettings keeps them. On Unix their file is one that
// other programs and users may put anything in place of, and QSettings would follow a link and
// replace its target, block on a FIFO, read a file of any size and rewrite one it cannot parse
// without a word. So QSettings is given a file in a private folder of its own, and every write of
// it ends in a whole new settings file put in place by SettingsFile. A settings file that cannot
// be used is named (on standard output and through troubleFound()) and left alone, and the
// program runs with the defaults; one that cannot be parsed is moved aside first.
class KeptSettings : public QObject {
    Q_OBJECT

public:
    // The program's own: on Unix $XDG_CONFIG_HOME/ORGANIZATION/APPLICATION.conf, as QSettings
    // would name it, from QCoreApplication's names.
    KeptSettings();
#ifdef Q_OS_UNIX
    // Those of the INI file at `path`.
    explicit KeptSettings(const QString& path);
#endif
    ~KeptSettings() override;
    KeptSettings(const KeptSettings&) = delete;
    KeptSettings& operator=(const KeptSettings&) = delete;

    QSettings* settings() const {
        return _settings.get();
    }
    // What has been said about the settings file so far, each once.
    QStringList troubles() const;

signals:
    // A new trouble with the settings file, said from whichever thread wrote the settings.
    void troubleFound(const QString& text);

private:
    void say(const QString& text);
#ifdef Q_OS_UNIX
    static QSettings::Format keptFormat();
    static bool readKept(QIODevice& device, QSettings::SettingsMap& map);
    static bool writeKept(QIODevice& device, const QSettings::SettingsMap& map);
    QSettings::SettingsMap load(const QString& path);
    void keep(const QSettings::SettingsMap& map);
    QString iniPath() const;

    QTemporaryDir _private;
    std::optional<SettingsFile> _file;
    // Writes come from the window's thread and the hardware's.
    std::mutex _writing;
#endif
    mutable std::mutex _lock;
    QStringList _troubles;
    std::unique_ptr<QSettings> _settings;
};
