// One controller per laptop, against whatever another local user may plant where the lock and the
// socket lie. The tests run as root; the lock is tried as an ordinary user in a child process.
#include "AsAnotherUser.h"
#include "InstanceLock.h"
#include "SingleInstance.h"
#include "StdoutCapture.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A user who is neither root, nor the tests' user, nor in the quorvent group.
constexpr uid_t DAEMON = 1;

// The folder in /tmp that serves nobody's instances when neither a machine folder nor a session
// folder is used. Tests plant things here, and cleanup() removes them.
const fs::path NOBODYS_FOLDER = "/tmp/quorvent-" + std::to_string(NOBODY);

// Uses lchown so that a symbolic link changes owner itself, while its target keeps its own. The
// uid serves as the group id too.
void own(const fs::path& path, uid_t uid) {
    QVERIFY(::lchown(path.c_str(), uid, uid) == 0);
}

// The temporary stream closes at the end of the statement, so the text is in the file before
// another process reads it.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A folder that nobody may use, as its lock folder.
struct Place {
    Place() {
        own(path(), NOBODY);
        ::chmod(path().c_str(), 0700);
    }
    fs::path path() const { return folder.path().toStdString(); }
    fs::path lock() const { return path() / "quorvent.lock"; }
    QTemporaryDir folder;
};

// What nobody's instance makes of the lock in `place`.
std::string nobodyTakes(const fs::path& place) {
    // The outcome comes back from the other user's process as text: "taken", "held", or the
    // message of the refusal.
    return asUser(NOBODY, NOBODY, [&place] {
        try {
            InstanceLock lock(place, "quorvent");
            return std::string(lock.tryTake() ? "taken" : "held");
        } catch (const InstanceLock::Untrusted& failure) {
            return std::string(failure.what());
        }
    });
}

std::string nobodysPlace(bool sharedByAllUsers, const fs::path& machineFolder) {
    return asUser(NOBODY, NOBODY, [&] {
        ::unsetenv("XDG_RUNTIME_DIR");
        try {
            return instanceLockPlace(sharedByAllUsers, machineFolder).string();
        } catch (const InstanceLock::Untrusted& failure) {
            // The prefix tells a refusal apart from a path.
            return std::string("untrusted: ") + failure.what();
        }
    });
}

// Leaves a socket file whose server has gone, as a killed instance does.
void leaveDeadSocket(const fs::path& path) {
    // bind() creates the file and close() does not remove it, so later connections to the path are
    // refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    ::close(fd);
}

// Calls the instance as a later start does, by connecting and hanging up; `words` makes it a
// caller who talks. The kernel completes the connection while the instance has yet to accept it,
// so this works from the instance's own thread. The instance notices the call once events are
// processed.
bool callUp(const fs::path& place, const QByteArray& words = {}) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString((place / "quorvent.socket").string()));
    if (!socket.waitForConnected(5000))
        return false;
    if (!words.isEmpty()) {
        socket.write(words);
        // write() may only buffer; flushing passes the words on before the socket is destroyed at
        // the end of this function.
        socket.flush();
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void somethingPlantedInPlaceOfTheLockIsNeverBelieved_data();
    void somethingPlantedInPlaceOfTheLockIsNeverBelieved();
    void aDeadHoldersLockIsTakenOver();
    void aLiveHolderOfAnotherUserIsNamed();
    void theMachinesLockLiesInTheProtectedFolder();
    void withoutAProtectedFolderEachUserKeepsTheirOwn_data();
    void withoutAProtectedFolderEachUserKeepsTheirOwn();
    void theSharedHardwaresFallbackFollowsTheUidAlone_data();
    void theSharedHardwaresFallbackFollowsTheUidAlone();
    void aPlantedUserFolderIsRefused_data();
    void aPlantedUserFolderIsRefused();
    void aFloodOfCallUpsShowsTheWindowAtMostOnceASecond();
    void aCallerWhoTalksIsDropped();
    void aDeadInstancesSocketIsReplaced();
    void somethingElseInPlaceOfTheSocketIsNamedAndLeftAlone();
};

void TestSingleInstance::initTestCase() {
    // A skip here skips the whole test class.
    if (::geteuid() != 0)
        QSKIP("needs root, to plant files as other users and to become one");
}

void TestSingleInstance::cleanup() {
    // Runs after each test and each data row, so nothing planted carries over. A missing folder is
    // no error, and a planted symbolic link is removed without touching its target.
    fs::remove_all(NOBODYS_FOLDER);
}

void TestSingleInstance::somethingPlantedInPlaceOfTheLockIsNeverBelieved_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("described");
    QTest::newRow("another user's file") << "file"
                                         << "is a regular file owned by uid 1";
    QTest::newRow("a folder") << "folder"
                              << "is a folder owned by uid 1";
    QTest::newRow("a symbolic link") << "symlink"
                                     << "is a symbolic link owned by uid 1";
    QTest::newRow("a FIFO") << "fifo"
                            << "is a FIFO owned by uid 1";
}

