#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// Runs `work` in a child process as the user `uid` (in group `gid`, with no other groups) and
// returns the text it returned, or a text that starts with "child:" when the child could not
// become that user or did not finish. The tests run as root; only root can do this.
std::string asUser(uid_t uid, gid_t gid, const std::function<std::string()>& work);

constexpr uid_t NOBODY = 65534;
