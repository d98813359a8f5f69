/*
 * Runs a filesystem program that mirrors a backing folder at a mount point, and steers it over two
 * one-way channels: the holds file says which operations are to hang, and the program's standard
 * output says which ones began or stopped waiting. A change to the holds rewrites that file, and a
 * count first takes in the new output. The list has to exist before the program starts, and has to
 * be emptied before the unmount, as a hung operation keeps the mount in use.
 */
#include "BlockingSysfs.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

namespace {

constexpr int MOUNT_PATIENCE_MS = 10000;

// Creates the folder while naming it, so that it can serve in an initialiser list: a mount point
// has to exist before anything is mounted on it.
QString folderIn(const QTemporaryDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    std::filesystem::create_directories(path.toStdString());
    return path;
}

// Runs a tool to its end, within a bound; true if it ended with status 0.
bool succeeds(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    // Also false when the tool could not be started. The second wait lets a killed tool end before
    // its QProcess goes.
    if (!process.waitForFinished(MOUNT_PATIENCE_MS)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// The members are built in the header's order, which matters here: the temporary folder, the tree
// written in it, then the same layout under the mount folder, still empty.
BlockingSysfs::BlockingSysfs(FakeSysfs::Layout layout)
    : _backing(folderIn(_folder, "backing").toStdString(), layout),
      _served(_backing.seenAt(folderIn(_folder, "mount").toStdString())) {
    writeHolds();
    mount();
}

BlockingSysfs::~BlockingSysfs() {
    releaseAll();
    unmount();
}

void BlockingSysfs::holdReads(const std::filesystem::path& file) {
    // A read hold and a write hold can stand side by side for one file, as the map allows equal
    // keys; release() erases by key and so drops both.
    _holds.emplace(entryOf(file), "read");
    writeHolds();
}

void BlockingSysfs::holdWrites(const std::filesystem::path& file) {
    _holds.emplace(entryOf(file), "write");
    writeHolds();
}

void BlockingSysfs::release(const std::filesystem::path& file) {
    _holds.erase(entryOf(file));
    writeHolds();
}

void BlockingSysfs::releaseAll() {
    _holds.clear();
    writeHolds();
}

int BlockingSysfs::waitingReads(const std::filesystem::path& file) {
    readAnnouncements();
    return _waiting[keyOf("read", file)];
}

int BlockingSysfs::heldReads(const std::filesystem::path& file) {
    readAnnouncements();
    return _held[keyOf("read", file)];
}

int BlockingSysfs::heldWrites(const std::filesystem::path& file) {
    readAnnouncements();
    return _held[keyOf("write", file)];
}

// Compares the paths as text and touches no file, so a held file cannot block it. With the root
// /tmp/x/mount, /tmp/x/mount/class/a gives "class/a"; a path from backing() would give
// "../backing/class/a", which names no served entry.
std::string BlockingSysfs::entryOf(const std::filesystem::path& file) const {
    return file.lexically_relative(_served.root()).string();
}

// The filesystem reads the list at any time: it is replaced whole, never seen half written.
void BlockingSysfs::writeHolds() {
    const QString holds = _folder.filePath("holds");
    QFile next(holds + ".next");
    if (!next.open(QIODevice::WriteOnly))
        qFatal("Cannot write %s", qPrintable(next.fileName()));
    for (const auto& [entry, operation] : _holds)
        next.write(QByteArray::fromStdString(operation + " " + entry + "\n"));
    // Closed before the rename, so that no text is still in the buffer when the new list takes the
    // name.
    next.close();
    std::filesystem::rename(next.fileName().toStdString(), holds.toStdString());
}

void BlockingSysfs::mount() {
    const QString mountPoint = QString::fromStdString(_served.root().string());
    _filesystem.start(BLOCKING_FS, {QString::fromStdString(_backing.root().string()),
                                    _folder.filePath("holds"), mountPoint});
    QDeadlineTimer deadline(MOUNT_PATIENCE_MS);
    while (!isMounted()) {
        // The wait is also the 50 ms pause between two looks at the mount point. The state is
        // checked first because waitForFinished() returns false for a process that is not running,
        // such as one that failed to start.
        if (_filesystem.state() == QProcess::NotRunning || _filesystem.waitForFinished(50)) {
            _failure = QString("blocking-fs could not mount %1 (%2): %3")
                           .arg(mountPoint, _filesystem.errorString(),
                                QString(_filesystem.readAllStandardError()).trimmed());
            return;
        }
        if (deadline.hasExpired()) {
            _failure = QString("blocking-fs did not mount %1 within %2 s: %3")
                           .arg(mountPoint)
                           .arg(MOUNT_PATIENCE_MS / 1000)
                           .arg(QString(_filesystem.readAllStandardError()).trimmed());
            return;
        }
    }
}

bool BlockingSysfs::isMounted() const {
    struct stat mountPoint = {};
    struct stat above = {};
    // A mounted filesystem has a device number of its own; until then the mount point shares that
    // of the folder above it. A failed stat counts as not mounted.
    return ::stat(_served.root().c_str(), &mountPoint) == 0 &&
           ::stat(_folder.path().toLocal8Bit().constData(), &above) == 0 &&
           mountPoint.st_dev != above.st_dev;
}

// Once nothing is held, the program's last files close as its process goes: the unmount is
// tried again until then, and the mount is detached lazily as a last resort.
void BlockingSysfs::unmount() {
    const QString mountPoint = QString::fromStdString(_served.root().string());
    QDeadlineTimer deadline(MOUNT_PATIENCE_MS);
    while (isMounted() && !succeeds("fusermount3", {"-u", mountPoint}) && !deadline.hasExpired())
        QThread::msleep(100);
    if (isMounted() && !succeeds("umount", {"-l", mountPoint}))
        qWarning("Could not unmount %s", qPrintable(mountPoint));
    if (_filesystem.state() != QProcess::NotRunning &&
        !_filesystem.waitForFinished(MOUNT_PATIENCE_MS)) {
        _filesystem.kill();
        _filesystem.waitForFinished();
    }
}

// Reads what the filesystem announced since last asked: "holding read PATH" when a read starts
// to wait, "released read PATH" when it goes on, "interrupted read PATH" when its caller gives up.
void BlockingSysfs::readAnnouncements() {
    // Takes in what has already arrived without waiting for more, so the counts need no running
    // event loop. A line that is still incomplete stays buffered for the next call.
    _filesystem.waitForReadyRead(0);
    while (_filesystem.canReadLine()) {
        const QStringList words = QString(_filesystem.readLine()).trimmed().split(' ');
        if (words.size() != 3)
            continue;
        const std::string key = (words[1] + " " + words[2]).toStdString();
        const bool holding = words[0] == "holding";
        // After two reads start and one is released, waiting has gone 1, 2, 1 while held stays at
        // 2.
        _waiting[key] += holding ? 1 : -1;
        _held[key] += holding ? 1 : 0;
    }
}

// Has to match the key that readAnnouncements() builds from a line's second and third words, or
// the counts would be looked up under a name never filled.
std::string BlockingSysfs::keyOf(const std::string& operation,
                                 const std::filesystem::path& file) const {
    return operation + " " + entryOf(file);
}