void TestSingleInstance::somethingPlantedInPlaceOfTheLockIsNeverBelieved() {
    QFETCH(QString, planted);
    QFETCH(QString, described);
    Place place;
    const fs::path lock = place.lock();
    // The planted file looks like a real lock, with a process id and a uid, and process 1 is
    // running. Its owner must be what gives it away. The symbolic link leads nowhere.
    if (planted == "file")
        writeFile(lock, "1 1\n");
    else if (planted == "folder")
        fs::create_directory(lock);
    else if (planted == "symlink")
        fs::create_symlink(place.path() / "elsewhere", lock);
    else
        QVERIFY(::mkfifo(lock.c_str(), 0666) == 0);
    own(lock, DAEMON);

    const std::string said = nobodyTakes(place.path());

    const QString text = QString::fromStdString(said);
    // The mode's digits are left out of the comparison, because the umask and the kind of file
    // decide them.
    QVERIFY2(
        text.startsWith(QString::fromStdString(lock.string()) + " " + described + " with mode "),
        qPrintable(text));
    QVERIFY2(text.endsWith(", not the lock that Quorvent makes"), qPrintable(text));
}

void TestSingleInstance::aDeadHoldersLockIsTakenOver() {
    Place place;
    // A lock's text is the holder's process id and uid. Process 999999 stands for a holder that
    // has died, and the file already belongs to nobody, so ownership is no obstacle.
    writeFile(place.lock(), "999999 65534\n");
    own(place.lock(), NOBODY);

    QCOMPARE(nobodyTakes(place.path()), "taken");
    // The file outlives the lock object, so the new holder's word can be read after its process
    // has finished. Should nothing be readable, pid stays 0 and the check below fails.
    std::ifstream word(place.lock());
    std::int64_t pid = 0;
    std::uint32_t uid = 0;
    word >> pid >> uid;
    QVERIFY(pid != 999999 && pid > 0);
    QCOMPARE(uid, NOBODY);
}

void TestSingleInstance::aLiveHolderOfAnotherUserIsNamed() {
    QTemporaryDir folder;
    const fs::path place = folder.path().toStdString();
    ::chmod(place.c_str(), 0755);
    // Held by the test process itself until the end of the test, so its holder is alive while
    // nobody tries. The folder's mode 0755 lets nobody look inside.
    SingleInstance root("quorvent", place);
    QVERIFY(root.claim());

    const std::string said = asUser(NOBODY, NOBODY, [&place] {
        SingleInstance nobody("quorvent", place);
        // Nobody must fail to claim, and must also recognise the holder as another user. Either
        // slip returns a text that cannot match the expected message.
        if (nobody.claim() || !nobody.runsForAnotherUser())
            return std::string("claimed, or taken for this user's");
        return nobody.runningInstance().toStdString();
    });

    QCOMPARE(QString::fromStdString(said),
             QString("Quorvent is already running for root (process %1); it controls the fans "
                     "for the whole machine")
                 .arg(::getpid()));
}

void TestSingleInstance::theMachinesLockLiesInTheProtectedFolder() {
    QTemporaryDir folder;
    const fs::path machineFolder = fs::path(folder.path().toStdString()) / "run";

    // The folder does not exist yet: the call has to create it as well as name it.
    QCOMPARE(instanceLockPlace(true, machineFolder), machineFolder);
    struct stat status = {};
    // lstat does not follow links, so a symbolic link to a folder would fail the next check.
    QCOMPARE(::lstat(machineFolder.c_str(), &status), 0);
    QVERIFY(S_ISDIR(status.st_mode));
    QCOMPARE(status.st_uid, 0u);
    // Others may enter and read the folder, but its owner root alone may write there.
    QCOMPARE(status.st_mode & 0777, 0755u);
    // A simulated laptop is one user's.
    QVERIFY(instanceLockPlace(false, machineFolder) != machineFolder);
}

void TestSingleInstance::withoutAProtectedFolderEachUserKeepsTheirOwn_data() {
    QTest::addColumn<QString>("machineFolder");
    QTest::newRow("no such folder") << "missing";
    // The first two bad folders are missing or writable by everyone. The third has the right mode,
    // 0755, but belongs to uid 1, so the mode alone must not decide.
    QTest::newRow("everyone may write it") << "0777";
    QTest::newRow("a user's own") << "user's";
}

