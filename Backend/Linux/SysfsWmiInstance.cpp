#include "SysfsWmiInstance.h"

#include "DriverAccess.h"
#include "WmiError.h"

#include <cerrno>
#include <charconv>
#include <iostream>
#include <set>
#include <sstream>
#include <utility>

namespace {

// The vendor's answer to a request it cannot serve.
constexpr std::int64_t FAILURE = 0xFFFFFFFF;
constexpr std::int64_t DONE = 0;
constexpr std::int64_t REFUSED = 1;

constexpr int CPU_FAN = 0x32;
constexpr int GPU_FAN = 0x33;
constexpr int CPU_SENSOR = 1;
constexpr int GPU_SENSOR = 6;

// The driver's labels: sensors by the vendor's sensor id, fans by the vendor's fan id where the
// label names the fan (Linux 6.15 and 6.16 name a fan with one sensor "Processor Fan" or "Video
// Fan", and others "Shared Fan" or "Independent Fan").
const std::map<std::string, int> SENSOR_LABELS = {{"CPU", CPU_SENSOR}, {"GPU", GPU_SENSOR}};
const std::map<std::string, int> FAN_LABELS = {
    {"CPU Fan", CPU_FAN}, {"Processor Fan", CPU_FAN}, {"GPU Fan", GPU_FAN}, {"Video Fan", GPU_FAN}};
// Fans whose label does not name them, in the driver's channel order, which is the firmware's.
constexpr int FANS_IN_FIRMWARE_ORDER[] = {CPU_FAN, GPU_FAN};
// The sensor of each fan's own unit: the first of its sensors, and its only one where the driver
// names none.
const std::map<int, int> FAN_SENSORS = {{CPU_FAN, CPU_SENSOR}, {GPU_FAN, GPU_SENSOR}};

const std::map<int, std::string> PROFILES = {
    {0x00, "custom"}, {0x97, "balanced"}, {0xAB, "performance"}};
// The firmware's codes of the other profiles that another program may choose; any profile not
// known here answers a code that is none of the program's modes.
const std::map<std::string, int> OTHER_PROFILE_CODES = {
    {"quiet", 0x96}, {"balanced-performance", 0x98}, {"cool", 0xA2}, {"low-power", 0xA5}};
constexpr std::int64_t UNKNOWN_PROFILE = 0xFF;

// The N of a file named PREFIX N SUFFIX, if `name` is one.
std::optional<int> channelOf(const std::string& name, const std::string& prefix,
                             const std::string& suffix) {
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return std::nullopt;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size() - suffix.size();
    int channel = 0;
    const auto [stop, error] = std::from_chars(first, last, channel);
    if (error != std::errc() || stop != last)
        return std::nullopt;
    return channel;
}

// Channel numbers by the vendor id their label names, for the files PREFIX N "_label".
std::map<int, int> channelsByLabel(const std::filesystem::path& hwmon, const std::string& prefix,
                                   const std::map<std::string, int>& labels) {
    std::map<int, int> channels;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(hwmon, error)) {
        const std::optional<int> channel = channelOf(entry.path().filename(), prefix, "_label");
        if (!channel)
            continue;
        const std::optional<std::string> label = SysfsAttribute(entry.path()).read();
        if (const auto known = label ? labels.find(*label) : labels.end(); known != labels.end())
            channels.emplace(known->second, *channel);
    }
    return channels;
}

// The N of every file PREFIX N "_input", in order.
std::set<int> inputChannels(const std::filesystem::path& hwmon, const std::string& prefix) {
    std::set<int> channels;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(hwmon, error)) {
        if (const auto channel = channelOf(entry.path().filename(), prefix, "_input"))
            channels.insert(*channel);
    }
    return channels;
}

// Fan channels by fan id: by label where the label names the fan, otherwise in channel order.
std::map<int, int> fanChannels(const std::filesystem::path& hwmon) {
    std::map<int, int> fans = channelsByLabel(hwmon, "fan", FAN_LABELS);
    std::set<int> unnamed = inputChannels(hwmon, "fan");
    for (const auto& [fanId, channel] : fans)
        unnamed.erase(channel);
    for (const int fanId : FANS_IN_FIRMWARE_ORDER) {
        if (!fans.contains(fanId) && !unnamed.empty())
            fans.emplace(fanId, unnamed.extract(unnamed.begin()).value());
    }
    return fans;
}

bool offers(const std::string& choices, const std::string& profile) {
    std::istringstream words(choices);
    for (std::string word; words >> word;)
        if (word == profile)
            return true;
    return false;
}

