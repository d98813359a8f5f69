#include "SettingsFile.h"

#include "FileDescriptor.h"

#include "Accounts.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void unusable(const fs::path& path, const std::string& why) {
    throw SettingsFile::Unusable(path.string() + " " + why);
}

std::string because(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// A new file beside the settings file, removed again unless it has taken the settings file's
// place. Made afresh (O_EXCL), so never anything that was there before.
class TemporaryFile {
public:
    TemporaryFile(int folder, const fs::path& path) : _folder(folder) {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && _fd < 0; ++attempt) {
            _name = path.filename().string() + ".new-" + std::to_string(random() % 1000000000);
            _fd = ::openat(folder, _name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            if (_fd < 0 && errno != EEXIST)
                break;
        }
        if (_fd < 0)
            unusable(path, because("cannot be written", errno));
    }
    ~TemporaryFile() {
        ::close(_fd);
        if (!_name.empty())
            ::unlinkat(_folder, _name.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return _fd; }
    const std::string& name() const { return _name; }
    // It now stands in the settings file's place: nothing is left to remove.
    void renamed() { _name.clear(); }

private:
    int _folder;
    int _fd = -1;
    std::string _name;
};

// What stands in the file's place when it is not a settings file of this user's.
std::optional<std::string> wrongFile(const struct stat& status) {
    if (S_ISDIR(status.st_mode))
        return "is a folder";
    if (S_ISLNK(status.st_mode))
        return "is a symbolic link";
    if (!S_ISREG(status.st_mode))
        return "is not a regular file";
    if (status.st_uid != ::getuid())
        return "belongs to another user";
    if (status.st_size > static_cast<off_t>(SettingsFile::MAX_SIZE))
        return "is larger than 64 kB";
    return std::nullopt;
}

// The user's private group, as Debian and Ubuntu make for each user (USERGROUPS_ENAB), whose
// umask then lets the group write new folders: the user's alone all the same.
bool isUsersPrivateGroup(gid_t group) {
    const std::optional<Account> account = accountOf(::getuid());
    return account && account->primaryGroup == group && groupNamed(account->name) == group;
}

std::optional<std::string> wrongFolder(const struct stat& status) {
    if (!S_ISDIR(status.st_mode))
        return "is not a folder";
    if (status.st_uid != ::getuid())
        return "belongs to another user";
    if ((status.st_mode & S_IWOTH) ||
        ((status.st_mode & S_IWGRP) && !isUsersPrivateGroup(status.st_gid)))
        return "may be written by other users";
    return std::nullopt;
}

// Makes the folder and any missing folder above it, for this user alone.
void makeFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno != ENOENT || folder == folder.parent_path())
        return;
    makeFolder(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

void writeAll(int fd, const std::string& content, const fs::path& path) {
    for (std::size_t written = 0; written < content.size();) {
        const ssize_t count = ::write(fd, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            unusable(path, because("cannot be written", errno));
        written += static_cast<std::size_t>(count);
    }
}

bool isImmutableOrAppendOnly(int fd) {
#ifdef FS_IOC_GETFLAGS
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
#else
    (void)fd;
    return false;
#endif
}

} // namespace

SettingsFile::SettingsFile(fs::path path) : _path(std::move(path)) {}

fs::path SettingsFile::asidePath() const {
    return _path.string() + ".bad";
}

int SettingsFile::openFolder(bool make) const {
    const fs::path folder = _path.parent_path();
    if (make)
        makeFolder(folder);
    // The folder itself may be a link (a configuration kept elsewhere); what it leads to is
    // checked, and used through this descriptor alone.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && !make)
        return -1;
    if (fd < 0)
        unusable(folder, errno == ENOTDIR ? "is not a folder" : because("cannot be opened", errno));
    FileDescriptor opened(fd);
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        unusable(folder, because("cannot be opened", errno));
    if (const auto why = wrongFolder(status))
        unusable(folder, *why);
    return opened.release();
}

std::string SettingsFile::read() const {
    const FileDescriptor folder(openFolder(false));
    if (folder.get() < 0)
        return {};
    struct stat status = {};
    if (::fstatat(folder.get(), name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return {};
        unusable(_path, because("cannot be read", errno));
    }
    if (const auto why = wrongFile(status))
        unusable(_path, *why);
    const FileDescriptor file(::openat(folder.get(), name().c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
        unusable(_path, because("cannot be read", errno));
    // Whatever took the file's place since it was looked at is judged again.
    if (const auto why = wrongFile(status))
        unusable(_path, *why);
    std::string content(MAX_SIZE + 1, '\0');
    std::size_t length = 0;
    while (length < content.size()) {
        const ssize_t count = ::read(file.get(), content.data() + length, content.size() - length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            unusable(_path, because("cannot be read", errno));
        if (count == 0)
            break;
        length += static_cast<std::size_t>(count);
    }
    if (length > MAX_SIZE)
        unusable(_path, "is larger than 64 kB");
    content.resize(length);
    return content;
}

void SettingsFile::checkWritable() const {
    const FileDescriptor folder(openFolder(false));
    if (folder.get() < 0)
        return;
    // A read-only folder or file system shows here, also to a process that would be let through
    // by its rights alone.
    { const TemporaryFile probe(folder.get(), _path); }
    const FileDescriptor file(::openat(folder.get(), name().c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // Not even root may replace an immutable file, nor an append-only one.
    if (file.get() >= 0 && isImmutableOrAppendOnly(file.get()))
        unusable(_path, because("cannot be written", EPERM));
}

void SettingsFile::write(const std::string& content) const {
    if (content.size() > MAX_SIZE)
        unusable(_path, "would be larger than 64 kB");
    const FileDescriptor folder(openFolder(true));
    mode_t mode = 0600;
    struct stat status = {};
    if (::fstatat(folder.get(), name().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const auto why = wrongFile(status))
            unusable(_path, *why);
        // Its readers stay as they were; no other user may write it.
        mode = (status.st_mode & 0644) | 0600;
    } else if (errno != ENOENT) {
        unusable(_path, because("cannot be written", errno));
    }
    TemporaryFile temporary(folder.get(), _path);
    writeAll(temporary.fd(), content, _path);
    if (::fchmod(temporary.fd(), mode) != 0 || ::fsync(temporary.fd()) != 0 ||
        ::renameat(folder.get(), temporary.name().c_str(), folder.get(), name().c_str()) != 0)
        unusable(_path, because("cannot be written", errno));
    temporary.renamed();
    // The new name lasts through a power cut too.
    ::fsync(folder.get());
}

void SettingsFile::moveAside() const {
    const FileDescriptor folder(openFolder(false));
    const std::string aside = asidePath().filename().string();
    if (::renameat(folder.get(), name().c_str(), folder.get(), aside.c_str()) != 0)
        unusable(_path, because("cannot be moved to " + asidePath().string(), errno));
}
