// Calls to the hardware within a bound: a call that never comes back stops nothing else.
#include "HardwareCalls.h"

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

constexpr std::chrono::milliseconds BOUND{200};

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
    void hangingCallsBeyondTheLimitFailAtOnce();
};

void TestHardwareCalls::answersAndFailuresComeBackAsTheyAre() {
    HardwareCalls calls(BOUND);
    QCOMPARE(calls.run<int>([] { return 42; }), 42);
    QVERIFY(calls.lastAnswered());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             calls.run<int>([]() -> int { throw std::runtime_error("refused"); }));
    // Each call runs beside the caller, never on its thread.
    const std::thread::id caller = std::this_thread::get_id();
    QVERIFY(calls.run<bool>([caller] { return std::this_thread::get_id() != caller; }).value());
}

void TestHardwareCalls::aCallThatHangsCountsAsFailedAndTheNextGoesOn() {
    Gate gate;
    HardwareCalls calls(BOUND);

    QCOMPARE(calls.run<int>([&gate] { return gate.waitThenAnswer(1); }), std::nullopt);
    QVERIFY(!calls.lastAnswered());
    QVERIFY(calls.anyHanging());
    QCOMPARE(calls.run<int>([] { return 2; }), 2);
    QVERIFY(calls.lastAnswered());

    // Once the call comes back after all, its thread ends and nothing hangs any more.
    gate.open();
    QTRY_VERIFY(!calls.anyHanging());
}

void TestHardwareCalls::hangingCallsBeyondTheLimitFailAtOnce() {
    Gate gate;
    HardwareCalls calls(BOUND);
    for (int call = 0; call < HardwareCalls::STUCK_LIMIT; ++call)
        QCOMPARE(calls.run<int>([&gate] { return gate.waitThenAnswer(1); }), std::nullopt);

    bool ran = false;
    QCOMPARE(calls.run<int>([&ran] { return ran = true; }), std::nullopt);
    QVERIFY(!ran);

    gate.open();
    QTRY_VERIFY(!calls.anyHanging());
    QCOMPARE(calls.run<int>([] { return 3; }), 3);
}

QTEST_GUILESS_MAIN(TestHardwareCalls)
#include "tst_HardwareCalls.moc"
