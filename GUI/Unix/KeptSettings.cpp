#include "KeptSettings.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

const QString NOT_KEPT = "Settings cannot be kept: ";

// The KeptSettings whose private file each is: QSettings hands its formats only the file.
std::mutex keepersLock;
std::map<QString, KeptSettings*> keepers;

// Binary garbage that the INI reader would take in without a word: a settings file is UTF-8
// text, lines and tabs its only control characters.
bool isText(const std::string& content) {
    for (const unsigned char c : content)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
            return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder finds an error only as it decodes.
    const QString decoded = utf8(QByteArrayView(content.data(), qsizetype(content.size())));
    Q_UNUSED(decoded);
    return !utf8.hasError();
}

// Where the private folder is made: the session's runtime folder where it is this user's alone,
// since the session's end clears it also after a signal has ended the program; else /tmp.
QString privateFolderPlace() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat status = {};
    if (!runtime.isEmpty() && ::lstat(runtime.constData(), &status) == 0 &&
        S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && !(status.st_mode & 077))
        return QString::fromLocal8Bit(runtime);
    return QDir::tempPath();
}

void writeWhole(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
        file.commit();
    }
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

KeptSettings::KeptSettings()
    : KeptSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' +
                   QCoreApplication::organizationName() + '/' +
                   QCoreApplication::applicationName() + ".conf") {}

KeptSettings::KeptSettings(const QString& path)
    : _private(privateFolderPlace() + "/quorvent-settings-XXXXXX") {
    if (!_private.isValid()) {
        say(NOT_KEPT + "no private folder can be made in " + privateFolderPlace() + ": " +
            _private.errorString());
        return;
    }
    const QSettings::SettingsMap kept = load(path);
    const QString keptPath = _private.filePath("kept");
    QByteArray content;
    QDataStream stream(&content, QIODevice::WriteOnly);
    stream << kept;
    writeWhole(keptPath, content);
    _settings = std::make_unique<QSettings>(keptPath, keptFormat());
    const std::lock_guard locked(keepersLock);
    keepers[_settings->fileName()] = this;
}

KeptSettings::~KeptSettings() {
    if (!_settings)
        return;
    // What was set last is kept before this object can no longer be found.
    _settings->sync();
    const std::lock_guard locked(keepersLock);
    keepers.erase(_settings->fileName());
}

// The private file holds the settings as QDataStream writes them; its reading and writing are
// QSettings' own, in a folder that nothing else may use.
QSettings::Format KeptSettings::keptFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat("quorventkept", readKept, writeKept);
    return format;
}

bool KeptSettings::readKept(QIODevice& device, QSettings::SettingsMap& map) {
    QDataStream stream(&device);
    stream >> map;
    return stream.status() == QDataStream::Ok;
}

bool KeptSettings::writeKept(QIODevice& device, const QSettings::SettingsMap& map) {
    QDataStream stream(&device);
    stream << map;
    KeptSettings* keeper = nullptr;
    if (const auto* file = qobject_cast<const QFileDevice*>(&device)) {
        const std::lock_guard locked(keepersLock);
        const auto found = keepers.find(file->fileName());
        keeper = found == keepers.end() ? nullptr : found->second;
    }
    // Also a sync() that ends the process (on a signal) ends in the settings file's write.
    if (keeper)
        keeper->keep(map);
    return stream.status() == QDataStream::Ok;
}

QString KeptSettings::iniPath() const {
    return _private.filePath("settings.ini");
}

// The settings in the file, which is checked before it is read; after a trouble, none.
QSettings::SettingsMap KeptSettings::load(const QString& path) {
    SettingsFile file(path.toStdString());
    try {
        const std::string content = file.read();
        file.checkWritable();
        _file = file;
        if (isText(content)) {
            writeWhole(iniPath(), QByteArray::fromStdString(content));
            QSettings ini(iniPath(), QSettings::IniFormat);
            QSettings::SettingsMap map;
            for (const QString& key : ini.allKeys())
                map[key] = ini.value(key);
            if (ini.status() == QSettings::NoError)
                return map;
        }
        file.moveAside();
        say("Settings cannot be read: " + path + " is not a settings file; it is moved to " +
            QString::fromStdString(file.asidePath().string()) + " and the defaults are used");
    } catch (const SettingsFile::Unusable& failure) {
        _file.reset();
        say(NOT_KEPT + QString::fromStdString(failure.what()));
    }
    return {};
}

// Put together by QSettings' own INI writer, then put in place whole.
void KeptSettings::keep(const QSettings::SettingsMap& map) {
    const std::lock_guard writing(_writing);
    if (!_file)
        return;
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.clear();
        for (auto entry = map.begin(); entry != map.end(); ++entry)
            ini.setValue(entry.key(), entry.value());
        ini.sync();
    }
    try {
        _file->write(readWhole(iniPath()).toStdString());
    } catch (const SettingsFile::Unusable& failure) {
        say(NOT_KEPT + QString::fromStdString(failure.what()));
    }
}
