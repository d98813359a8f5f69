#pragma once

#include <QSettings>
#include <QString>

#include <optional>

// What the settings keep of the mode between runs: whether the program starts in the mode it had
// when it was last closed, that mode, and whether a mode set outside is put back. Without
// settings nothing is kept, and the program starts in Balanced and follows the desktop.
class KeptMode {
public:
    // Whether the program starts in the mode it had when it was last closed ("true" or
    // "false"), and that mode.
    static inline const QString START_IN_LAST_MODE_KEY = "startInLastMode";
    static inline const QString LAST_MODE_KEY = "lastMode";
    // Whether a mode set outside (the desktop's power menu, the G key, another program) is put
    // back ("true") rather than taken up as the owner's choice ("false", the default).
    static inline const QString KEEP_MY_MODE_KEY = "keepMyMode";

    explicit KeptMode(QSettings* settings) : _settings(settings) {}

    // Whether the settings say to start in the last mode; nothing without settings.
    std::optional<bool> startsInLastMode() const;
    // The mode to start in: Balanced, or the last one where so kept. A rejected setting is logged
    // and gives Balanced.
    QString startMode() const;
    void setStartInLastMode(bool on);
    // Keeps the mode this run ends in, for a start in the last mode.
    void keepLastMode(const QString& mode);
    // Whether a mode set outside is put back, as kept; a rejected setting is logged and gives
    // false.
    bool keepsMyMode() const;
    void setKeepMyMode(bool on);

private:
    QSettings* _settings;
};
