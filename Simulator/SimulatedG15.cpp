/*
 * Answers WMI method calls from a small thermal simulation. invoke() first brings the simulation
 * up to the clock through catchUp(), then unpacks the argument and passes it to the handler of the
 * named method. Nothing runs in the background: time passes when a call or a workload change asks
 * for it. Public methods take the lock, and the private ones count on its being held.
 */
#include "SimulatedG15.h"

#include "WmiError.h"

#include <cmath>
#include <utility>

namespace {

const std::string THERMAL_INFORMATION = "Thermal_Information";
const std::string GET_FAN_SENSORS = "GetFanSensors";
const std::string THERMAL_CONTROL = "Thermal_Control";

constexpr int MODE_CUSTOM = 0;
constexpr int MODE_BALANCED = 0x97;
constexpr int MODE_G = 0xAB;

constexpr CoolingUnit::Physics CPU_PHYSICS{40, 0.3, 1.5};
constexpr CoolingUnit::Physics GPU_PHYSICS{60, 0.4, 2.2};

std::int64_t rounded(double value) {
    return std::lround(value);
}

} // namespace

// `_clock` is declared before `_simulatedUntil`, so it is already set when it is called here for
// the starting time.
SimulatedG15::SimulatedG15(Clock clock, std::uint32_t seed)
    : _clock(std::move(clock)), _simulatedUntil(_clock()), _workload(seed), _cpu(CPU_PHYSICS, 44),
      _gpu(GPU_PHYSICS, 41), _modeCode(MODE_BALANCED) {}

// invoke() calls this with the lock already held, which the recursive mutex allows.
bool SimulatedG15::hasMethod(const std::string& name) const {
    const std::lock_guard locked(_lock);
    const bool known =
        name == THERMAL_INFORMATION || name == GET_FAN_SENSORS || name == THERMAL_CONTROL;
    return known && !_missingMethods.contains(name);
}

std::vector<WmiValue> SimulatedG15::invoke(const std::string& method, std::uint32_t arg) {
    const std::lock_guard locked(_lock);
    if (!hasMethod(method))
        throw WmiError("ExecMethod(" + method + ") failed: no such method");
    // Before the operation, so that the time gone by is simulated under the old mode and boost,
    // not the ones this call may set.
    catchUp();
    // The argument packs its fields from the low byte up: 0x643202 is operation 2 on fan 0x32 with
    // value 0x64, or 100.
    const int operation = arg & 0xFF;
    const int operand = arg >> 8 & 0xFF;
    const int value = arg >> 16 & 0xFF;
    if (method == THERMAL_INFORMATION)
        return {thermalInformation(operation, operand)};
    if (method == GET_FAN_SENSORS)
        return {fanSensors(operation, operand, value)};
    return {thermalControl(operation, operand, value)};
}

void SimulatedG15::setWorkload(Workload::Profile profile) {
    const std::lock_guard locked(_lock);
    // The time up to now belongs to the old profile.
    catchUp();
    _workload.setProfile(profile);
}

// Needs no catching up: a failing sensor changes the answers, while its unit goes on heating and
// cooling.
void SimulatedG15::setSensorFailing(int sensorId, bool failing) {
    const std::lock_guard locked(_lock);
    if (failing)
        _failingSensors.insert(sensorId);
    else
        _failingSensors.erase(sensorId);
}

void SimulatedG15::setMethodMissing(const std::string& method, bool missing) {
    const std::lock_guard locked(_lock);
    if (missing)
        _missingMethods.insert(method);
    else
        _missingMethods.erase(method);
}

int SimulatedG15::boost(int fanId) const {
    const std::lock_guard locked(_lock);
    const CoolingUnit* fan = unitOfFan(fanId);
    // An unknown fan reads as 0, the same as a fan without boost.
    return fan ? fan->boost() : 0;
}

