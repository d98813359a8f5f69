// How long the fail-safe takes, in wall time, from the GPU's temperature reaching its limit to
// G mode sent, while the window's thread is blocked and handles no event. The real window runs on
// the simulated laptop with its own timer; each trial makes the GPU read hot at a random moment of
// the reading cycle and waits, without handling an event, until G mode reaches the laptop.
//   bench_FailsafeLatency [TRIALS]
#include "AWCCThermal.h"
#include "Quorvent_GUI.h"
#include "SimulatedG15.h"

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The simulated laptop, whose GPU reads hot from a chosen moment on; it notes when G mode first
// reaches it after that.
class LaptopRunningHot : public WmiInstance {
public:
    explicit LaptopRunningHot(std::unique_ptr<SimulatedG15> laptop) : _laptop(std::move(laptop)) {}

    bool hasMethod(const std::string& name) const override { return _laptop->hasMethod(name); }

    std::vector<WmiValue> invoke(const std::string& method, std::uint32_t arg) override {
        if (_hot && isGpuTemperature(method, arg))
            return {std::int64_t{HOT_CELSIUS}};
        std::vector<WmiValue> out = _laptop->invoke(method, arg);
        if (_hot && _laptop->modeCode() == G_MODE && _gModeReached == NOT_YET)
            _gModeReached = SteadyClock::now().time_since_epoch().count();
        return out;
    }

    // Makes the GPU read hot from now on and returns the moment it did.
    SteadyClock::time_point runHot() {
        _gModeReached = NOT_YET;
        const SteadyClock::time_point now = SteadyClock::now();
        _hot = true;
        return now;
    }
    std::optional<SteadyClock::time_point> gModeReached() const {
        const SteadyClock::rep reached = _gModeReached;
        if (reached == NOT_YET)
            return std::nullopt;
        return SteadyClock::time_point(SteadyClock::duration(reached));
    }

private:
    static constexpr int HOT_CELSIUS = Quorvent_GUI::FAILSAFE_GPU_TEMP + 5;
    static constexpr SteadyClock::rep NOT_YET = 0;
    static constexpr int G_MODE = static_cast<int>(AWCCWmiWrapper::ThermalMode::G_Mode);

    static bool isGpuTemperature(const std::string& method, std::uint32_t arg) {
        constexpr std::uint32_t SENSOR_TEMPERATURE = 4;
        return method == "Thermal_Information" && (arg & 0xFFu) == SENSOR_TEMPERATURE &&
               (arg >> 8 & 0xFFu) == SimulatedG15::GPU_SENSOR_ID;
    }

    std::unique_ptr<SimulatedG15> _laptop;
    std::atomic<bool> _hot{false};
    std::atomic<SteadyClock::rep> _gModeReached{NOT_YET};
};

std::chrono::milliseconds laptopClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        SteadyClock::now().time_since_epoch());
}

// One trial on a fresh window: the latency, or nothing if G mode never came within the bound.
std::optional<std::chrono::milliseconds> trial(std::mt19937& random) {
    auto laptop =
        std::make_unique<LaptopRunningHot>(std::make_unique<SimulatedG15>(laptopClock, 5515));
    LaptopRunningHot& hot = *laptop;
    AWCCThermal thermal(std::make_unique<AWCCWmiWrapper>(std::move(laptop)));
    Quorvent_GUI window(thermal);
    window.show();
    QCoreApplication::processEvents();

    // From here on the window's thread only waits: no event is handled until G mode has come.
    std::uniform_int_distribution<int> phase(0, Quorvent_GUI::TEMP_UPD_PERIOS_MS - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
    const SteadyClock::time_point crossed = hot.runHot();
    const SteadyClock::time_point giveUp = crossed + std::chrono::seconds(10);
    while (!hot.gModeReached() && SteadyClock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::optional<SteadyClock::time_point> reached = hot.gModeReached();
    window.releaseHardware(Quorvent_GUI::Farewell::Unattended);
    if (!reached)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*reached - crossed);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int trials = std::max(1, app.arguments().value(1, "10").toInt());
    std::mt19937 random(5515);
    std::vector<long> latencies;
    int missed = 0;
    for (int i = 0; i < trials; ++i) {
        if (const auto latency = trial(random))
            latencies.push_back(latency->count());
        else
            ++missed;
    }
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) {
        std::printf("fail-safe latency: G mode never came in %d trials\n", trials);
        return 1;
    }
    std::printf("fail-safe latency with the window's thread blocked, %d trials: median %ld ms, "
                "longest %ld ms, one cycle %d ms; never came: %d\n",
                trials, latencies[latencies.size() / 2], latencies.back(),
                Quorvent_GUI::TEMP_UPD_PERIOS_MS, missed);
    return missed == 0 ? 0 : 1;
}
