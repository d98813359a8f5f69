#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// One attribute file of a kernel driver in sysfs. Each read and write goes to the driver, which
// may ask the firmware, and fails with the driver's errno.
class SysfsAttribute {
public:
    explicit SysfsAttribute(std::filesystem::path path) : _path(std::move(path)) {}

    const std::filesystem::path& path() const { return _path; }
    // The file's text without its line end, or nothing when it cannot be read.
    std::optional<std::string> read() const;
    // The file's text as a decimal integer, or nothing when it cannot be read or is no number.
    std::optional<std::int64_t> readInteger() const;
    // Replaces the file's text by `text`: 0 on success, otherwise the errno of the failure.
    int write(std::string_view text) const;
    // 0 when this process may write the file, otherwise the errno of opening it for writing;
    // nothing is written.
    int writeAccess() const;

private:
    std::filesystem::path _path;
};
