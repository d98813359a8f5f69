#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// The group whose members may control the fans: the package makes it, and its udev rule gives
// it the driver's files.
inline const std::string CONTROL_GROUP = "quorvent";

// A user as the account database (the C library's name service) has it.
struct Account {
    std::string name;
    gid_t primaryGroup;
};

// Safe from any thread, unlike getpwuid() and getgrnam(), whose answers share static storage.
std::optional<Account> accountOf(uid_t uid);
std::optional<gid_t> groupNamed(const std::string& name);
// Whether the account database puts the user in the group, as its primary group or as a member:
// the groups of the user's next login, whatever a running process has.
bool listedInGroup(const Account& account, gid_t group);