[[noreturn]] void refusedForLackOfRights(const std::filesystem::path& path, int error) {
    const std::string advice = DriverAccess().advice(path, error);
    std::cerr << advice << std::endl;
    throw WmiError(advice);
}

} // namespace

SysfsWmiInstance::SysfsWmiInstance(std::filesystem::path hwmon,
                                   std::filesystem::path platformProfile)
    : _hwmon(std::move(hwmon)), _platformProfile(std::move(platformProfile)),
      _temperatureChannels(channelsByLabel(_hwmon, "temp", SENSOR_LABELS)),
      _fanChannels(fanChannels(_hwmon)) {}

bool SysfsWmiInstance::hasMethod(const std::string& name) const {
    return name == "Thermal_Information" || name == "GetFanSensors" || name == "Thermal_Control";
}

std::vector<WmiValue> SysfsWmiInstance::invoke(const std::string& method, std::uint32_t arg) {
    const int operation = arg & 0xFF;
    const int operand1 = (arg >> 8) & 0xFF;
    const int operand2 = (arg >> 16) & 0xFF;
    if (method == "Thermal_Information")
        return {information(operation, operand1)};
    if (method == "GetFanSensors")
        return {fanSensors(operation, operand1, operand2)};
    if (method == "Thermal_Control")
        return {control(operation, operand1, operand2)};
    throw WmiError("The alienware-wmi driver offers no method " + method);
}

std::int64_t SysfsWmiInstance::information(int operation, int id) const {
    std::optional<std::int64_t> answer;
    switch (operation) {
    case 4:
        answer = temperature(id);
        break;
    case 5:
        answer = rpm(id);
        break;
    case 6:
        answer = rpmPercent(id);
        break;
    case 0x0B:
        answer = currentProfileCode();
        break;
    case 0x0C:
        answer = channelReading(_fanChannels, id, "fan", "boost");
        break;
    }
    return answer.value_or(FAILURE);
}

std::int64_t SysfsWmiInstance::fanSensors(int operation, int fanId, int index) const {
    const std::vector<int> sensors = sensorsOf(fanId);
    if (operation == 1)
        return static_cast<std::int64_t>(sensors.size());
    if (operation == 2 && index >= 0 && static_cast<std::size_t>(index) < sensors.size())
        return sensors[static_cast<std::size_t>(index)];
    return FAILURE;
}

std::int64_t SysfsWmiInstance::control(int operation, int id, int value) const {
    if (operation == 1)
        return applyProfile(id);
    if (operation == 2)
        return setBoost(id, value);
    return FAILURE;
}

