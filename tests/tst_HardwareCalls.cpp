// Calls to the hardware within a bound: a call that never comes back stops nothing else.
#include "HardwareCalls.h"

#include <QElapsedTimer>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

constexpr std::chrono::milliseconds BOUND{200};
constexpr int PROFILE = 0;
constexpr int GPU_TEMPERATURE = 1;

// A call that does not come back until the gate opens.
struct Gate {
    ~Gate() { open(); }
    void open() {
        {
            const std::lock_guard locked(lock);
            opened = true;
        }
        wake.notify_all();
    }
    int waitThenAnswer(int answer) {
        std::unique_lock locked(lock);
        wake.wait(locked, [this] { return opened; });
        return answer;
    }

    std::mutex lock;
    std::condition_variable wake;
    bool opened = false;
};

} // namespace

class TestHardwareCalls : public QObject {
    Q_OBJECT

private slots:
    void answersAndFailuresComeBackAsTheyAre();
    void aCallThatHangsCountsAsFailedAndTheNextGoesOn();
    void aPartThatHangsFailsAtOnceUntilItsCallComesBack();
};

void TestHardwareCalls::answersAndFailuresComeBackAsTheyAre() {
    HardwareCalls calls(BOUND);
    QCOMPARE(calls.run<int>(PROFILE, [] { return 42; }), 42);
    QVERIFY(calls.lastAnswered());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, calls.run<int>(PROFILE, []() -> int {
        throw std::runtime_error("refused");
    }));
    // Each call runs beside the caller, never on its thread.
    const std::thread::id caller = std::this_thread::get_id();
    QVERIFY(calls.run<bool>(PROFILE, [caller] { return std::this_thread::get_id() != caller; })
                .value());
}

void TestHardwareCalls::aCallThatHangsCountsAsFailedAndTheNextGoesOn() {
    Gate gate;
    HardwareCalls calls(BOUND);

    QCOMPARE(calls.run<int>(GPU_TEMPERATURE, [&gate] { return gate.waitThenAnswer(1); }),
             std::nullopt);
    QVERIFY(!calls.lastAnswered());
    QVERIFY(calls.anyHanging());
    QVERIFY(calls.hangs(GPU_TEMPERATURE));
    // Another part goes on, on a thread of its own.
    QCOMPARE(calls.run<int>(PROFILE, [] { return 2; }), 2);
    QVERIFY(calls.lastAnswered());
    QVERIFY(!calls.hangs(PROFILE));

    // Once the call comes back after all, its thread ends and nothing hangs any more.
    gate.open();
    QTRY_VERIFY(!calls.anyHanging());
}

void TestHardwareCalls::aPartThatHangsFailsAtOnceUntilItsCallComesBack() {
    Gate gate;
    HardwareCalls calls(BOUND);
    QCOMPARE(calls.run<int>(PROFILE, [&gate] { return gate.waitThenAnswer(1); }), std::nullopt);

    // Never tried, so no second thread waits on the same file.
    bool ran = false;
    QElapsedTimer failing;
    failing.start();
    QCOMPARE(calls.run<int>(PROFILE, [&ran] { return ran = true; }), std::nullopt);
    QVERIFY(failing.elapsed() < BOUND.count());
    QVERIFY(!ran);
    QVERIFY(!calls.lastAnswered());
    QCOMPARE(calls.run<int>(GPU_TEMPERATURE, [] { return 3; }), 3);

    gate.open();
    QTRY_VERIFY(!calls.hangs(PROFILE));
    QCOMPARE(calls.run<int>(PROFILE, [] { return 4; }), 4);
}

QTEST_GUILESS_MAIN(TestHardwareCalls)
#include "tst_HardwareCalls.moc"
