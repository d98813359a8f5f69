/*
 * Drives a simulated laptop through the thermal facade and checks its heat, fan speeds, raw
 * answers and injected faults. A Laptop puts the device inside the wrapper and the wrapper inside
 * AWCCThermal, and keeps a plain pointer to the device for workloads, faults and direct calls.
 * Simulated time is the state they share: the device reads Laptop::now through a callback and
 * run() moves it on, so hours pass without real waiting. After a mode or boost change the fans
 * need a run() before they reach their new speed.
 */
#include "AWCCThermal.h"
#include "SimulatedG15.h"

#include <QTest>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

using Mode = AWCCThermal::Mode;

struct Reach {
    std::int64_t maxCpu = 0;
    std::int64_t maxGpu = 0;
    std::int64_t lastCpu = 0;
    std::int64_t lastGpu = 0;
};

// The simulated laptop behind the real facade, on a clock that only the test moves.
struct Laptop {
    // The clock callback captures this, so a Laptop must stay at the address where it was
    // constructed.
    explicit Laptop(std::uint32_t seed = 5515) {
        auto device = std::make_unique<SimulatedG15>([this] { return now; }, seed);
        // Taken before the move below, which leaves `device` empty.
        sim = device.get();
        thermal =
            std::make_unique<AWCCThermal>(std::make_unique<AWCCWmiWrapper>(std::move(device)));
    }

    // Reads both temperatures once a second for `duration` and keeps the highest and the last.
    Reach run(std::chrono::milliseconds duration) {
        Reach reach;
        // The clock moves before the reading, so 5min gives 300 readings and the last falls
        // exactly on `end`. A zero duration reads nothing and returns zeros.
        for (const auto end = now + duration; now < end;) {
            now += 1s;
            // value() throws on an empty reading, so run() needs both sensors to answer.
            reach.lastCpu = thermal->getFanRelatedTemp(AWCCThermal::CPUFanIdx).value();
            reach.lastGpu = thermal->getFanRelatedTemp(AWCCThermal::GPUFanIdx).value();
            reach.maxCpu = std::max(reach.maxCpu, reach.lastCpu);
            reach.maxGpu = std::max(reach.maxGpu, reach.lastGpu);
        }
        return reach;
    }

    // Keeps the readings as optionals, so an empty one takes part in the comparison instead of
    // throwing.
    std::vector<Reading> sample() {
        return {thermal->getFanRelatedTemp(AWCCThermal::CPUFanIdx),
                thermal->getFanRelatedTemp(AWCCThermal::GPUFanIdx),
                thermal->getFanRPM(AWCCThermal::CPUFanIdx),
                thermal->getFanRPM(AWCCThermal::GPUFanIdx)};
    }

    // Declared before `thermal`, so it outlives the device whose clock reads it.
    std::chrono::milliseconds now{0};
    SimulatedG15* sim; // owned through the facade
    std::unique_ptr<AWCCThermal> thermal;
};

constexpr int GPU_LIMIT = 85;
constexpr int CPU_LIMIT = 95;

} // namespace

class TestSimulatedG15 : public QObject {
    Q_OBJECT

private slots:
    void discoveryFindsTheTwoFans();
    void customWithoutBoostOverheatsUnderStressAndGModeCools();
    void balancedKeepsEverydayWorkBelowTheLimits_data();
    void balancedKeepsEverydayWorkBelowTheLimits();
    void fansFollowTheMode();
    void sameSeedAndClockGiveTheSameRun();
    void answersLikeTheVendorProvider();
    void injectedFaults();
};

void TestSimulatedG15::discoveryFindsTheTwoFans() {
    Laptop laptop;

    // Fan id to its sensor ids: fan 50 (0x32) has sensor 1, fan 51 (0x33) has sensor 6.
    const AWCCWmiWrapper::FanTable expected{{50, {1}}, {51, {6}}};
    QVERIFY(laptop.thermal->fanTable() == expected);
}