std::optional<std::int64_t> SysfsWmiInstance::channelReading(const std::map<int, int>& channels,
                                                             int id, const std::string& prefix,
                                                             const std::string& item) const {
    const auto channel = channels.find(id);
    if (channel == channels.end())
        return std::nullopt;
    const std::optional<std::int64_t> value =
        hwmonAttribute(prefix, channel->second, item).readInteger();
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> SysfsWmiInstance::temperature(int sensorId) const {
    const std::optional<std::int64_t> millidegrees =
        channelReading(_temperatureChannels, sensorId, "temp");
    return millidegrees ? std::optional(*millidegrees / 1000) : std::nullopt;
}

std::optional<std::int64_t> SysfsWmiInstance::rpm(int fanId) const {
    return channelReading(_fanChannels, fanId, "fan");
}

std::optional<std::int64_t> SysfsWmiInstance::rpmPercent(int fanId) const {
    const std::optional<std::int64_t> speed = rpm(fanId);
    if (!speed)
        return std::nullopt;
    const std::optional<std::int64_t> top =
        hwmonAttribute("fan", _fanChannels.at(fanId), "max").readInteger();
    if (!top || *top <= 0)
        return std::nullopt;
    return *speed * 100 / *top;
}

// The sensors whose temperature channels pwmN_auto_channels_temp names (bit 0 is temp1), the
// fan's own unit first; where the driver names none of them, or has no such file, the own unit
// alone: a fan without a sensor would not be found at all, and the other fan would take its place.
std::vector<int> SysfsWmiInstance::sensorsOf(int fanId) const {
    const auto channel = _fanChannels.find(fanId);
    const std::optional<int> own = unitSensorOf(fanId);
    if (channel == _fanChannels.end() || !own)
        return {};
    const std::int64_t followed =
        hwmonAttribute("pwm", channel->second, "auto_channels_temp").readInteger().value_or(0);
    std::vector<int> sensors;
    for (const auto& [sensorId, tempChannel] : _temperatureChannels) {
        const bool named =
            tempChannel >= 1 && tempChannel <= 63 && (followed >> (tempChannel - 1) & 1) != 0;
        if (named)
            sensors.insert(sensorId == own ? sensors.begin() : sensors.end(), sensorId);
    }
    if (sensors.empty())
        sensors.push_back(*own);
    return sensors;
}

std::optional<int> SysfsWmiInstance::unitSensorOf(int fanId) const {
    const auto own = FAN_SENSORS.find(fanId);
    return own != FAN_SENSORS.end() ? std::optional(own->second) : std::nullopt;
}

std::optional<std::int64_t> SysfsWmiInstance::currentProfileCode() const {
    const std::optional<std::string> profile = SysfsAttribute(_platformProfile / "profile").read();
    if (!profile)
        return std::nullopt;
    for (const auto& [code, name] : PROFILES) {
        if (name == *profile)
            return code;
    }
    const auto other = OTHER_PROFILE_CODES.find(*profile);
    if (other != OTHER_PROFILE_CODES.end())
        return other->second;
    const std::lock_guard locked(_unknownProfileLock);
    _unknownProfile = *profile;
    return UNKNOWN_PROFILE;
}

std::optional<std::string> SysfsWmiInstance::thermalModeName(int modeCode) const {
    if (const auto own = PROFILES.find(modeCode); own != PROFILES.end())
        return own->second;
    for (const auto& [name, code] : OTHER_PROFILE_CODES) {
        if (code == modeCode)
            return name;
    }
    const std::lock_guard locked(_unknownProfileLock);
    if (modeCode == UNKNOWN_PROFILE && !_unknownProfile.empty())
        return _unknownProfile;
    return std::nullopt;
}

std::optional<bool> SysfsWmiInstance::offersThermalMode(int modeCode) const {
    const auto profile = PROFILES.find(modeCode);
    if (profile == PROFILES.end())
        return false;
    const std::optional<std::string> choices = SysfsAttribute(_platformProfile / "choices").read();
    if (!choices)
        return std::nullopt;
    return offers(*choices, profile->second);
}

std::optional<std::string> SysfsWmiInstance::controlDenied() const {
    std::vector<SysfsAttribute> settings{SysfsAttribute(_platformProfile / "profile")};
    for (const auto& [fanId, channel] : _fanChannels)
        settings.push_back(hwmonAttribute("fan", channel, "boost"));
    for (const SysfsAttribute& setting : settings) {
        const int error = setting.writeAccess();
        if (error == EACCES || error == EPERM)
            return DriverAccess().advice(setting.path(), error);
    }
    return std::nullopt;
}

std::int64_t SysfsWmiInstance::applyProfile(int modeCode) const {
    // The driver refuses a profile it does not offer; asking first keeps that refusal the same
    // wherever the files come from.
    if (!offersThermalMode(modeCode).value_or(false))
        return REFUSED;
    const std::string& profile = PROFILES.at(modeCode);
    const std::int64_t answer = written(SysfsAttribute(_platformProfile / "profile"), profile);
    if (answer == DONE && profile != "custom")
        clearBoosts();
    return answer;
}

// The driver keeps each boost and gives every non-zero one back after a sleep, whatever the
// profile; 0 is what it sets itself while the machine sleeps. A boost that cannot be cleared is
// no reason to refuse a profile that has been taken.
void SysfsWmiInstance::clearBoosts() const {
    for (const auto& [fanId, channel] : _fanChannels)
        hwmonAttribute("fan", channel, "boost").write("0");
}

std::int64_t SysfsWmiInstance::setBoost(int fanId, int boost) const {
    const auto channel = _fanChannels.find(fanId);
    if (channel == _fanChannels.end())
        return REFUSED;
    return written(hwmonAttribute("fan", channel->second, "boost"), std::to_string(boost));
}

std::int64_t SysfsWmiInstance::written(const SysfsAttribute& attribute,
                                       const std::string& text) const {
    const int error = attribute.write(text);
    if (error == EACCES || error == EPERM)
        refusedForLackOfRights(attribute.path(), error);
    return error == 0 ? DONE : REFUSED;
}

SysfsAttribute SysfsWmiInstance::hwmonAttribute(const std::string& prefix, int channel,
                                                const std::string& item) const {
    return SysfsAttribute(_hwmon / (prefix + std::to_string(channel) + "_" + item));
}
