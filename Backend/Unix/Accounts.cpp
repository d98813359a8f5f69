/*
 * Looks up users and groups through the reentrant C library calls, each with a buffer of its own
 * that grows until the answer fits. An Account from accountOf() supplies the name and primary
 * group that listedInGroup() needs.
 */
#include "Accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

std::optional<Account> accountOf(uid_t uid) {
    std::vector<char> buffer(1024);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    int error;
    while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // An unknown user is no error: the call returns 0 and leaves `found` null.
    if (error != 0 || !found)
        return std::nullopt;
    // The name points into `buffer`, so it is copied before that goes.
    return Account{entry.pw_name, entry.pw_gid};
}

std::optional<gid_t> groupNamed(const std::string& name) {
    std::vector<char> buffer(1024);
    struct group entry = {};
    struct group* found = nullptr;
    int error;
    while ((error = ::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found)) ==
           ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found)
        return std::nullopt;
    return entry.gr_gid;
}

bool listedInGroup(const Account& account, gid_t group) {
    int count = 16;
    std::vector<gid_t> groups;
    do {
        // When 16 entries are too few, the call fails and sets `count` to the number needed for
        // the next round.
        groups.resize(static_cast<std::size_t>(count));
    } while (::getgrouplist(account.name.c_str(), account.primaryGroup, groups.data(), &count) < 0);
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}
