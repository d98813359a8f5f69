// A FUSE filesystem that serves a folder (a fake tree of the driver's files) as it is, except that
// the reads or the writes of chosen files wait, as those of a firmware or a driver that hangs,
// until the test releases them:
//
//     blocking-fs BACKING CONTROL MOUNTPOINT
//
// CONTROL, a file outside the served tree, lists what is held, one entry a line: "read PATH" or
// "write PATH", PATH relative to BACKING ("class/hwmon/hwmon3/temp2_input"). A held operation
// looks again every 20 ms and goes on, normally, once its entry is gone. A held write also holds
// what would empty the file first (a truncation, an open with O_TRUNC), so that a reader sees the
// old value meanwhile, as a driver's attribute that has not taken the new one.
//
// Every request reaches this process: nothing is cached in the kernel (direct I/O, no attribute
// or entry timeout), so a read with O_NONBLOCK waits too, as it does on a hung sysfs attribute.
// Requests are served on several threads, so a held one holds up nothing else. It announces on
// standard output "holding read PATH" when an operation starts to wait and "released read PATH"
// when it goes on, so that a test can tell that the program is really held.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

int backingFolder = -1;
std::string controlFile;

// The path relative to the backing folder, as the *at() functions take it.
const char* relative(const char* path) {
    while (*path == '/')
        ++path;
    return *path ? path : ".";
}

int result(int returned) {
    return returned < 0 ? -errno : 0;
}

bool isHeld(const std::string& operation, const char* path) {
    const std::string wanted = operation + " " + relative(path);
    std::ifstream control(controlFile);
    for (std::string line; std::getline(control, line);) {
        if (line == wanted)
            return true;
    }
    return false;
}

// One line on standard output, there as soon as it is said.
void announce(const char* what, const std::string& operation, const char* path) {
    std::printf("%s %s %s\n", what, operation.c_str(), relative(path));
    std::fflush(stdout);
}

// Waits while the operation is held; false if its caller gave up meanwhile (a signal, or the end
// of its process, which could not end otherwise: the kernel waits for an answer to a request
// that is already here).
bool waitWhileHeld(const std::string& operation, const char* path) {
    if (!isHeld(operation, path))
        return true;
    announce("holding", operation, path);
    while (isHeld(operation, path)) {
        if (fuse_interrupted()) {
            announce("interrupted", operation, path);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    announce("released", operation, path);
    return true;
}

void* init(fuse_conn_info*, fuse_config* config) {
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    return nullptr;
}

int getattr(const char* path, struct stat* status, fuse_file_info* file) {
    if (file)
        return result(::fstat(static_cast<int>(file->fh), status));
    return result(::fstatat(backingFolder, relative(path), status, AT_SYMLINK_NOFOLLOW));
}

int readlink(const char* path, char* target, size_t size) {
    const ssize_t length = ::readlinkat(backingFolder, relative(path), target, size - 1);
    if (length < 0)
        return -errno;
    target[length] = '\0';
    return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    const int fd = ::openat(backingFolder, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return -errno;
    }
    while (const dirent* entry = ::readdir(folder)) {
        struct stat status = {};
        status.st_ino = entry->d_ino;
        status.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &status, 0, fuse_fill_dir_flags{}) != 0)
            break;
    }
    ::closedir(folder);
    return 0;
}

int mknod(const char* path, mode_t mode, dev_t device) {
    return result(::mknodat(backingFolder, relative(path), mode, device));
}

int mkdir(const char* path, mode_t mode) {
    return result(::mkdirat(backingFolder, relative(path), mode));
}

int unlink(const char* path) {
    return result(::unlinkat(backingFolder, relative(path), 0));
}

int rmdir(const char* path) {
    return result(::unlinkat(backingFolder, relative(path), AT_REMOVEDIR));
}

int symlink(const char* target, const char* path) {
    return result(::symlinkat(target, backingFolder, relative(path)));
}

int rename(const char* from, const char* to, unsigned int flags) {
    return result(::renameat2(backingFolder, relative(from), backingFolder, relative(to), flags));
}

int chmod(const char* path, mode_t mode, fuse_file_info*) {
    return result(::fchmodat(backingFolder, relative(path), mode, 0));
}

int chown(const char* path, uid_t user, gid_t group, fuse_file_info*) {
    return result(::fchownat(backingFolder, relative(path), user, group, AT_SYMLINK_NOFOLLOW));
}

int utimens(const char* path, const timespec times[2], fuse_file_info*) {
    return result(::utimensat(backingFolder, relative(path), times, AT_SYMLINK_NOFOLLOW));
}

int truncate(const char* path, off_t size, fuse_file_info* file) {
    if (!waitWhileHeld("write", path))
        return -EINTR;
    if (file)
        return result(::ftruncate(static_cast<int>(file->fh), size));
    const int fd = ::openat(backingFolder, relative(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int truncated = result(::ftruncate(fd, size));
    ::close(fd);
    return truncated;
}

int openAs(const char* path, fuse_file_info* file, int flags, mode_t mode) {
    if ((flags & O_TRUNC) && !waitWhileHeld("write", path))
        return -EINTR;
    const int fd = ::openat(backingFolder, relative(path), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(fd);
    file->direct_io = 1;
    file->keep_cache = 0;
    return 0;
}

int open(const char* path, fuse_file_info* file) {
    return openAs(path, file, file->flags, 0);
}

int create(const char* path, mode_t mode, fuse_file_info* file) {
    return openAs(path, file, file->flags | O_CREAT, mode);
}

int read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    if (!waitWhileHeld("read", path))
        return -EINTR;
    const ssize_t length = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return length < 0 ? -errno : static_cast<int>(length);
}

int write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    if (!waitWhileHeld("write", path))
        return -EINTR;
    const ssize_t length = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
    return length < 0 ? -errno : static_cast<int>(length);
}

int statfs(const char*, struct statvfs* status) {
    return result(::fstatvfs(backingFolder, status));
}

int release(const char*, fuse_file_info* file) {
    ::close(static_cast<int>(file->fh));
    return 0;
}

fuse_operations operations() {
    fuse_operations served = {};
    served.init = init;
    served.getattr = getattr;
    served.readlink = readlink;
    served.readdir = readdir;
    served.mknod = mknod;
    served.mkdir = mkdir;
    served.unlink = unlink;
    served.rmdir = rmdir;
    served.symlink = symlink;
    served.rename = rename;
    served.chmod = chmod;
    served.chown = chown;
    served.utimens = utimens;
    served.truncate = truncate;
    served.open = open;
    served.create = create;
    served.read = read;
    served.write = write;
    served.statfs = statfs;
    served.release = release;
    return served;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BACKING CONTROL MOUNTPOINT\n", argv[0]);
        return 2;
    }
    backingFolder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backingFolder < 0) {
        std::perror(argv[1]);
        return 1;
    }
    // The daemon leaves the folder it was started in.
    controlFile = std::filesystem::absolute(argv[2]);
    // In the foreground, on many threads (more than the program could hold at once), with the
    // kernel checking the permissions of the backing files' modes.
    char* fuseArguments[] = {
        argv[0], const_cast<char*>("-f"), const_cast<char*>("-o"),
        const_cast<char*>("fsname=blocking-fs,default_permissions,max_threads=64"), argv[3]};
    const fuse_operations served = operations();
    return fuse_main(5, fuseArguments, &served, nullptr);
}
