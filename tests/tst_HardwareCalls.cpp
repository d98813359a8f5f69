// Calls to the hardware within a bound: a call that never comes back stops nothing else.
#include "HardwareCalls.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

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
    void stepsRunInOrderInOneHandOffEachWithinTheBound();
    void aStepThatHangsFailsWithTheStepsLeftAndItsPartThenFailsAtOnce();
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

void TestHardwareCalls::stepsRunInOrderInOneHandOffEachWithinTheBound() {
    HardwareCalls calls(BOUND);
    std::vector<std::size_t> order;
    std::vector<std::thread::id> threads;
    // Together longer than the bound, each well within it.
    const auto slowStep = [&order, &threads](std::size_t i) {
        std::this_thread::sleep_for(BOUND / 2);
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
    };
    const std::vector<bool> answered = calls.runEach({PROFILE, GPU_TEMPERATURE, PROFILE}, slowStep);

    QCOMPARE(answered, std::vector<bool>(3, true));
    QVERIFY(calls.lastAnswered());
    QCOMPARE(order, (std::vector<std::size_t>{0, 1, 2}));
    QVERIFY(threads[0] != std::this_thread::get_id());
    QCOMPARE(threads[1], threads[0]);
    QCOMPARE(threads[2], threads[0]);
}

void TestHardwareCalls::aStepThatHangsFailsWithTheStepsLeftAndItsPartThenFailsAtOnce() {
    constexpr int GPU_SPEED = 2;
    Gate gate;
    HardwareCalls calls(BOUND);
    // Shared with the step left hanging, which runs on after the wait.
    auto ran = std::make_shared<std::vector<std::atomic_bool>>(3);
    const auto step = [&gate, ran](std::size_t i) {
        (*ran)[i] = true;
        if (i == 1)
            gate.waitThenAnswer(0);
    };

    QCOMPARE(calls.runEach({PROFILE, GPU_TEMPERATURE, GPU_SPEED}, step),
             (std::vector<bool>{true, false, false}));
    QVERIFY(calls.lastTimedOut());
    QVERIFY(calls.hangs(GPU_TEMPERATURE));
    QVERIFY(!calls.hangs(GPU_SPEED));

    // The stuck part is not tried again, and holds the others back no longer than a bound.
    std::vector<bool> tried(3);
    QElapsedTimer failing;
    failing.start();
    QCOMPARE(calls.runEach({PROFILE, GPU_TEMPERATURE, GPU_SPEED},
                           [&tried](std::size_t i) { tried[i] = true; }),
             (std::vector<bool>{true, false, true}));
    QVERIFY(failing.elapsed() < BOUND.count());
    QCOMPARE(tried, (std::vector<bool>{true, false, true}));
    QVERIFY(!calls.lastAnswered());
    QVERIFY(!calls.lastTimedOut());

    // The step it gave up on comes back after all; the one behind it was never run.
    gate.open();
    QTRY_VERIFY(!calls.anyHanging());
    QVERIFY(!(*ran)[2]);
}

QTEST_GUILESS_MAIN(TestHardwareCalls)
#include "tst_HardwareCalls.moc"
