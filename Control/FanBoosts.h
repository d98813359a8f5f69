#pragma once

#include "BoostReadBack.h"
#include "CustomBoosts.h"
#include "FanSetup.h"
#include "HardwareLink.h"
#include "Reading.h"

#include <QMetaType>
#include <QObject>
#include <QSettings>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

Q_DECLARE_METATYPE(FanSetup)

// Each fan's boost as the hardware gets it: in Custom the slider's, the curve's or the ceiling's,
// sent only when it changes (or was refused, or the firmware changed it), each fan's setup kept
// between runs; and, when the fail-safe cannot have G mode, the highest boost on both fans
// whatever they were set to.
class FanBoosts : public QObject {
    Q_OBJECT

public:
    // The highest boost the program sends: what the fans get when G mode cannot be had.
    static constexpr int MAX_BOOST = 120;

    // Each fan's setup is kept in `settings`; without, it is not kept.
    FanBoosts(HardwareLink& link, QSettings* settings);

    // Takes each fan's kept setup, logging what was rejected, and shows it.
    void load();
    const FanSetup& setup(int fanIdx) const { return _boosts.setup(fanIdx); }
    // The sliders' boosts after a move, kept for the fans that follow their sliders.
    void setSliderBoosts(int gpuBoost, int cpuBoost);
    // An edited setup of one fan, kept; `inCustom`: the curves follow the last temperatures now.
    void setSetup(int fanIdx, const FanSetup& setup, bool inCustom);
    // Custom (or another mode) has been put into force: nothing sent is known to be held any more,
    // the curves start afresh, and each fan's boost is shown; `custom`: the sliders can be used.
    void restart(bool custom);
    // Shows one fan's boost, and whether its slider and curve can be used.
    void show(int fanIdx, bool custom);
    // Sends both fans their boosts: whether every one was taken.
    bool sendAll();
    // Whether a boost was refused since the last sendAll(), so that the next cycle sends again.
    bool refused() const { return _refused; }
    // The temperatures of a reading cycle, which stands for `seconds`: each fan on its curve or
    // ceiling is sent a boost that changed.
    void follow(const Reading& gpuTemp, const Reading& cpuTemp, bool inCustom, double seconds);
    // Tells each curve's marker where the fan is on it now, when that moves.
    void showOnCurves(bool custom);
    // Once a cycle, with Custom in force: each fan's boost is read back, and one that the firmware
    // changed is sent again (see BoostReadBack).
    void followFirmware();
    // The fans whose boosts followFirmware() reads back in this cycle.
    std::vector<int> readBackDue() const;

    // Both fans at MAX_BOOST, whatever they were set to, until leaveMax(): whether both took it.
    bool raiseToMax();
    bool atMax() const { return _atMax; }
    // Whether both fans have taken MAX_BOOST.
    bool allAtMax() const;
    void leaveMax();
    // Sends `boost` to both fans as the last thing done with them: whether both took it.
    bool setBoth(int boost);
    // A mode other than Custom has been taken: where the hardware keeps the boosts outside Custom
    // and a fan may hold one above 0, both fans are sent 0, so that no boost of Custom comes back
    // by itself (with Custom chosen by another program, or after a sleep). Only once the mode is
    // taken: a mode that is refused, or hangs, leaves the fans the boosts they have.
    void leaveCustom();
    // What each fan last took, as "GPU/CPU" ("60/60", "?/60" for one not known).
    QString lastTaken() const;
    // Whether a fan has taken a boost since the mode was last put into force.
    bool anyTaken() const;

signals:
    void boostShown(int fanIdx, int boost, bool movable, bool curveEditable);
    void boostRefusal(int fanIdx, const QString& reason);
    void setupKept(int fanIdx, const FanSetup& setup);
    void nowOnCurve(int fanIdx, std::optional<int> temperature, std::optional<int> boost);

private:
    // Sends one fan's boost, logs it and shows a refusal: whether the fan took it.
    bool send(int fanIdx, int boost);
    void keep(int fanIdx);

    HardwareLink& _link;
    QSettings* _settings;
    CustomBoosts _boosts;
    bool _refused = false;
    bool _atMax = false;
    // What each fan last took, by fan index: a curve's or a ceiling's boost is sent only when it
    // changes.
    std::array<std::optional<int>, CustomBoosts::FANS> _sent;
    // Whether each fan may hold a boost above 0: one was sent and not refused, and no 0 taken
    // since.
    std::array<bool, CustomBoosts::FANS> _mayHoldBoost{};
    BoostReadBack _readBack;
    Reading _lastCpuTemp;
    Reading _lastGpuTemp;
    // Each fan's temperature and boost as last told for its curve's marker.
    using OnCurve = std::pair<std::optional<int>, std::optional<int>>;
    std::array<OnCurve, CustomBoosts::FANS> _onCurve;
};