void TestSimulatedG15::customWithoutBoostOverheatsUnderStressAndGModeCools() {
    Laptop laptop;
    laptop.sim->setWorkload(Workload::Profile::Stress);
    QVERIFY(laptop.thermal->setMode(Mode::Custom));
    QVERIFY(laptop.thermal->setAllFanSpeed(0));

    const Reach heating = laptop.run(5min);

    QCOMPARE_GE(heating.maxCpu, CPU_LIMIT);
    QCOMPARE_GE(heating.maxGpu, GPU_LIMIT);

    QVERIFY(laptop.thermal->setMode(Mode::G_Mode));
    // Goes on from the heated state with Stress still set. The last readings are judged, since the
    // highest ones include the hot start.
    const Reach cooling = laptop.run(3min);

    QCOMPARE_LT(cooling.lastCpu, CPU_LIMIT - 10);
    QCOMPARE_LT(cooling.lastGpu, GPU_LIMIT - 5);
}

void TestSimulatedG15::balancedKeepsEverydayWorkBelowTheLimits_data() {
    QTest::addColumn<uint>("seed");
    // One row for each seed, so that a failure names the seed that caused it.
    for (const uint seed : {1u, 2u, 3u, 5515u, 424242u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestSimulatedG15::balancedKeepsEverydayWorkBelowTheLimits() {
    QFETCH(uint, seed);
    Laptop laptop(seed);
    QVERIFY(laptop.thermal->setMode(Mode::Balanced));

    const Reach reach = laptop.run(2h);

    QCOMPARE_LT(reach.maxCpu, CPU_LIMIT);
    QCOMPARE_LT(reach.maxGpu, GPU_LIMIT);
    QCOMPARE_GT(reach.maxGpu, 60); // the workload did include heavy phases
}

void TestSimulatedG15::fansFollowTheMode() {
    Laptop laptop;
    QVERIFY(laptop.thermal->setMode(Mode::G_Mode));
    laptop.run(1s);
    // One simulated second after the change the fan must still be short of its 5400 rpm, which
    // shows that speed ramps instead of jumping.
    const Reading spinningUp = laptop.thermal->getFanRPM(AWCCThermal::GPUFanIdx);
    laptop.run(10s);

    QCOMPARE_LT(spinningUp.value(), 5000);
    QCOMPARE(laptop.thermal->getFanRPM(AWCCThermal::GPUFanIdx), 5400);
    QCOMPARE(laptop.thermal->getFanRPM(AWCCThermal::CPUFanIdx), 5400);

    QVERIFY(laptop.thermal->setMode(Mode::Custom));
    // Opposite boosts on the two fans show that each is controlled separately: 255 holds 5400 rpm
    // while 0 falls to 2200.
    QVERIFY(laptop.thermal->setFanSpeed(AWCCThermal::CPUFanIdx, 255));
    QVERIFY(laptop.thermal->setFanSpeed(AWCCThermal::GPUFanIdx, 0));
    laptop.run(1s);
    const Reading spinningDown = laptop.thermal->getFanRPM(AWCCThermal::GPUFanIdx);
    laptop.run(15s);

    QCOMPARE_GT(spinningDown.value(), 4000);
    QCOMPARE(laptop.thermal->getFanRPM(AWCCThermal::CPUFanIdx), 5400);
    QCOMPARE(laptop.thermal->getFanRPM(AWCCThermal::GPUFanIdx), 2200);
    QCOMPARE(laptop.sim->boost(SimulatedG15::CPU_FAN_ID), 255);

    QVERIFY(laptop.thermal->setFanSpeed(AWCCThermal::GPUFanIdx, 120));
    laptop.run(10s);
    // Boost scales linearly between 2200 and 5400 rpm: 120 / 255 * 3200 is about 1505.9, which
    // makes 3706 after rounding.
    QCOMPARE(laptop.thermal->getFanRPM(AWCCThermal::GPUFanIdx), qRound(2200 + 120 / 255.0 * 3200));
}

void TestSimulatedG15::sameSeedAndClockGiveTheSameRun() {
    Laptop first(7);
    Laptop second(7);
    Laptop other(8);
    bool differs = false;
    for (int minute = 0; minute < 30; ++minute) {
        first.run(1min);
        second.run(1min);
        other.run(1min);
        QCOMPARE(first.sample(), second.sample());
        // One differing minute is enough. Without this third laptop, a simulation that ignored its
        // seed would pass too.
        differs = differs || first.sample() != other.sample();
    }
    QVERIFY(differs);
}

void TestSimulatedG15::answersLikeTheVendorProvider() {
    Laptop laptop;
    SimulatedG15& sim = *laptop.sim;
    const auto answer = [&sim](const std::string& method, std::uint32_t arg) {
        return std::get<std::int64_t>(sim.invoke(method, arg).at(0));
    };

    // The lowest byte of the argument is the operation, the next the fan, sensor or mode, and the
    // third a further value. So 0x3C3302 is operation 2 on fan 0x33 (51) with boost 0x3C (60).
    QCOMPARE(answer("GetFanSensors", 0x3101), 0);                // fan 49 does not exist
    QCOMPARE(answer("GetFanSensors", 0x13202), 0xFFFFFFFF);      // fan 50 has no second sensor
    QCOMPARE(answer("Thermal_Information", 0x204), 0xFFFFFFFF);  // sensor 2 does not exist
    QCOMPARE(answer("Thermal_Information", 0x3405), 0xFFFFFFFF); // fan 52 does not exist
    QCOMPARE(answer("Thermal_Control", 0x9801), 0xFFFFFFFF);     // mode 0x98 is unknown
    // The refused mode has left the starting one in place.
    QCOMPARE(sim.modeCode(), 0x97);
    QCOMPARE(answer("Thermal_Control", 0xAB01), 0);
    QCOMPARE(sim.modeCode(), 0xAB);
    QCOMPARE(answer("Thermal_Control", 0x3C3302), 0);
    QCOMPARE(sim.boost(0x33), 0x3C);
    QCOMPARE(answer("Thermal_Information", 0x330C), 0x3C); // the boost fan 51 holds
    QVERIFY_THROWS_EXCEPTION(std::exception, sim.invoke("Thermal_Reset", 0));
    laptop.run(30s);
    QCOMPARE(answer("Thermal_Information", 0x3306), 100); // G mode: full speed in percent
}

void TestSimulatedG15::injectedFaults() {
    Laptop laptop;

    laptop.sim->setSensorFailing(SimulatedG15::GPU_SENSOR_ID, true);
    QCOMPARE(laptop.thermal->getFanRelatedTemp(AWCCThermal::GPUFanIdx), std::nullopt);
    QVERIFY(laptop.thermal->getFanRelatedTemp(AWCCThermal::CPUFanIdx).has_value());
    laptop.sim->setSensorFailing(SimulatedG15::GPU_SENSOR_ID, false);
    QVERIFY(laptop.thermal->getFanRelatedTemp(AWCCThermal::GPUFanIdx).has_value());

    laptop.sim->setModeChangeFailing(true);
    QCOMPARE(laptop.thermal->setMode(Mode::G_Mode), false);
    QCOMPARE(laptop.sim->modeCode(), 0x97);
    // Cleared because the last check expects a mode change to succeed.
    laptop.sim->setModeChangeFailing(false);

    // Without this method speeds cannot be read, yet setMode() must still work.
    laptop.sim->setMethodMissing("Thermal_Information", true);
    QCOMPARE(laptop.thermal->getFanRPM(AWCCThermal::CPUFanIdx), std::nullopt);
    QCOMPARE(laptop.thermal->setMode(Mode::G_Mode), true);
}

QTEST_APPLESS_MAIN(TestSimulatedG15)
#include "tst_SimulatedG15.moc"