void TestSingleInstance::withoutAProtectedFolderEachUserKeepsTheirOwn() {
    QFETCH(QString, machineFolder);
    QTemporaryDir folder;
    ::chmod(folder.path().toLocal8Bit().constData(), 0755);
    const fs::path run = fs::path(folder.path().toStdString()) / "run";
    // The parent was opened to 0755, so nobody can reach `run` and has to judge the folder itself.
    // Nobody cannot create a missing one there, as the parent belongs to root.
    if (machineFolder != "missing") {
        fs::create_directory(run);
        ::chmod(run.c_str(), machineFolder == "0777" ? 0777 : 0755);
        if (machineFolder == "user's")
            own(run, DAEMON);
    }

    // The call must also have made the fallback folder, owned by nobody and closed to others, as
    // the checks below read from disk.
    QCOMPARE(nobodysPlace(true, run), NOBODYS_FOLDER.string());
    struct stat status = {};
    QCOMPARE(::lstat(NOBODYS_FOLDER.c_str(), &status), 0);
    QCOMPARE(status.st_uid, NOBODY);
    QCOMPARE(status.st_mode & 0777, 0700u);
}

void TestSingleInstance::theSharedHardwaresFallbackFollowsTheUidAlone_data() {
    QTest::addColumn<uid_t>("uid");
    QTest::newRow("root") << uid_t(0);
    QTest::newRow("another user") << NOBODY;
}

// Two starts whose sessions differ (sudo keeps the caller's XDG_RUNTIME_DIR, su does not) must
// still find each other when the machine's folder cannot be used.
void TestSingleInstance::theSharedHardwaresFallbackFollowsTheUidAlone() {
    QFETCH(uid_t, uid);
    const QTemporaryDir first;
    const QTemporaryDir second;
    for (const QTemporaryDir* runtime : {&first, &second})
        own(runtime->path().toStdString(), uid);
    // A machine folder that everyone may write, which root would not make anew.
    const fs::path unusable = fs::path(first.path().toStdString()) / "run";
    fs::create_directory(unusable);
    ::chmod(unusable.c_str(), 0777);
    // Not the program's own lock, which a run of it may hold.
    const std::string name = "tst_SingleInstance-" + std::to_string(::getpid());

    const std::string said = asUser(uid, uid, [&] {
        std::string text;
        try {
            // Keeps the first lock alive while the second is tried. Released early, it would let
            // the second start report "taken" as well.
            std::vector<std::unique_ptr<InstanceLock>> locks;
            for (const QTemporaryDir* runtime : {&first, &second}) {
                ::setenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit().constData(), 1);
                const fs::path place = instanceLockPlace(true, unusable);
                // Shows that the changed XDG_RUNTIME_DIR really reaches the choice of place.
                // Otherwise two equal shared places would prove nothing about sessions.
                const bool sessions =
                    instanceLockPlace(false, unusable) == runtime->path().toStdString();
                locks.push_back(std::make_unique<InstanceLock>(place, name));
                text += place.string() + (sessions ? " session's " : " ") +
                        (locks.back()->tryTake() ? "taken\n" : "held\n");
            }
        } catch (const InstanceLock::Untrusted& failure) {
            // A refusal lands in the text too, so the comparisons below fail on it.
            text += std::string("untrusted: ") + failure.what();
        }
        return text;
    });

    const QStringList places = QString::fromStdString(said).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(places.size(), 2);
    const QString place = places[0].section(' ', 0, 0);
    // Both lines must name the same place, the first taking the lock and the second finding it
    // held.
    QCOMPARE(places[0], place + " session's taken");
    QCOMPARE(places[1], place + " session's held");
    // Which of the two it is depends on the machine the tests run on.
    QVERIFY2(place == QString("/run/user/%1").arg(uid) ||
                 place == QString("/tmp/quorvent-%1").arg(uid),
             qPrintable(place));
    // Removed by hand, because the file stays after its lock is gone and cleanup() clears only
    // nobody's folder in /tmp.
    fs::remove(fs::path(place.toStdString()) / (name + ".lock"));
}

void TestSingleInstance::aPlantedUserFolderIsRefused_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("described");
    QTest::newRow("another user's folder") << "folder"
                                           << "is a folder owned by uid 1";
    // The link's target does belong to nobody, so a check that followed the link would accept it.
    QTest::newRow("a symbolic link to a folder of nobody's") << "symlink"
                                                             << "is a symbolic link owned by uid 1";
    // Anyone could swap the lock inside for one of their own.
    QTest::newRow("nobody's own folder, open to everyone")
        << "open folder"
        << "is a folder owned by uid " + QString::number(NOBODY) + " with mode 777";
}

