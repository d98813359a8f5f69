#pragma once

#include <filesystem>
#include <string>

// The files of the kernel's alienware-wmi driver on a G15 5515, written under `root` as sysfs
// shows them, beside another hwmon device and another platform profile. The CPU fan turns at
// 2100 of 5000 RPM, the GPU fan at 2400 of 5500; the CPU is at 45 °C, the GPU at 52 °C; the
// profile is "performance" and both boosts are 0.
class FakeSysfs {
public:
    // How the driver labels the fans: "CPU Fan" and "GPU Fan" from Linux 6.17; before, by how many
    // sensors a fan follows: "Processor Fan" and "Video Fan" with one, "Shared Fan" with more,
    // "Independent Fan" with none.
    enum class FanLabels { Linux6_17, OneSensor, Shared, Independent };

    struct Layout {
        FanLabels fanLabels = FanLabels::Linux6_17;
        // pwmN_auto_channels_temp of the CPU fan and the GPU fan (bit 0 for temp1, the CPU's);
        // none where negative.
        int cpuFanFollows = -1;
        int gpuFanFollows = -1;
        // The firmware may list the GPU fan first.
        bool gpuFanFirst = false;
        bool customOffered = true;
        // A kernel whose driver shows the temperatures but no fan.
        bool fans = true;
        bool hwmonDevice = true;
        bool platformProfile = true;
    };

    explicit FakeSysfs(std::filesystem::path root, Layout layout);
    explicit FakeSysfs(std::filesystem::path root) : FakeSysfs(std::move(root), Layout()) {}

    // The same files under another root, where something serves them (a mount of this tree);
    // nothing is written.
    FakeSysfs seenAt(std::filesystem::path root) const;

    const std::filesystem::path& root() const { return _root; }
    std::filesystem::path hwmon() const { return _root / "class/hwmon/hwmon3"; }
    std::filesystem::path profile() const {
        return _root / "class/platform-profile/platform-profile-1/profile";
    }
    std::filesystem::path cpuFan(const std::string& item) const;
    std::filesystem::path gpuFan(const std::string& item) const;
    std::filesystem::path cpuTemp() const { return hwmon() / "temp1_input"; }
    std::filesystem::path gpuTemp() const { return hwmon() / "temp2_input"; }

    // Lets every user read the files and walk the folders, root among them, as in sysfs; root
    // alone may write.
    void openToEveryone() const;

    static std::string read(const std::filesystem::path& file);
    static void write(const std::filesystem::path& file, const std::string& text);

private:
    std::filesystem::path _root;
    Layout _layout;
};