void SimulatedG15::catchUp() {
    constexpr std::chrono::milliseconds step{static_cast<int>(STEP_S * 1000)};
    // Whole steps only, the remainder being left for later: 250 ms after the last step it runs two
    // steps of 100 ms and keeps 50 ms. A long pause between calls is made up in one go here.
    for (const auto now = _clock(); _simulatedUntil + step <= now; _simulatedUntil += step) {
        _workload.advance(STEP_S);
        const Workload::Power power = _workload.current();
        _cpu.advance(STEP_S, power.cpuWatts);
        _gpu.advance(STEP_S, power.gpuWatts);
    }
}

const CoolingUnit* SimulatedG15::unitOfFan(int fanId) const {
    return fanId == CPU_FAN_ID ? &_cpu : fanId == GPU_FAN_ID ? &_gpu : nullptr;
}

CoolingUnit* SimulatedG15::unitOfFan(int fanId) {
    // Casting const away is allowed because this overload is called on a non-const object, whose
    // units are not const either.
    return const_cast<CoolingUnit*>(std::as_const(*this).unitOfFan(fanId));
}

CoolingUnit* SimulatedG15::unitOfSensor(int sensorId) {
    // Null makes a failing sensor answer just as an unknown one does, with FAILURE.
    if (_failingSensors.contains(sensorId))
        return nullptr;
    return sensorId == CPU_SENSOR_ID ? &_cpu : sensorId == GPU_SENSOR_ID ? &_gpu : nullptr;
}

std::int64_t SimulatedG15::thermalInformation(int operation, int id) {
    enum { SensorTemperature = 4, FanRPM = 5, FanRPMPercent = 6, CurrentMode = 0x0B, Boost = 0x0C };
    // The mode belongs to the whole laptop, so `id` is not looked at.
    if (operation == CurrentMode)
        return _modeCode;
    if (operation == SensorTemperature) {
        const CoolingUnit* unit = unitOfSensor(id);
        return unit ? rounded(unit->temperature()) : FAILURE;
    }
    const CoolingUnit* fan = unitOfFan(id);
    if (fan && operation == FanRPM)
        return rounded(fan->rpm());
    // Percent of full speed: 2700 rpm gives 50.
    if (fan && operation == FanRPMPercent)
        return rounded(fan->rpm() * 100 / CoolingUnit::MAX_RPM);
    if (fan && operation == Boost)
        return fan->boost();
    return FAILURE;
}

std::int64_t SimulatedG15::fanSensors(int operation, int fanId, int index) {
    enum { SensorCount = 1, SensorId = 2 };
    const CoolingUnit* fan = unitOfFan(fanId);
    // Asking an unknown fan for its count gives 0, not FAILURE; asking it for a sensor's id fails.
    if (operation == SensorCount)
        return fan ? 1 : 0;
    // Each fan has one sensor, so index 0 is the sole valid one.
    if (operation == SensorId && fan && index == 0)
        return fan == &_cpu ? CPU_SENSOR_ID : GPU_SENSOR_ID;
    return FAILURE;
}

std::int64_t SimulatedG15::thermalControl(int operation, int operand, int value) {
    enum { ApplyMode = 1, AddonSpeed = 2 };
    if (operation == ApplyMode)
        return applyMode(operand);
    CoolingUnit* fan = unitOfFan(operand);
    if (operation == AddonSpeed && fan) {
        // Kept in any mode, but it drives the fan only under MODE_CUSTOM. The byte mask in
        // invoke() holds it to 0..255.
        fan->setBoost(value);
        return SUCCESS;
    }
    return FAILURE;
}

// Both failure checks come before the first change, so a refused mode leaves the code and both
// fans as they were.
std::int64_t SimulatedG15::applyMode(int modeCode) {
    using Control = CoolingUnit::FanControl;
    Control control{};
    switch (modeCode) {
    case MODE_BALANCED:
        control = Control::Automatic;
        break;
    case MODE_G:
        control = Control::Maximum;
        break;
    case MODE_CUSTOM:
        control = Control::Boost;
        break;
    default:
        return FAILURE;
    }
    if (_modeChangeFailing)
        return FAILURE;
    _modeCode = modeCode;
    _cpu.setFanControl(control);
    _gpu.setFanControl(control);
    return SUCCESS;
}
