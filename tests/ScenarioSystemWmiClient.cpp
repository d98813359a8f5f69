// Where the vendor class comes from in quorvent-scenario, the program the process tests run: the
// scenario named by QUORVENT_SCENARIO picks a laptop that fails in one particular way.
#include "ScriptedWmiInstance.h"
#include "SimulatedG15.h"
#include "SystemWmiClient.h"
#include "UnavailableWmiClient.h"
#include "WmiError.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

// The simulated laptop under a sustained full load, its time running 30 times faster than ours.
std::unique_ptr<WmiInstance> fastStressedLaptop() {
    auto wallClock = std::make_shared<QElapsedTimer>();
    wallClock->start();
    auto laptop = std::make_unique<SimulatedG15>(
        [wallClock] { return std::chrono::milliseconds(wallClock->elapsed() * 30); }, 5515);
    laptop->setWorkload(Workload::Profile::Stress);
    return laptop;
}

// The simulated laptop running a game from the start, in our time: what a fan's ceiling holds
// under a sustained load.
std::unique_ptr<WmiInstance> gamingLaptop() {
    auto wallClock = std::make_shared<QElapsedTimer>();
    wallClock->start();
    auto laptop = std::make_unique<SimulatedG15>(
        [wallClock] { return std::chrono::milliseconds(wallClock->elapsed()); }, 5515);
    laptop->setWorkload(Workload::Profile::Gaming);
    return laptop;
}

std::unique_ptr<WmiInstance> laptopRefusingModes() {
    auto laptop = std::make_unique<SimulatedG15>([] { return std::chrono::milliseconds(0); }, 1);
    laptop->setModeChangeFailing(true);
    return laptop;
}

// Passes every call on to `laptop`, but refuses the control request `refused` once it has been
// accepted `acceptedTimes` times.
class RefusingControl : public WmiInstance {
public:
    RefusingControl(std::unique_ptr<WmiInstance> laptop, std::uint32_t refused, int acceptedTimes)
        : _laptop(std::move(laptop)), _refused(refused), _acceptancesLeft(acceptedTimes) {}

    bool hasMethod(const std::string& name) const override { return _laptop->hasMethod(name); }

    std::vector<WmiValue> invoke(const std::string& method, std::uint32_t arg) override {
        if (method == "Thermal_Control" && arg == _refused && _acceptancesLeft-- <= 0)
            return {std::int64_t{1}};
        return _laptop->invoke(method, arg);
    }

private:
    std::unique_ptr<WmiInstance> _laptop;
    std::uint32_t _refused;
    int _acceptancesLeft;
};

// Passes every call on to `laptop` for the first `answering` of our time; then no call comes back,
// as with a firmware that hangs.
class HangingAfter : public WmiInstance {
public:
    HangingAfter(std::unique_ptr<WmiInstance> laptop, std::chrono::milliseconds answering)
        : _laptop(std::move(laptop)), _answering(answering) {
        _since.start();
    }

    bool hasMethod(const std::string& name) const override { return _laptop->hasMethod(name); }

    std::vector<WmiValue> invoke(const std::string& method, std::uint32_t arg) override {
        while (_since.elapsed() > _answering.count())
            std::this_thread::sleep_for(std::chrono::hours(1));
        return _laptop->invoke(method, arg);
    }

private:
    std::unique_ptr<WmiInstance> _laptop;
    std::chrono::milliseconds _answering;
    QElapsedTimer _since;
};

constexpr std::uint32_t BALANCED = 0x9701;
constexpr std::uint32_t G_MODE = 0xAB01;

// Fans 50 (CPU, sensor 1) and 51 (GPU, sensor 6) with cool readings; every control succeeds.
std::unique_ptr<ScriptedWmiInstance> scriptedLaptop() {
    auto laptop = std::make_unique<ScriptedWmiInstance>();
    laptop->addFan(50, {1});
    laptop->addFan(51, {6});
    laptop->setTemperature(1, 55);
    laptop->setTemperature(6, 50);
    laptop->setRpm(50, 2400);
    laptop->setRpm(51, 2200);
    laptop->acceptAllControl();
    return laptop;
}

std::unique_ptr<WmiInstance> instanceFor(const QByteArray& scenario) {
    if (scenario == "stress")
        return fastStressedLaptop();
    if (scenario == "gaming")
        return gamingLaptop();
    // The user passes through G mode on the way to Custom; the fail-safe's G mode is refused.
    if (scenario == "stress-refusing-g-mode")
        return std::make_unique<RefusingControl>(fastStressedLaptop(), G_MODE, 1);
    if (scenario == "refuse-balanced-after-start")
        return std::make_unique<RefusingControl>(scriptedLaptop(), BALANCED, 1);
    if (scenario == "refuse-mode")
        return laptopRefusingModes();
    if (scenario == "no-instance")
        return nullptr;
    if (scenario == "hangs-after-start")
        return std::make_unique<HangingAfter>(scriptedLaptop(), std::chrono::seconds(3));
    auto laptop = scriptedLaptop();
    if (scenario == "throw-on-mode")
        laptop->failWith("Thermal_Control", BALANCED, "ExecMethod(Thermal_Control) failed");
    else if (scenario == "throw-in-discovery")
        laptop->failWith("GetFanSensors", 0x3101, "ExecMethod(GetFanSensors) failed: 0x80041001");
    else if (scenario == "gpu-unreadable")
        laptop->answer("Thermal_Information", 0x604, {std::int64_t{-1}});
    else if (scenario == "refuse-g-mode-and-boosts-when-gpu-unreadable") {
        laptop->answer("Thermal_Information", 0x604, {std::int64_t{-1}});
        laptop->answer("Thermal_Control", G_MODE, {std::int64_t{1}});
        for (const int fanId : {50, 51})
            laptop->answer("Thermal_Control", ScriptedWmiInstance::pack(2, fanId, 120),
                           {std::int64_t{1}});
    } else {
        std::cerr << "unknown QUORVENT_SCENARIO: " << scenario.toStdString() << std::endl;
        std::abort();
    }
    return laptop;
}

class ScenarioClass : public WmiClass {
public:
    std::unique_ptr<WmiInstance> firstInstance() override {
        return instanceFor(qgetenv("QUORVENT_SCENARIO"));
    }
};

class ScenarioClient : public WmiClient {
public:
    std::unique_ptr<WmiClass> getClass(const std::string&, const std::string&) override {
        return std::make_unique<ScenarioClass>();
    }
};

} // namespace

std::unique_ptr<WmiClient> makeSystemWmiClient() {
    if (qgetenv("QUORVENT_SCENARIO") == "no-class")
        return std::make_unique<UnavailableWmiClient>();
    return std::make_unique<ScenarioClient>();
}

SystemHardware systemHardware() {
    return {"quorvent-scenario", false};
}

std::vector<std::string> systemHardwareReport() {
    return {};
}
