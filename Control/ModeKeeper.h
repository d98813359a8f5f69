#pragma once

#include "HardwareLink.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The thermal mode: the one wanted (chosen, or the fail-safe's), the one the hardware last took,
// and what the window shows of it, which is only ever what the hardware took, or none where that
// is not known. It also reads back the firmware's mode, which another program, the desktop's power
// menu or the laptop's G key may change, and takes such a change up as the one in force.
class ModeKeeper : public QObject {
    Q_OBJECT

public:
    // The modes by name.
    struct ThermalMode {
        static inline const QString Balanced = "Balanced";
        static inline const QString G_Mode = "G_Mode";
        static inline const QString Custom = "Custom";
    };

    // A mode as the window's switch names it.
    static QString shownName(const QString& mode);

    explicit ModeKeeper(HardwareLink& link);

    // The mode wanted: the one the switch shows once the hardware has taken it.
    const std::optional<QString>& wanted() const { return _wanted; }
    // The mode the hardware took last and still holds as far as is known: nothing after a failed
    // request or a sleep, so that it is put into force again.
    const std::optional<QString>& inForce() const { return _inForce; }
    // What the hardware last took; nothing where a request that did not come back leaves it
    // unknown.
    const std::optional<QString>& lastTaken() const { return _lastTaken; }
    bool is(const QString& mode) const { return _wanted == mode && _inForce == mode; }
    // `mode` is wanted from now on; the switch shows it at once where it is in force.
    void want(const QString& mode);
    // Puts `mode` into force, logging it: whether the hardware took it.
    bool apply(const QString& mode);
    // Why the hardware layer failed on a mode, for the box that ends the program.
    QString failureOf(const QString& mode) const { return _failures.value(mode); }
    // After a sleep the firmware may have dropped the mode: it is put into force again, and its
    // mode is read back again.
    void forget() {
        _inForce.reset();
        _notReadUntil.reset();
    }

    // Shows the firmware's own mode, whoever set it: for a window that only watches.
    void showFirmwareMode();

    // A mode set outside the program.
    struct OutsideChange {
        int code;
        // As the firmware names it ("G_Mode", "quiet").
        QString name;
        // One of the three modes, or none for one of the firmware's own.
        std::optional<QString> mode;
    };
    // How long the firmware's mode goes unread after it named another right after taking one.
    static constexpr std::chrono::minutes NOT_FOLLOWED_FOR{10};
    // Reads the firmware's mode back: what another program has set since the mode in force was
    // taken. A firmware that names another mode right after taking one is not believed: that is
    // logged, and its mode goes unread until NOT_FOLLOWED_FOR has passed from `now`, or a sleep.
    std::optional<OutsideChange> readBack(std::chrono::milliseconds now);
    // Whether readBack() at `now` reads the firmware's mode.
    bool readsBack(std::chrono::milliseconds now) const { return expectedCode(now).has_value(); }
    // Takes a mode set outside the program as the one wanted and in force, without sending it.
    void takeUp(const OutsideChange& change);
    // The firmware's own mode as set outside ("Quiet"), while it is in force.
    const std::optional<QString>& firmwareOwn() const { return _firmwareOwn; }

signals:
    // What the switch shows: a mode the hardware took, or empty for none of the three (the
    // firmware's own, or one not known).
    void modeShown(const QString& mode);

private:
    std::optional<int> firmwareModeCode();
    // The mode's code the firmware should report at `now`, or nothing where it is not read back.
    std::optional<int> expectedCode(std::chrono::milliseconds now) const;
    std::optional<AWCCThermal::Mode> hardwareModeInForce() const;
    void show(const QString& mode);

    HardwareLink& _link;
    std::optional<QString> _wanted;
    std::optional<QString> _inForce;
    std::optional<QString> _lastTaken;
    std::optional<QString> _shown;
    QMap<QString, QString> _failures;
    // The firmware's own mode set outside, and its code, while in force.
    std::optional<QString> _firmwareOwn;
    std::optional<int> _firmwareOwnCode;
    // Whether the firmware has named the mode in force since it was set.
    bool _confirmed = false;
    std::optional<std::chrono::milliseconds> _notReadUntil;
};
