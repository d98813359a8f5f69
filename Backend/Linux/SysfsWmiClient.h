#pragma once

#include "WmiClient.h"

#include <filesystem>
#include <string>
#include <vector>

// What a person is told the program reaches the laptop through on Linux.
inline const std::string LINUX_DRIVER = "alienware-wmi driver";

// The vendor class as the kernel's alienware-wmi driver (Linux 6.15 and later) shows it in sysfs
// under `sysfsRoot`: its hwmon device and its platform profile.
class SysfsWmiClient : public WmiClient {
public:
    explicit SysfsWmiClient(std::filesystem::path sysfsRoot = "/sys");

    // Throws WmiError, naming what is missing, when the driver's files are not there.
    std::unique_ptr<WmiClass> getClass(const std::string& wmiNamespace,
                                       const std::string& className) override;
    // The driver's devices and the files that name what they offer, with their text.
    std::vector<std::string> report() const;

private:
    std::filesystem::path _sysfsRoot;
};
