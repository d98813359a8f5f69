/*
 * Answers each invocation from tables that the test fills, keyed by method name and packed
 * argument. invoke() records the request, sits out a scripted hang, then a delay, and then takes
 * the first match: a failure, an exact answer, a default for the method, and last the failure
 * value. One mutex guards the tables and the record, so scripting and invoking may overlap. The
 * fan and sensor helpers only translate ids into packed arguments and go through answer().
 */
#include "ScriptedWmiInstance.h"

#include "WmiError.h"

#include <thread>

namespace {

const std::string THERMAL_INFORMATION = "Thermal_Information";
const std::string GET_FAN_SENSORS = "GetFanSensors";
const std::string THERMAL_CONTROL = "Thermal_Control";
constexpr std::int64_t FAILURE = 0xFFFFFFFF;

} // namespace

// pack(2, 51, 80) gives 0x503302: 80 is 0x50, fan 51 is 0x33, and the operation is the lowest
// byte. Nothing is masked, so the operation and operand1 must each lie in 0 to 255 or they run
// into the bits above.
std::uint32_t ScriptedWmiInstance::pack(int operation, int operand1, int operand2) {
    return static_cast<std::uint32_t>(operand2) << 16 | static_cast<std::uint32_t>(operand1) << 8 |
           static_cast<std::uint32_t>(operation);
}

bool ScriptedWmiInstance::hasMethod(const std::string& name) const {
    const std::lock_guard locked(_lock);
    return !_missing.contains(name);
}

std::optional<bool> ScriptedWmiInstance::offersThermalMode(int modeCode) const {
    const std::lock_guard locked(_lock);
    // A listed mode is denied outright; for the others the instance makes no statement, and it
    // never says true.
    if (_lackedModes.contains(modeCode))
        return false;
    return std::nullopt;
}

std::vector<WmiValue> ScriptedWmiInstance::invoke(const std::string& method, std::uint32_t arg) {
    std::unique_lock locked(_lock);
    // Recorded before any wait or throw, so callsSoFar() also shows requests that are still
    // hanging or that fail.
    _calls.push_back({method, arg});
    // The lock is let go while it hangs: the test and other threads go on using the instance.
    _letGo.wait(locked, [this, &method, arg] { return !_hangs.contains({method, arg}); });
    if (const auto delay = _delays.find({method, arg}); delay != _delays.end()) {
        // Copied while locked, since delayOn() may change the entry during the sleep.
        const std::chrono::milliseconds late = delay->second;
        locked.unlock();
        std::this_thread::sleep_for(late);
        locked.lock();
    }
    if (const auto failure = _failures.find({method, arg}); failure != _failures.end())
        throw WmiError(failure->second);
    if (const auto scripted = _answers.find({method, arg}); scripted != _answers.end())
        return scripted->second;
    if (const auto fallback = _defaultAnswers.find(method); fallback != _defaultAnswers.end())
        return fallback->second;
    return {FAILURE};
}

void ScriptedWmiInstance::answer(const std::string& method, std::uint32_t arg,
                                 std::vector<WmiValue> values) {
    const std::lock_guard locked(_lock);
    _answers[{method, arg}] = std::move(values);
}

void ScriptedWmiInstance::answerByDefault(const std::string& method, std::vector<WmiValue> values) {
    const std::lock_guard locked(_lock);
    _defaultAnswers[method] = std::move(values);
}

void ScriptedWmiInstance::failWith(const std::string& method, std::uint32_t arg,
                                   const std::string& text) {
    const std::lock_guard locked(_lock);
    _failures[{method, arg}] = text;
}

// addFan(51, {6}) makes 0x3301 answer 1, the count, and 0x3302 answer 6, the sensor at index 0.
void ScriptedWmiInstance::addFan(int fanId, const std::vector<int>& sensorIds) {
    answer(GET_FAN_SENSORS, pack(1, fanId), {std::int64_t(sensorIds.size())});
    for (std::size_t index = 0; index < sensorIds.size(); ++index)
        answer(GET_FAN_SENSORS, pack(2, fanId, int(index)), {std::int64_t(sensorIds[index])});
}

void ScriptedWmiInstance::setTemperature(int sensorId, std::int64_t celsius) {
    answer(THERMAL_INFORMATION, pack(4, sensorId), {celsius});
}

void ScriptedWmiInstance::setRpm(int fanId, std::int64_t rpm) {
    answer(THERMAL_INFORMATION, pack(5, fanId), {rpm});
}

void ScriptedWmiInstance::acceptAllControl() {
    answerByDefault(THERMAL_CONTROL, {std::int64_t{0}});
}

std::vector<ScriptedWmiInstance::Call> ScriptedWmiInstance::callsSoFar() const {
    const std::lock_guard locked(_lock);
    return _calls;
}

void ScriptedWmiInstance::hangOn(const std::string& method, std::uint32_t arg) {
    const std::lock_guard locked(_lock);
    _hangs.insert({method, arg});
}

void ScriptedWmiInstance::delayOn(const std::string& method, std::uint32_t arg,
                                  std::chrono::milliseconds delay) {
    const std::lock_guard locked(_lock);
    _delays[{method, arg}] = delay;
}

void ScriptedWmiInstance::letGo() {
    {
        // Cleared under the lock, so a thread that has just found its request hanging is already
        // waiting when the notification comes. Delays stay scripted.
        const std::lock_guard locked(_lock);
        _hangs.clear();
    }
    _letGo.notify_all();
}

void ScriptedWmiInstance::clearCalls() {
    const std::lock_guard locked(_lock);
    _calls.clear();
}
