/*
 * Writes a small tree of text files in the shape of sysfs and works out the paths within it. The
 * constructor writes the files once, as the layout asks; the path methods then use the same root
 * and layout, so both have to agree on names and channel numbers. Tests change or inspect single
 * files afterwards through write() and read().
 */
#include "FakeSysfs.h"

#include <fstream>
#include <iterator>
#include <map>

namespace {

using Files = std::map<std::string, std::string>;

// Ends each text with a newline, as sysfs attributes do; read() takes it off again.
void writeDevice(const std::filesystem::path& device, const Files& files) {
    std::filesystem::create_directories(device);
    for (const auto& [name, text] : files)
        FakeSysfs::write(device / name, text + "\n");
}

// fan(1, "CPU Fan", 2100, 5000, 1) gives fan1_label, fan1_input and so on, with
// pwm1_auto_channels_temp at "1". A negative `follows` leaves that last file out, while 0 still
// writes it.
Files fan(int channel, const std::string& label, int rpm, int max, int follows) {
    const std::string prefix = "fan" + std::to_string(channel) + "_";
    Files files = {{prefix + "label", label},
                   {prefix + "input", std::to_string(rpm)},
                   {prefix + "min", "0"},
                   {prefix + "max", std::to_string(max)},
                   {prefix + "boost", "0"}};
    if (follows >= 0)
        files.emplace("pwm" + std::to_string(channel) + "_auto_channels_temp",
                      std::to_string(follows));
    return files;
}

// Shared and Independent give both fans the same label, so there the label does not tell the CPU
// fan from the GPU fan.
std::string fanLabel(FakeSysfs::FanLabels labels, bool cpu) {
    switch (labels) {
    case FakeSysfs::FanLabels::OneSensor:
        return cpu ? "Processor Fan" : "Video Fan";
    case FakeSysfs::FanLabels::Shared:
        return "Shared Fan";
    case FakeSysfs::FanLabels::Independent:
        return "Independent Fan";
    default:
        return cpu ? "CPU Fan" : "GPU Fan";
    }
}

} // namespace

FakeSysfs::FakeSysfs(std::filesystem::path root, Layout layout)
    : _root(std::move(root)), _layout(layout) {
    // Present in every layout and numbered below the driver's hwmon3: a program that took the
    // first device without checking its name would read this one.
    writeDevice(_root / "class/hwmon/hwmon0", {{"name", "acpitz"}, {"temp1_input", "38000"}});
    if (layout.hwmonDevice) {
        // Temperatures are in thousandths of a degree, so 45000 is 45 °C.
        Files files = {{"name", "alienware_wmi"},
                       {"temp1_label", "CPU"},
                       {"temp1_input", "45000"},
                       {"temp2_label", "GPU"},
                       {"temp2_input", "52000"}};
        if (layout.fans) {
            // Only the channels swap, not the values: with gpuFanFirst the CPU fan's 2100 RPM go
            // to fan2_input, where cpuFan() looks for them.
            files.merge(fan(layout.gpuFanFirst ? 2 : 1, fanLabel(layout.fanLabels, true), 2100,
                            5000, layout.cpuFanFollows));
            files.merge(fan(layout.gpuFanFirst ? 1 : 2, fanLabel(layout.fanLabels, false), 2400,
                            5500, layout.gpuFanFollows));
        }
        writeDevice(hwmon(), files);
    }
    // Written even without platformProfile, so the class folder then exists but holds only another
    // driver's profile.
    writeDevice(_root / "class/platform-profile/platform-profile-0",
                {{"name", "amd-pmf"},
                 {"choices", "low-power balanced performance"},
                 {"profile", "balanced"}});
    if (layout.platformProfile) {
        const std::string choices = "quiet balanced balanced-performance performance";
        writeDevice(profile().parent_path(),
                    {{"name", "alienware-wmi"},
                     {"choices", layout.customOffered ? choices + " custom" : choices},
                     {"profile", "performance"}});
    }
}

FakeSysfs FakeSysfs::seenAt(std::filesystem::path root) const {
    // A copy, because the constructor would write the tree again. It keeps the layout, on which
    // cpuFan() and gpuFan() depend.
    FakeSysfs seen = *this;
    seen._root = std::move(root);
    return seen;
}

std::filesystem::path FakeSysfs::cpuFan(const std::string& item) const {
    return hwmon() / ((_layout.gpuFanFirst ? "fan2_" : "fan1_") + item);
}

std::filesystem::path FakeSysfs::gpuFan(const std::string& item) const {
    return hwmon() / ((_layout.gpuFanFirst ? "fan1_" : "fan2_") + item);
}

void FakeSysfs::openToEveryone() const {
    constexpr auto readAndWalk =
        std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
        std::filesystem::perms::others_read | std::filesystem::perms::others_exec;
    // The root is opened by itself because the iterator below does not return the folder it starts
    // from. Files keep the permissions they were created with.
    std::filesystem::permissions(_root, readAndWalk, std::filesystem::perm_options::add);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(_root)) {
        if (entry.is_directory())
            std::filesystem::permissions(entry.path(), readAndWalk,
                                         std::filesystem::perm_options::add);
    }
}

std::string FakeSysfs::read(const std::filesystem::path& file) {
    // A file that cannot be opened gives empty text, just as an empty file does.
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void FakeSysfs::write(const std::filesystem::path& file, const std::string& text) {
    // Replaces the old content and adds no newline. The unnamed stream closes at the end of the
    // statement, so the text is handed over before the method returns.
    std::ofstream(file) << text;
}
