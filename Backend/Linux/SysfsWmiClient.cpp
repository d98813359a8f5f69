/*
 * Finds the driver's two sysfs devices by the text of their name files. getClass needs both and
 * passes their paths to the class object, while report describes what is there. Both search
 * through deviceNamed, but a missing device makes getClass throw and only adds a line to the
 * report. Nothing is cached, so each call searches again.
 */
#include "SysfsWmiClient.h"

#include "SysfsAttribute.h"
#include "SysfsWmiClass.h"
#include "WmiError.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const std::string DRIVER_NEEDED =
    "Quorvent needs Linux 6.15 or later with the alienware-wmi driver loaded.";

// One of the driver's two devices: where its class lists it, what it is, the name it gives.
struct DriverDevice {
    // Relative to the sysfs root: a leading slash would make the path join discard the root.
    const char* deviceClass;
    const char* kind;
    const char* name;
};
// The two names differ in one character, alienware_wmi here and alienware-wmi below, and are
// compared whole, so they can't be shared.
const DriverDevice HWMON{"class/hwmon", "hwmon device", "alienware_wmi"};
const DriverDevice PLATFORM_PROFILE{"class/platform-profile", "platform profile", "alienware-wmi"};

// The device of `deviceClass` whose "name" file reads `name`.
std::optional<std::filesystem::path> deviceNamed(const std::filesystem::path& deviceClass,
                                                 const std::string& name) {
    // With an error code, a directory that can't be opened gives an empty loop instead of an
    // exception, and so ends as no device found.
    std::error_code error;
    // Matched by name because the kernel numbers hwmon directories in order of registration, which
    // can change between boots. An unreadable name file gives no text and so never matches.
    for (const auto& device : std::filesystem::directory_iterator(deviceClass, error))
        if (SysfsAttribute(device.path() / "name").read() == name)
            return device.path();
    return std::nullopt;
}

std::filesystem::path requireDevice(const std::filesystem::path& sysfsRoot,
                                    const DriverDevice& wanted) {
    const std::filesystem::path deviceClass = sysfsRoot / wanted.deviceClass;
    if (std::optional<std::filesystem::path> device = deviceNamed(deviceClass, wanted.name))
        return *device;
    throw WmiError(std::string("No ") + wanted.kind + " named " + wanted.name + " in " +
                   deviceClass.string() + ". " + DRIVER_NEEDED);
}

// "  FILE: TEXT" for each file of `device` that `shown` picks, in name order.
void reportFiles(const std::filesystem::path& device, auto shown, std::vector<std::string>& lines) {
    // Collected before reading because directory iteration has no fixed order. Sorting is by text,
    // so fan10_label would come before fan2_label.
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(device, error))
        if (shown(entry.path().filename().string()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        lines.push_back("  " + file.filename().string() + ": " +
                        SysfsAttribute(file).read().value_or("(unreadable)"));
}

void reportDevice(const std::filesystem::path& sysfsRoot, const DriverDevice& wanted, auto shown,
                  std::vector<std::string>& lines) {
    const std::filesystem::path deviceClass = sysfsRoot / wanted.deviceClass;
    const std::optional<std::filesystem::path> device = deviceNamed(deviceClass, wanted.name);
    // Reported as a line rather than thrown, so the other device still gets its part of the
    // report.
    if (!device) {
        lines.push_back(std::string(wanted.kind) + ": none named " + wanted.name + " in " +
                        deviceClass.string());
        return;
    }
    lines.push_back(std::string(wanted.kind) + ": " + device->string());
    reportFiles(*device, shown, lines);
}

} // namespace

SysfsWmiClient::SysfsWmiClient(std::filesystem::path sysfsRoot)
    : _sysfsRoot(std::move(sysfsRoot)) {}

std::unique_ptr<WmiClass> SysfsWmiClient::getClass(const std::string& wmiNamespace,
                                                   const std::string& className) {
    // Both names must match exactly what AWCCThermal.cpp asks for; a change there needs the same
    // change here.
    if (wmiNamespace != "root\\WMI" || className != "AWCCWmiMethodFunction")
        throw WmiError("The alienware-wmi driver offers no class " + className + " in " +
                       wmiNamespace);
    // The hwmon device is looked for first, so when both are missing the error names that one.
    std::filesystem::path hwmon = requireDevice(_sysfsRoot, HWMON);
    std::filesystem::path platformProfile = requireDevice(_sysfsRoot, PLATFORM_PROFILE);
    return std::make_unique<SysfsWmiClass>(std::move(hwmon), std::move(platformProfile));
}

// Lists the hwmon device with its label files, then the platform profile with its choices and
// current profile. It reads only and works with neither device present, giving two lines then.
std::vector<std::string> SysfsWmiClient::report() const {
    std::vector<std::string> lines;
    reportDevice(
        _sysfsRoot, HWMON, [](const std::string& file) { return file.ends_with("_label"); }, lines);
    reportDevice(
        _sysfsRoot, PLATFORM_PROFILE,
        [](const std::string& file) { return file == "choices" || file == "profile"; }, lines);
    return lines;
}
