/*
 * Explains a refused write and names the step that would give control, without changing anything
 * itself. The checks run from the general to the particular: whether the group exists, whether
 * this process has it, whether the file lets it write, and whether the account is listed in it.
 * Their order matters, since each message takes the earlier answers for granted.
 */
#include "DriverAccess.h"

#include "Accounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The package's file as the build names it.
const std::string PACKAGE_FILE = "quorvent_" QUORVENT_VERSION "_*.deb";

// The groups this process has: those of the login it was started from.
bool sessionHasGroup(gid_t group) {
    // The effective group is tested by itself because getgroups need not include it.
    if (::getegid() == group)
        return true;
    // A size of 0 asks only for the number of groups, which sizes the buffer for the second call.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int listed = ::getgroups(static_cast<int>(groups.size()), groups.data());
    // A failed call returns -1, which leaves the list empty, so the process counts as lacking the
    // group.
    groups.resize(static_cast<std::size_t>(std::max(listed, 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool groupMayWrite(const std::filesystem::path& file, gid_t group) {
    struct stat status = {};
    // Needs both the owning group and its write bit; a file that can't be examined counts as not
    // writable.
    return ::stat(file.c_str(), &status) == 0 && status.st_gid == group &&
           (status.st_mode & S_IWGRP);
}

} // namespace

DriverAccess::DriverAccess(std::string group) : _group(std::move(group)) {}

std::string DriverAccess::advice(const std::filesystem::path& file, int error) const {
    const std::optional<Account> account = accountOf(::geteuid());
    // Without an account name, $USER stays in the printed command for the shell to fill in.
    const std::string user = account ? account->name : "$USER";
    const std::string refused =
        "Cannot write " + file.string() + ": " + std::strerror(error) + ". ";
    const std::optional<gid_t> group = groupNamed(_group);
    if (!group)
        return refused + "The quorvent package, whose udev rule lets the " + _group +
               " group write the alienware-wmi driver's files, is not installed. To get control: "
               "sudo apt install ./" +
               PACKAGE_FILE + " && sudo adduser " + user + " " + _group + ", then log in again.";
    // With the group already held, membership isn't the obstacle, so the file's own group and mode
    // decide between the two answers.
    if (sessionHasGroup(*group)) {
        if (groupMayWrite(file, *group))
            return refused + "The system refuses it although the " + _group +
                   " group may write it. To get control: run Quorvent as root.";
        return refused + "The package's udev rule has not yet given the driver's files to the " +
               _group +
               " group. To get control: sudo udevadm trigger --action=change "
               "--subsystem-match=hwmon --subsystem-match=platform-profile";
    }
    // The account is listed but the process lacks the group: a session's groups are set at login,
    // so only a new one picks it up.
    if (account && listedInGroup(*account, *group))
        return refused + user + " joined the " + _group +
               " group after this session began. To get control: log out and log in again.";
    return refused + user + " is not in the " + _group +
           " group, which may write the alienware-wmi driver's files. To get control: sudo "
           "adduser " +
           user + " " + _group + ", then log out and log in again.";
}
