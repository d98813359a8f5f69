/*
 * Packs each request into one integer, sends it through _call and turns failures and non-integer
 * answers into empty readings. Ids are checked before packing, because pack keeps only their low
 * byte and a wrong id could pass for a valid one. Settings go through _control, which reads an
 * answer of 0 as success. Fan discovery builds on the same calls, asking each possible fan id for
 * its sensor count and then for each sensor. Questions about the platform itself go straight to
 * the instance without a packed request.
 */
#include "AWCCWmiWrapper.h"

#include "ThermalModeNames.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

const std::string THERMAL_INFORMATION = "Thermal_Information";
const std::string GET_FAN_SENSORS = "GetFanSensors";
const std::string THERMAL_CONTROL = "Thermal_Control";

enum InformationOp {
    SensorTemperature = 4,
    FanRPM = 5,
    FanRPMPercent = 6,
    CurrentMode = 0x0B,
    FanBoost = 0x0C,
};
enum FanSensorsOp { SensorCount = 1, SensorId = 2 };
// Operation codes count per method: 2 means SensorId to GetFanSensors but AddonSpeed to
// Thermal_Control, so a code must go with its own method.
enum ControlOp { ApplyMode = 1, AddonSpeed = 2 };

// The firmware's two error codes, as a signed or an unsigned 32-bit value may carry them.
constexpr std::int64_t FAILURE_CODES[] = {-1, 0xFFFFFFFF, -2, 0xFFFFFFFE};
constexpr int MAX_SPEED = 255;
// The sensor index travels in one byte: indices past 255 would only ask the first ones again.
constexpr std::int64_t MAX_SENSORS_PER_FAN = 256;
constexpr std::int64_t SENSOR_ID_BITS = 0xFF;

// An enum class can hold any int through a cast, so membership is tested value by value.
bool isThermalMode(AWCCWmiWrapper::ThermalMode mode) {
    using Mode = AWCCWmiWrapper::ThermalMode;
    return mode == Mode::Custom || mode == Mode::Balanced || mode == Mode::G_Mode;
}

} // namespace

AWCCWmiWrapper::AWCCWmiWrapper(std::unique_ptr<WmiInstance> awcc) : _awcc(std::move(awcc)) {}

// Tells only that the id lies in the fan range; whether such a fan exists shows in its sensor
// count.
bool AWCCWmiWrapper::isFanId(int id) {
    return id >= FAN_ID_FIRST && id <= FAN_ID_LAST;
}

// The operation takes the lowest byte, then operand1, then operand2. AddonSpeed (2) for fan 50
// (0x32) at 100 (0x64) gives 0x643202. Higher bits are dropped, so 256 would travel as 0.
std::uint32_t AWCCWmiWrapper::pack(int operation, int operand1, int operand2) {
    const auto byte = [](int value) { return static_cast<std::uint32_t>(value) & 0xFFu; };
    return byte(operand2) << 16 | byte(operand1) << 8 | byte(operation);
}

// The common path of all packed requests. A method the instance lacks is never invoked, and only
// the first output value counts. Exceptions from invoke are not caught here, so they reach the
// caller.
Reading AWCCWmiWrapper::_call(const std::string& method, std::uint32_t arg) {
    if (!_awcc->hasMethod(method))
        return std::nullopt;
    const std::vector<WmiValue> out = _awcc->invoke(method, arg);
    if (out.empty())
        return std::nullopt;
    // get_if yields null when the value holds another type, which then counts as no reading.
    const auto* value = std::get_if<std::int64_t>(&out.front());
    if (!value || std::ranges::find(FAILURE_CODES, *value) != std::end(FAILURE_CODES))
        return std::nullopt;
    return *value;
}

bool AWCCWmiWrapper::_control(std::uint32_t arg) {
    // An empty reading doesn't equal 0, so a missing method or a failure code also gives false.
    return _call(THERMAL_CONTROL, arg) == 0;
}

Reading AWCCWmiWrapper::GetSensorTemperature(int sensorId) {
    if (sensorId < SENSOR_ID_FIRST || sensorId > SENSOR_ID_LAST)
        return std::nullopt;
    const Reading celsius = _call(THERMAL_INFORMATION, pack(SensorTemperature, sensorId));
    // No sensor of a running laptop is at or below freezing: such a value is a broken reading.
    if (celsius && *celsius <= 0)
        return std::nullopt;
    return celsius;
}

Reading AWCCWmiWrapper::GetFanRPM(int fanId) {
    if (!isFanId(fanId))
        return std::nullopt;
    return _call(THERMAL_INFORMATION, pack(FanRPM, fanId));
}

