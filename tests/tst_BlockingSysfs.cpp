// The fake driver whose files hang (BlockingSysfs over blocking-fs): a held file's reads or writes
// wait, even opened without blocking, while the rest of the tree answers; a release lets them
// finish as if nothing had happened; a process killed while held still ends.
#include "BlockingSysfs.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

constexpr int PATIENCE_MS = 10000;

// Opens as the program opens the driver's files: never waiting, were that up to the open flags.
std::string readWithoutWaiting(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "open failed";
    char text[64];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    return length < 0 ? "read failed" : std::string(text, static_cast<std::size_t>(length));
}

std::string writeWithoutWaiting(const std::filesystem::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "open failed";
    const ssize_t length = ::write(fd, text.data(), text.size());
    ::close(fd);
    return length == static_cast<ssize_t>(text.size()) ? "written" : "write failed";
}

} // namespace

class TestBlockingSysfs : public QObject {
    Q_OBJECT

private slots:
    void aHeldFileWaitsUntilReleased_data();
    void aHeldFileWaitsUntilReleased();
    void aProcessKilledWhileHeldEnds();
};

void TestBlockingSysfs::aHeldFileWaitsUntilReleased_data() {
    QTest::addColumn<bool>("writes");
    QTest::newRow("reads") << false;
    QTest::newRow("writes") << true;
}

void TestBlockingSysfs::aHeldFileWaitsUntilReleased() {
    QFETCH(bool, writes);
    BlockingSysfs driver;
    QVERIFY2(driver.failure().isEmpty(), qPrintable(driver.failure()));
    const std::filesystem::path held = driver.served().gpuTemp();
    writes ? driver.holdWrites(held) : driver.holdReads(held);

    std::atomic<bool> done = false;
    std::string result;
    std::jthread caller([&] {
        result = writes ? writeWithoutWaiting(held, "61000\n") : readWithoutWaiting(held);
        done = true;
    });
    // However the test ends, the caller is let go before it is waited for.
    const auto releaseFirst = qScopeGuard([&driver] { driver.releaseAll(); });
    QTRY_VERIFY_WITH_TIMEOUT((writes ? driver.heldWrites(held) : driver.heldReads(held)) > 0,
                             PATIENCE_MS);
    // Held, it has changed nothing yet, and the rest of the tree answers as ever.
    QVERIFY(!done);
    QCOMPARE(FakeSysfs::read(driver.backing().gpuTemp()), "52000");
    QCOMPARE(readWithoutWaiting(driver.served().cpuTemp()), "45000\n");
    QCOMPARE(writeWithoutWaiting(driver.served().gpuFan("boost"), "80\n"), "written");
    if (writes)
        QCOMPARE(readWithoutWaiting(held), "52000\n");

    driver.release(held);
    QTRY_VERIFY_WITH_TIMEOUT(done, PATIENCE_MS);
    QCOMPARE(result, writes ? "written" : "52000\n");
    QCOMPARE(FakeSysfs::read(driver.backing().gpuTemp()), writes ? "61000" : "52000");
    QCOMPARE(FakeSysfs::read(driver.backing().gpuFan("boost")), "80");
}

// The kernel waits for the filesystem's answer to a request that is already there, even to end
// the process that asked; the filesystem gives the held request up as its caller goes.
void TestBlockingSysfs::aProcessKilledWhileHeldEnds() {
    BlockingSysfs driver;
    QVERIFY2(driver.failure().isEmpty(), qPrintable(driver.failure()));
    const std::filesystem::path held = driver.served().profile();
    driver.holdReads(held);
    QProcess reader;
    reader.start("cat", {QString::fromStdString(held.string())});
    QTRY_COMPARE_WITH_TIMEOUT(driver.waitingReads(held), 1, PATIENCE_MS);

    reader.kill();

    QVERIFY(reader.waitForFinished(PATIENCE_MS));
    QTRY_COMPARE_WITH_TIMEOUT(driver.waitingReads(held), 0, PATIENCE_MS);
    QCOMPARE(readWithoutWaiting(driver.served().profile().parent_path() / "choices"),
             "quiet balanced balanced-performance performance custom\n");
}

QTEST_GUILESS_MAIN(TestBlockingSysfs)
#include "tst_BlockingSysfs.moc"
