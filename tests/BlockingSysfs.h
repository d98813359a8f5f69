#pragma once

#include "FakeSysfs.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <string>

// A fake tree of the driver's files (FakeSysfs) served through a FUSE filesystem of the tests'
// own (blocking-fs), whose chosen files' reads or writes hang until released, as those of a
// firmware or a driver that hangs. The tree is written in a backing folder and mounted at another
// folder, where the program is pointed; what it wrote, and what a test makes of the hardware, is
// read and written in the backing folder, which never hangs. Unmounted when it goes, with every
// held operation released first.
class BlockingSysfs {
public:
    explicit BlockingSysfs(FakeSysfs::Layout layout = {});
    ~BlockingSysfs();
    BlockingSysfs(const BlockingSysfs&) = delete;
    BlockingSysfs& operator=(const BlockingSysfs&) = delete;

    // Empty once mounted; otherwise why it could not be.
    const QString& failure() const { return _failure; }

    // The files as the program sees them, at the mount point.
    const FakeSysfs& served() const { return _served; }
    // The same files where they are kept: reading them here never hangs.
    const FakeSysfs& backing() const { return _backing; }

    // `file` is one of served()'s paths. Its reads, or its writes (with what would empty it
    // first), wait from now on until released.
    void holdReads(const std::filesystem::path& file);
    void holdWrites(const std::filesystem::path& file);
    void release(const std::filesystem::path& file);
    void releaseAll();

    // How many of the file's reads are waiting now, as the filesystem says. A waiting read ends
    // when released, or when its caller gives up (a signal, its process's end).
    int waitingReads(const std::filesystem::path& file);
    // How many of the file's reads (or writes) have been held so far.
    int heldReads(const std::filesystem::path& file);
    int heldWrites(const std::filesystem::path& file);

private:
    std::string entryOf(const std::filesystem::path& file) const;
    void writeHolds();
    void mount();
    bool isMounted() const;
    void unmount();
    void readAnnouncements();
    std::string keyOf(const std::string& operation, const std::filesystem::path& file) const;

    QTemporaryDir _folder;
    FakeSysfs _backing;
    FakeSysfs _served;
    // Each held file's entry ("class/hwmon/hwmon3/temp2_input") and what is held of it.
    std::multimap<std::string, std::string> _holds;
    // By operation and entry ("read class/hwmon/hwmon3/temp2_input").
    std::map<std::string, int> _waiting;
    std::map<std::string, int> _held;
    QProcess _filesystem;
    QString _failure;
};