Reading AWCCWmiWrapper::GetFanRPMPercent(int fanId) {
    if (!isFanId(fanId))
        return std::nullopt;
    return _call(THERMAL_INFORMATION, pack(FanRPMPercent, fanId));
}

Reading AWCCWmiWrapper::GetFanBoost(int fanId) {
    if (!isFanId(fanId))
        return std::nullopt;
    return _call(THERMAL_INFORMATION, pack(FanBoost, fanId));
}

Reading AWCCWmiWrapper::GetFanRelatedSensorsCountById(int fanId) {
    if (!isFanId(fanId))
        return std::nullopt;
    return _call(GET_FAN_SENSORS, pack(SensorCount, fanId));
}

Reading AWCCWmiWrapper::GetFanRelatdSensorsById(int fanId, int sensorIndex) {
    if (!isFanId(fanId))
        return std::nullopt;
    const Reading answer = _call(GET_FAN_SENSORS, pack(SensorId, fanId, sensorIndex));
    // The id is the answer's low byte: a firmware may flag it above (0x0106 for sensor 6), which
    // would otherwise make a sensor of no id and its temperature missing for good.
    return answer ? Reading(*answer & SENSOR_ID_BITS) : std::nullopt;
}

Reading AWCCWmiWrapper::GetCurrentThermalMode() {
    return _call(THERMAL_INFORMATION, pack(CurrentMode, 0));
}

bool AWCCWmiWrapper::ApplyThermalMode(ThermalMode mode) {
    // Checked before packing, so an invalid mode throws without anything being sent.
    if (!isThermalMode(mode))
        throw std::invalid_argument("Invalid argument: mode is not instance of ThermalMode");
    return _control(pack(ApplyMode, static_cast<int>(mode)));
}

bool AWCCWmiWrapper::SetAddonSpeedPercent(int fanId, int speed) {
    if (!isFanId(fanId))
        return false;
    // Capped before packing: 300 is sent as 255, whereas its low byte alone would be 44.
    return _control(pack(AddonSpeed, fanId, std::min(speed, MAX_SPEED)));
}

bool AWCCWmiWrapper::OffersThermalMode(ThermalMode mode) const {
    // Where the instance can't tell, the mode counts as offered, and only applying it shows
    // whether it is taken.
    return _awcc->offersThermalMode(static_cast<int>(mode)).value_or(true);
}

std::optional<std::string> AWCCWmiWrapper::ControlDenied() const {
    return _awcc->controlDenied();
}

bool AWCCWmiWrapper::PartsAnswerApart() const {
    return _awcc->partsAnswerApart();
}

bool AWCCWmiWrapper::KeepsBoostsOutsideCustom() const {
    return _awcc->keepsBoostsOutsideCustom();
}

std::optional<int> AWCCWmiWrapper::UnitSensorOf(int fanId) const {
    return _awcc->unitSensorOf(fanId);
}

std::string AWCCWmiWrapper::ThermalModeName(int modeCode) const {
    // The platform's own name wins; the vendor's table is asked only when there is none.
    if (std::optional<std::string> named = _awcc->thermalModeName(modeCode))
        return *named;
    return vendorModeName(modeCode);
}

std::vector<std::pair<int, int>> AWCCWmiWrapper::GetFanIdsAndRelatedSensorsCount() {
    std::vector<std::pair<int, int>> counts;
    // Asks all 51 ids from 49 to 99. An id with no answer or a count of 0 is left out, so the
    // result holds only fans with sensors, in ascending id order, which later becomes the fan
    // index order.
    for (int fanId = FAN_ID_FIRST; fanId <= FAN_ID_LAST; ++fanId) {
        const Reading count = GetFanRelatedSensorsCountById(fanId);
        if (count && *count > 0)
            counts.emplace_back(fanId, static_cast<int>(std::min(*count, MAX_SENSORS_PER_FAN)));
    }
    return counts;
}

// A sensor that gives no answer is skipped, but its fan stays, even with an empty list. Dropping
// the fan would shift the index of those after it.
AWCCWmiWrapper::FanTable AWCCWmiWrapper::GetFanIdsAndRelatedSensorsIds() {
    FanTable table;
    for (const auto& [fanId, count] : GetFanIdsAndRelatedSensorsCount()) {
        std::vector<int> sensorIds;
        for (int index = 0; index < count; ++index) {
            // The condition tests whether there is an answer, not its value, so an id of 0 would
            // be kept.
            if (const Reading sensorId = GetFanRelatdSensorsById(fanId, index))
                sensorIds.push_back(static_cast<int>(*sensorId));
        }
        table.emplace_back(fanId, std::move(sensorIds));
    }
    return table;
}
