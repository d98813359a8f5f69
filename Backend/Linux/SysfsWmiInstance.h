#pragma once

#include "SysfsAttribute.h"
#include "WmiInstance.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The vendor's thermal interface as the kernel's alienware-wmi driver shows it: the requests of
// the vendor's three methods answered from the driver's hwmon files and its platform profile, so
// that everything above speaks the same protocol as on Windows. A request the files cannot answer
// gets the vendor's failure value; a control request the driver refuses answers 1.
class SysfsWmiInstance : public WmiInstance {
public:
    // `hwmon` is the driver's hwmon device, `platformProfile` its platform-profile class device.
    SysfsWmiInstance(std::filesystem::path hwmon, std::filesystem::path platformProfile);

    bool hasMethod(const std::string& name) const override;
    // Throws WmiError, after saying so on standard error, when a setting is refused for lack of
    // rights: the user has to be told what to do about it.
    std::vector<WmiValue> invoke(const std::string& method, std::uint32_t arg) override;
    // From the platform profile's choices.
    std::optional<bool> offersThermalMode(int modeCode) const override;
    // When the profile or a fan's boost cannot be opened for writing: which, and what to do.
    std::optional<std::string> controlDenied() const override;
    // Each request reads or writes its own files: one that hangs holds only those.
    bool partsAnswerApart() const override { return true; }
    // Every profile but custom clears both boosts (see clearBoosts()).
    bool keepsBoostsOutsideCustom() const override { return false; }
    // The sensor whose temperature the driver labels with the fan's unit (CPU or GPU), whatever
    // pwmN_auto_channels_temp pairs the fan with: a kernel may pair the CPU fan with the GPU's
    // channel alone, and the CPU's limit must still see the CPU.
    std::optional<int> unitSensorOf(int fanId) const override;
    // The platform profile's own name ("quiet"), the last one read for a profile without a code.
    std::optional<std::string> thermalModeName(int modeCode) const override;

private:
    std::int64_t information(int operation, int id) const;
    std::int64_t fanSensors(int operation, int fanId, int index) const;
    std::int64_t control(int operation, int id, int value) const;

    // The reading of PREFIX N "_" ITEM for the channel N of `id`; a negative one counts as none.
    std::optional<std::int64_t> channelReading(const std::map<int, int>& channels, int id,
                                               const std::string& prefix,
                                               const std::string& item = "input") const;
    std::optional<std::int64_t> temperature(int sensorId) const;
    std::optional<std::int64_t> rpm(int fanId) const;
    std::optional<std::int64_t> rpmPercent(int fanId) const;
    std::optional<std::int64_t> currentProfileCode() const;
    std::vector<int> sensorsOf(int fanId) const;
    std::int64_t applyProfile(int modeCode) const;
    void clearBoosts() const;
    std::int64_t setBoost(int fanId, int boost) const;
    std::int64_t written(const SysfsAttribute& attribute, const std::string& text) const;
    SysfsAttribute hwmonAttribute(const std::string& prefix, int channel,
                                  const std::string& item) const;

    std::filesystem::path _hwmon;
    std::filesystem::path _platformProfile;
    std::map<int, int> _temperatureChannels; // sensor id → N of tempN_*
    std::map<int, int> _fanChannels;         // fan id → N of fanN_*
    // The last profile read that has no code of its own, for its name.
    mutable std::mutex _unknownProfileLock;
    mutable std::string _unknownProfile;
};
