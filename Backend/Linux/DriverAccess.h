#pragma once

#include "Accounts.h"

#include <filesystem>
#include <string>

// Who may write the alienware-wmi driver's files, and what would let this user do so. The files
// are root's; the package's udev rule lets its group write them, and a user who joins that group
// has the right from the next login on.
class DriverAccess {
public:
    explicit DriverAccess(std::string group = CONTROL_GROUP);

    // Why this process may not write `file` (refused with `error`), and the one command or step
    // that would let it: installing the package, joining its group, logging in again, or applying
    // the package's rule to the files.
    std::string advice(const std::filesystem::path& file, int error) const;

private:
    std::string _group;
};
