/*
 * Steps a fan and a heat sink through time: advance() moves the fan towards targetRpm(), then lets
 * the new airflow change the temperature, which steers the next step's target.
 */
#include "CoolingUnit.h"

#include <algorithm>

namespace {

// The automatic curve: fans off while cool, then rising to full speed well before the limits.
constexpr double CURVE_START_C = 45;
constexpr double CURVE_FULL_C = 78;
constexpr double CURVE_START_RPM = 2000;
constexpr double SPIN_UP_RPM_PER_S = 1000;
constexpr double SPIN_DOWN_RPM_PER_S = 500;
constexpr double MAX_BOOST = 255;

} // namespace

CoolingUnit::CoolingUnit(Physics physics, double startTempC)
    : _physics(physics), _tempC(startTempC) {}

double CoolingUnit::targetRpm() const {
    switch (_control) {
    case FanControl::Maximum:
        return MAX_RPM;
    case FanControl::Boost:
        // A boost of 0 gives 2200 rpm and 255 gives 5400.
        return BOOST_BASE_RPM + _boost / MAX_BOOST * (MAX_RPM - BOOST_BASE_RPM);
    case FanControl::Automatic:
        break;
    }
    if (_tempC < CURVE_START_C)
        return 0;
    // At 61.5 degrees the share is 0.5, so the target is 2000 + 0.5 * 3400 = 3700 rpm.
    const double share = (_tempC - CURVE_START_C) / (CURVE_FULL_C - CURVE_START_C);
    return std::min(MAX_RPM, CURVE_START_RPM + share * (MAX_RPM - CURVE_START_RPM));
}

void CoolingUnit::advance(double seconds, double heatWatts) {
    const double target = targetRpm();
    // The clamp to the target keeps a long step from overshooting it.
    _rpm = target > _rpm ? std::min(target, _rpm + SPIN_UP_RPM_PER_S * seconds)
                         : std::max(target, _rpm - SPIN_DOWN_RPM_PER_S * seconds);
    const double conductance = _physics.passiveWPerK + _physics.fanWPerK * _rpm / MAX_RPM;
    const double netWatts = heatWatts - conductance * (_tempC - AMBIENT_C);
    _tempC += netWatts * seconds / _physics.heatCapacityJPerK;
}