void TestSingleInstance::aPlantedUserFolderIsRefused() {
    QFETCH(QString, planted);
    QFETCH(QString, described);
    QTemporaryDir elsewhere;
    own(elsewhere.path().toStdString(), NOBODY);
    if (planted == "symlink")
        fs::create_directory_symlink(elsewhere.path().toStdString(), NOBODYS_FOLDER);
    else
        fs::create_directory(NOBODYS_FOLDER);
    if (planted == "open folder") {
        ::chmod(NOBODYS_FOLDER.c_str(), 0777);
        own(NOBODYS_FOLDER, NOBODY);
    } else {
        // For the symbolic link this changes the link alone; `elsewhere` stays nobody's.
        own(NOBODYS_FOLDER, DAEMON);
    }

    // With false, an unusable machine folder and XDG_RUNTIME_DIR unset, the choice comes down to
    // the planted folder.
    const QString said = QString::fromStdString(nobodysPlace(false, "/nonexistent"));

    QVERIFY2(said.startsWith("untrusted: " + QString::fromStdString(NOBODYS_FOLDER.string()) + " " +
                             described),
             qPrintable(said));
}

void TestSingleInstance::aFloodOfCallUpsShowsTheWindowAtMostOnceASecond() {
    QTemporaryDir folder;
    const fs::path place = folder.path().toStdString();
    SingleInstance instance("quorvent", place);
    QVERIFY(instance.claim());
    QElapsedTimer clock;
    clock.start();
    // The times in milliseconds at which the window was asked to show, checked for spacing at the
    // end.
    QList<qint64> shown;
    connect(&instance, &SingleInstance::showRequested, this,
            [&shown, &clock] { shown.append(clock.elapsed()); });

    int callUps = 0;
    while (clock.elapsed() < 2500) {
        QVERIFY(callUp(place));
        ++callUps;
        // Lets the instance accept the call-ups and run its timers, since it lives in this thread.
        QCoreApplication::processEvents();
    }
    // The last call-up of the flood is not lost: it shows the window once the second is over.
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last() >= 2000, 5000);
    // Waits past one more interval, so that a surplus late request would be recorded before the
    // spacing is checked.
    QTest::qWait(SingleInstance::SHOW_INTERVAL_MS + 200);

    // Unless there were more call-ups than requests to show, nothing was held back and the spacing
    // below would prove little.
    QVERIFY2(callUps > shown.size(), qPrintable(QString::number(callUps)));
    // Compares neighbours, so it starts at the second entry.
    for (qsizetype i = 1; i < shown.size(); ++i)
        QVERIFY2(shown[i] - shown[i - 1] >= SingleInstance::SHOW_INTERVAL_MS,
                 qPrintable(QString("shown at %1 and %2 ms").arg(shown[i - 1]).arg(shown[i])));
}

void TestSingleInstance::aCallerWhoTalksIsDropped() {
    QTemporaryDir folder;
    const fs::path place = folder.path().toStdString();
    SingleInstance instance("quorvent", place);
    QVERIFY(instance.claim());
    QSignalSpy shown(&instance, &SingleInstance::showRequested);

    QVERIFY(callUp(place, "raise\n"));
    // wait() runs the event loop, in which the instance reads the words, and returns false when no
    // signal comes in that time.
    QVERIFY(!shown.wait(1500));

    // A silent caller must still get through, so dropping the talker has not stopped the
    // listening.
    QVERIFY(callUp(place));
    QVERIFY(shown.wait(5000));
}

void TestSingleInstance::aDeadInstancesSocketIsReplaced() {
    QTemporaryDir folder;
    const fs::path place = folder.path().toStdString();
    // Planted before the claim, as binding to a path that already exists fails.
    leaveDeadSocket(place / "quorvent.socket");
    SingleInstance instance("quorvent", place);
    QSignalSpy shown(&instance, &SingleInstance::showRequested);

    QVERIFY(instance.claim());

    // The claim alone does not prove the replacement, since it succeeds even when the socket
    // cannot be made, as the next test shows. A call that gets through does.
    QVERIFY(callUp(place));
    QVERIFY(shown.wait(5000));
}

void TestSingleInstance::somethingElseInPlaceOfTheSocketIsNamedAndLeftAlone() {
    QTemporaryDir folder;
    const fs::path place = folder.path().toStdString();
    const fs::path socket = place / "quorvent.socket";
    fs::create_directory(socket);
    own(socket, DAEMON);
    SingleInstance instance("quorvent", place);
    // Set up before claim(), which writes the complaint being checked.
    const StdoutCapture errors(std::cerr);

    // The lock decides the claim. Without its socket the instance still runs, but later starts
    // cannot call it up.
    QVERIFY(instance.claim());

    // The folder must still be there, not removed as a dead socket is.
    QVERIFY(fs::is_directory(socket));
    QVERIFY2(QString::fromStdString(errors.text())
                 .startsWith("Quorvent: not listening for later starts: " +
                             QString::fromStdString(socket.string()) + " is in the way"),
             errors.text().c_str());
}

// Sockets, timers and QSignalSpy::wait() need an application object with an event loop, which this
// main creates.
QTEST_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
