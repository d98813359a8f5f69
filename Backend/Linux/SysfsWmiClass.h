#pragma once

#include "WmiClass.h"

#include <filesystem>

// The vendor class behind the alienware-wmi driver's files: its one instance is the laptop.
class SysfsWmiClass : public WmiClass {
public:
    SysfsWmiClass(std::filesystem::path hwmon, std::filesystem::path platformProfile)
        : _hwmon(std::move(hwmon)), _platformProfile(std::move(platformProfile)) {}

    std::unique_ptr<WmiInstance> firstInstance() override;

private:
    std::filesystem::path _hwmon;
    std::filesystem::path _platformProfile;
};
