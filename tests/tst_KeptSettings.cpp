// The settings file, against whatever may stand in its place. The tests run as root; a folder
// that root could write all the same is tried as another user in a child process.
#include "AsAnotherUser.h"
#include "KeptSettings.h"
#include "StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The CPU key is one that runOnce() never writes, so finding it again in the new file shows that
// the old settings were carried over. The boost of 7 is what a start must read from this file.
const std::string GOOD = "[CPU]\ncontrol=curve\n\n[GPU]\nboost=7\n";

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Gives an empty string for a file that cannot be opened, so comparing with non-empty content also
// shows that the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Looks at the path itself and not at what a link points to. The zeroed structure stands for a
// missing path: its mode is then no regular file's and its inode is 0.
struct stat statusOf(const fs::path& path) {
    struct stat status = {};
    ::lstat(path.c_str(), &status);
    return status;
}

bool setImmutable(const fs::path& path, bool on) {
    // Neither flag changes anything for a regular file. O_NONBLOCK keeps the open from waiting on
    // a FIFO, and O_NOFOLLOW makes it fail on a symbolic link instead of marking the link's
    // target.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // The other flags read above are kept, because the set request replaces the whole word. After
    // a failed read the result is unused, since `done` is already false.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Opens a FIFO's other end once `bound` has passed, so that a reader blocked on it comes back
// and the test fails instead of hanging.
class FifoUnblocker {
public:
    FifoUnblocker(fs::path fifo, std::chrono::seconds bound)
        : _thread([this, fifo, bound] {
              const auto end = std::chrono::steady_clock::now() + bound;
              // Sleeping in short steps lets finish() return within about 50 ms, however long the
              // bound is.
              while (!_done && std::chrono::steady_clock::now() < end)
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              while (!_done) {
                  // Opening a FIFO for writing without blocking fails while no reader has it open,
                  // so a valid descriptor proves that somebody was reading. Opening it releases a
                  // reader blocked in open(), and closing it gives that reader end of file. The
                  // loop goes on because the same reader may open the FIFO again.
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      _neededToUnblock = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~FifoUnblocker() { finish(); }
    // Whether a reader had to be unblocked.
    bool finish() {
        // The flag has to be set before the join, or the thread would loop on. A second call, as
        // from the destructor after an explicit finish(), finds nothing to join and gives the same
        // answer.
        _done = true;
        if (_thread.joinable())
            _thread.join();
        return _neededToUnblock;
    }

private:
    std::atomic<bool> _done = false;
    std::atomic<bool> _neededToUnblock = false;
    // Declared last so that both flags are initialised before the thread starts and reads them.
    std::thread _thread;
};

// A start that reads GPU/boost and keeps a new one twice; what it read, then what it said.
std::string runOnce(const fs::path& path) {
    // In place before KeptSettings is made, so that what its constructor prints is captured too.
    const StdoutCapture log;
    std::string read;
    // Copied out of the block below, which destroys the KeptSettings before the log is read.
    // Anything printed on destruction is therefore compared as well.
    QStringList troubles;
    {
        KeptSettings kept(QString::fromStdString(path.string()));
        QSettings* settings = kept.settings();
        read = settings->value("GPU/boost", "none").toString().toStdString();
        // Two different values make each sync() have something to write. A trouble met both times
        // must still be told once, and a file that can be kept must end with 100, not 99.
        for (const int boost : {99, 100}) {
            settings->setValue("GPU/boost", boost);
            settings->sync();
        }
        troubles = kept.troubles();
    }
    const QString said = troubles.join('\n');
    // Each trouble is said once, on a line of its own.
    if (!said.isEmpty() && QString::fromStdString(log.text()) != said + '\n')
        return "log: " + log.text();
    // A good file gives "read 7" and an empty second line. With several troubles, each would
    // follow on its own line.
    return "read " + read + "\n" + said.toStdString();
}

} // namespace

class TestKeptSettings : public QObject {
    Q_OBJECT

private slots:
    void whatStandsInTheFilesPlace_data();
    void whatStandsInTheFilesPlace();
    void aFileReplacedDuringTheRunIsNamedAndLeftAlone();
};

void TestKeptSettings::whatStandsInTheFilesPlace_data() {
    QTest::addColumn<QString>("planted");
    // What is said, %1 standing for the file's path and %2 for its folder's.
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("read");
    // Whether the new settings reach the file.
    QTest::addColumn<bool>("keeps");

    // Ends in a space because each row appends its reason to it.
    const QString notKept = "Settings cannot be kept: %1 ";
    const QString notRead = "Settings cannot be read: %1 is not a settings file; it is moved to "
                            "%1.bad and the defaults are used";
    QTest::newRow("a good file") << "good"
                                 << ""
                                 << "7" << true;
    QTest::newRow("no file yet") << "none"
                                 << ""
                                 << "none" << true;
    QTest::newRow("no folder yet") << "no folder"
                                   << ""
                                   << "none" << true;
    // From here to the open folder the value read is "none", although most of these files hold a
    // boost of 7: a file that is refused for writing is not read either.
    QTest::newRow("a symbolic link to a file of the user's")
        << "symlink" << notKept + "is a symbolic link"
        << "none" << false;
    QTest::newRow("a FIFO") << "fifo" << notKept + "is not a regular file"
                            << "none" << false;
    QTest::newRow("a folder") << "folder" << notKept + "is a folder"
                              << "none" << false;
    QTest::newRow("a file over 64 kB") << "large" << notKept + "is larger than 64 kB"
                                       << "none" << false;
    QTest::newRow("another user's file") << "nobody's" << notKept + "belongs to another user"
                                         << "none" << false;
    // The two reasons differ by system error: changing an immutable file gives EPERM, while a
    // folder without write permission gives EACCES.
    QTest::newRow("an immutable file")
        << "immutable" << notKept + "cannot be written: Operation not permitted"
        << "none" << false;
    QTest::newRow("a read-only folder")
        << "read-only folder" << notKept + "cannot be written: Permission denied"
        << "none" << false;
    QTest::newRow("a folder that others may write")
        << "open folder"
        << "Settings cannot be kept: %2 may be written by other users"
        << "none" << false;
    QTest::newRow("a broken INI file") << "broken" << notRead << "none" << true;
    QTest::newRow("binary garbage") << "binary" << notRead << "none" << true;
}

void TestKeptSettings::whatStandsInTheFilesPlace() {
    QFETCH(QString, planted);
    QFETCH(QString, said);
    QFETCH(QString, read);
    QFETCH(bool, keeps);
    const QTemporaryDir home;
    const fs::path folder = fs::path(home.path().toStdString()) / "Quorvent";
    const fs::path path = folder / "quorvent.conf";
    const fs::path elsewhere = fs::path(home.path().toStdString()) / "private";
    // In the row without a folder, the start itself has to make it, since the file is expected
    // there afterwards.
    if (planted != "no folder")
        QVERIFY(::mkdir(folder.c_str(), 0700) == 0);
    std::string content = GOOD;
    // These rows need the good file before its owner, flags or folder are changed below.
    if (planted == "good" || planted == "nobody's" || planted == "immutable" ||
        planted == "read-only folder" || planted == "open folder")
        writeFile(path, content);
    if (planted == "symlink") {
        writeFile(elsewhere, content);
        fs::create_symlink(elsewhere, path);
    } else if (planted == "fifo") {
        QVERIFY(::mkfifo(path.c_str(), 0600) == 0);
    } else if (planted == "folder") {
        fs::create_directory(path);
    } else if (planted == "large") {
        // This is valid INI with a boost of 7, so size is the one reason to refuse it: 1 << 20 is
        // 1,048,576 characters, sixteen times 64 kB.
        content = "[GPU]\nboost=7\ncurve=" + std::string(1 << 20, '7') + "\n";
        writeFile(path, content);
    } else if (planted == "nobody's") {
        QVERIFY(::chown(path.c_str(), NOBODY, NOBODY) == 0);
    } else if (planted == "immutable" && !setImmutable(path, true)) {
        QSKIP("this file system, or this process, cannot make a file immutable");
    } else if (planted == "open folder") {
        // Set with chmod() because the process's umask could take the write bits away from a mode
        // given to mkdir().
        QVERIFY(::chmod(folder.c_str(), 0777) == 0);
    } else if (planted == "broken") {
        content = "[GPU\nboost=7\n";
        writeFile(path, content);
    } else if (planted == "binary") {
        // The literal is split after \x7f because the E that follows is a hexadecimal digit and
        // would be read as part of the escape. The explicit length below keeps the embedded zero
        // bytes and leaves out the terminator.
        const char garbage[] = "\x7f"
                               "ELF\x02\x01\x01\0\0\0boost=7\n\xff\xfe";
        content.assign(garbage, sizeof garbage - 1);
        writeFile(path, content);
    }
    const struct stat before = statusOf(path);
    // Holds on to the file there was, so that its inode cannot be taken for the new file's.
    const fs::path original = fs::path(home.path().toStdString()) / "original";
    // Applies to the good, broken and binary rows. Where there was no file, the zeroed mode fails
    // the test and no link is made.
    if (keeps && S_ISREG(before.st_mode))
        fs::create_hard_link(path, original);

    std::optional<FifoUnblocker> unblocker;
    if (planted == "fifo")
        unblocker.emplace(path, std::chrono::seconds(10));
    std::string outcome;
    if (planted == "read-only folder") {
        // Root may write a folder whatever its mode.
        for (const fs::path& mine : {fs::path(home.path().toStdString()), folder, path})
            QVERIFY(::chown(mine.c_str(), NOBODY, NOBODY) == 0);
        // The folder's new owner may list and enter it but not write it. The temporary folder
        // above changed hands too, as another user could not pass through it otherwise.
        QVERIFY(::chmod(folder.c_str(), 0500) == 0);
        outcome = asUser(NOBODY, NOBODY, [&path] { return runOnce(path); });
    } else {
        outcome = runOnce(path);
    }
    if (unblocker)
        QVERIFY2(!unblocker->finish(), "the start waited on the FIFO");
    // Lifted before the comparisons, since a failed one returns at once and the temporary folder
    // could not then be removed.
    if (planted == "immutable")
        setImmutable(path, false);

    const QString expected = "read " + read + "\n" +
                             QString(said)
                                 .replace("%1", QString::fromStdString(path.string()))
                                 .replace("%2", QString::fromStdString(folder.string()));
    QCOMPARE(QString::fromStdString(outcome), expected);
    const struct stat after = statusOf(path);
    if (!keeps) {
        // Whatever stood there is left as it was, and a link's target too.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        // Reading is limited to regular files: opening the FIFO here would block the test itself.
        if (S_ISREG(before.st_mode))
            QCOMPARE(readFile(path), content);
        if (planted == "symlink")
            QCOMPARE(readFile(elsewhere), content);
        return;
    }
    // A whole new file, put in place by its name.
    QVERIFY(S_ISREG(after.st_mode));
    QVERIFY(after.st_ino != before.st_ino);
    // The hard link still leads to the old inode, so unchanged content there shows that the old
    // file was not written in place.
    if (fs::exists(original))
        QCOMPARE(readFile(original), content);
    QCOMPARE(after.st_uid, ::getuid());
    const QSettings kept(QString::fromStdString(path.string()), QSettings::IniFormat);
    QCOMPARE(kept.value("GPU/boost").toString(), "100");
    // Carried over from the good file. For broken and binary files it is empty, as they are
    // replaced from the defaults.
    QCOMPARE(kept.value("CPU/control").toString(), planted == "good" ? "curve" : "");
    if (planted == "broken" || planted == "binary")
        QCOMPARE(readFile(path.string() + ".bad"), content);
    // Nothing is left beside it.
    QCOMPARE(QDir(QString::fromStdString(folder.string())).entryList(QDir::Files).size(),
             planted == "broken" || planted == "binary" ? 2 : 1);
}

// Something put in the file's place while the program runs is named when the settings are next
// kept, and left alone.
void TestKeptSettings::aFileReplacedDuringTheRunIsNamedAndLeftAlone() {
    const QTemporaryDir home;
    const fs::path elsewhere = fs::path(home.path().toStdString()) / "private";
    const fs::path path = fs::path(home.path().toStdString()) / "quorvent.conf";
    writeFile(path, GOOD);
    writeFile(elsewhere, "secret\n");
    const StdoutCapture log;
    KeptSettings kept(QString::fromStdString(path.string()));
    QVERIFY(kept.troubles().isEmpty());

    // The swap comes after the constructor has accepted a regular file, so only a check made at
    // the time of writing can notice the link.
    fs::remove(path);
    fs::create_symlink(elsewhere, path);
    kept.settings()->setValue("GPU/boost", 99);
    kept.settings()->sync();

    const QString said =
        "Settings cannot be kept: " + QString::fromStdString(path.string()) + " is a symbolic link";
    QCOMPARE(kept.troubles(), QStringList{said});
    QCOMPARE(QString::fromStdString(log.text()), said + '\n');
    QVERIFY(fs::is_symlink(path));
    // A write that followed the link would have replaced this content.
    QCOMPARE(readFile(elsewhere), "secret\n");
}

QTEST_GUILESS_MAIN(TestKeptSettings)
#include "tst_KeptSettings.moc"
