#include "InstanceLock.h"

#include "Accounts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {

std::string kindOf(const struct stat& status) {
    if (S_ISREG(status.st_mode))
        return "a regular file";
    if (S_ISDIR(status.st_mode))
        return "a folder";
    if (S_ISLNK(status.st_mode))
        return "a symbolic link";
    if (S_ISFIFO(status.st_mode))
        return "a FIFO";
    if (S_ISSOCK(status.st_mode))
        return "a socket";
    return "a device";
}

// "PATH is a folder owned by uid N with mode 777", for a person to act on.
std::string described(const std::filesystem::path& path, const struct stat& status) {
    std::ostringstream text;
    text << path.string() << " is " << kindOf(status) << " owned by uid " << status.st_uid
         << " with mode " << std::oct << (status.st_mode & 07777);
    return text.str();
}

std::optional<gid_t> controlGroup() {
    return groupNamed(CONTROL_GROUP);
}

bool inControlGroup(uid_t uid) {
    const std::optional<Account> account = accountOf(uid);
    const std::optional<gid_t> group = controlGroup();
    return account && group && listedInGroup(*account, *group);
}

// Root, this user, or another who may control the fans.
bool ownedByTrustedUser(const struct stat& status) {
    return status.st_uid == 0 || status.st_uid == ::getuid() || inControlGroup(status.st_uid);
}

// A folder that root alone may write, or root and the package's group.
bool isProtectedFolder(const struct stat& status) {
    if (!S_ISDIR(status.st_mode) || status.st_uid != 0 || (status.st_mode & S_IWOTH))
        return false;
    return !(status.st_mode & S_IWGRP) || status.st_gid == 0 || status.st_gid == controlGroup();
}

// A folder that this user alone may use.
bool isPrivateFolder(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && !(status.st_mode & 077);
}

std::optional<struct stat> statusOf(const std::filesystem::path& path) {
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return status;
}

std::optional<std::filesystem::path> protectedMachineFolder(const std::filesystem::path& folder) {
    if (!statusOf(folder) && ::geteuid() == 0)
        ::mkdir(folder.c_str(), 0755);
    const std::optional<struct stat> status = statusOf(folder);
    return status && isProtectedFolder(*status) ? std::optional(folder) : std::nullopt;
}

// The runtime folder that logind makes for this uid, or else one in /tmp: found from the uid
// alone.
std::filesystem::path uidFolder() {
    const std::string uid = std::to_string(::getuid());
    const std::filesystem::path runtime = "/run/user/" + uid;
    if (const std::optional<struct stat> status = statusOf(runtime);
        status && isPrivateFolder(*status))
        return runtime;
    const std::filesystem::path folder = "/tmp/quorvent-" + uid;
    ::mkdir(folder.c_str(), 0700);
    const std::optional<struct stat> status = statusOf(folder);
    if (!status)
        throw InstanceLock::Untrusted("Cannot make " + folder.string() + ": " +
                                      std::strerror(errno));
    if (!isPrivateFolder(*status))
        throw InstanceLock::Untrusted(described(folder, *status) +
                                      ", not a private folder of this user's own; Quorvent keeps "
                                      "its lock there and will not use it until it is removed");
    return folder;
}

// The session's runtime folder, where it is this user's private one. The simulated laptop is one
// session's, and a window that only watches changes nothing, so their lock may follow the
// environment: the test suite gives each of its runs a folder of its own this way, so that runs
// side by side do not find each other's instances.
std::filesystem::path sessionFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::optional<struct stat> status = statusOf(runtime);
        if (status && isPrivateFolder(*status))
            return runtime;
    }
    return uidFolder();
}

// Writes "PID UID" into the lock, for a later start to name its holder; the next holder of the
// machine's lock may be another user of the group.
void leaveWord(int fd, const struct stat& status) {
    if (status.st_uid == ::getuid())
        ::fchmod(fd, 0664);
    const std::string word = std::to_string(::getpid()) + ' ' + std::to_string(::getuid()) + '\n';
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, word.data(), word.size(), 0) != static_cast<ssize_t>(word.size()))
        std::cerr << "Quorvent: cannot name this process in its lock: " << std::strerror(errno)
                  << std::endl;
}

} // namespace

std::filesystem::path instanceLockPlace(bool sharedByAllUsers,
                                        const std::filesystem::path& machineFolder) {
    if (!sharedByAllUsers)
        return sessionFolder();
    if (const auto folder = protectedMachineFolder(machineFolder))
        return *folder;
    // Hardware that every session of the user shares: two starts that differ only in their
    // environment must still find each other.
    const std::filesystem::path folder = uidFolder();
    std::cerr << "Quorvent: " << machineFolder.string()
              << " is missing or other users may write it, so no other user's Quorvent can be "
                 "seen; one per user is kept instead, in "
              << folder.string()
              << ". Install the quorvent package, which makes that folder, or run Quorvent as "
                 "root."
              << std::endl;
    return folder;
}

std::filesystem::path instanceLockPlace(bool sharedByAllUsers) {
    return instanceLockPlace(sharedByAllUsers, "/run/quorvent");
}

InstanceLock::InstanceLock(std::filesystem::path place, std::string name)
    : _place(std::move(place)), _name(std::move(name)) {}

InstanceLock::~InstanceLock() {
    if (_handle >= 0)
        ::close(static_cast<int>(_handle));
}

bool InstanceLock::tryTake() {
    const std::filesystem::path path = _place / (_name + ".lock");
    constexpr int FLAGS = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | FLAGS, 0664);
    // Another user's lock in the machine's folder: it can still be locked through reading.
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_RDONLY | FLAGS, 0664);
    if (fd < 0) {
        const int error = errno;
        const std::optional<struct stat> status = statusOf(path);
        throw Untrusted(status ? described(path, *status) + ", not the lock that Quorvent makes"
                               : "Cannot open the lock " + path.string() + ": " +
                                     std::strerror(error));
    }
    _handle = fd;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !ownedByTrustedUser(status))
        throw Untrusted(described(path, status) + ", not the lock that Quorvent makes");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        throw Untrusted("Cannot lock " + path.string() + ": " + std::strerror(errno));
    }
    leaveWord(fd, status);
    return true;
}

InstanceLock::Holder InstanceLock::holder() const {
    Holder holder;
    char text[64] = {};
    if (_handle < 0 || ::pread(static_cast<int>(_handle), text, sizeof text - 1, 0) <= 0)
        return holder;
    std::istringstream word(text);
    std::uint32_t uid = 0;
    word >> holder.pid;
    if (word >> uid)
        holder.uid = uid;
    return holder;
}

std::string InstanceLock::serverName() const {
    return (_place / (_name + ".socket")).string();
}
