// Thermal control on the simulated laptop, in simulated time: each way of driving the fans in
// Custom, over hours of a seeded gaming and a seeded office workload, read and sent once a
// simulated second as the reading cycle does (a boost sent only when it changes). Both fans are
// driven alike, each on its own unit's temperature; the temperatures are the hotter unit's. The
// simulated laptop has no model of the fans' power, so no energy figure is given.
//   bench_ThermalControl [HOURS]
#include "AWCCThermal.h"
#include "CustomBoosts.h"
#include "SimulatedG15.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t SEED = 5515;
constexpr int WATCHED_C = 75;
constexpr int GOAL_C = 77;
constexpr int CEILING_C = 75;

struct Way {
    std::string name;
    FanSetup setup;
};

struct Figures {
    double shareAboveWatched = 0; // %
    double shareAboveGoal = 0;    // %
    double shareAtLimit = 0;      // %, at or above the GPU's fail-safe limit
    int peak = 0;
    double meanRpm = 0;
    double changesPerMinute = 0;
};

FanSetup slider(int boost) {
    FanSetup setup;
    setup.boost = boost;
    return setup;
}

FanSetup standardCurve() {
    FanSetup setup;
    setup.control = FanSetup::Control::Curve;
    return setup;
}

FanSetup ceiling(int celsius) {
    FanSetup setup;
    setup.control = FanSetup::Control::Ceiling;
    setup.ceiling = celsius;
    return setup;
}

Figures run(const FanSetup& setup, Workload::Profile profile, int hours) {
    std::chrono::milliseconds now{0};
    auto* laptop = new SimulatedG15([&now] { return now; }, SEED);
    laptop->setWorkload(profile);
    AWCCThermal thermal(std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(laptop)));
    thermal.setMode(AWCCThermal::Mode::Custom);
    CustomBoosts boosts({setup, setup});
    std::array<std::optional<int>, CustomBoosts::FANS> sent;
    // The first sending of each fan's boost is the start, not a change.
    int changes = -CustomBoosts::FANS;
    long above = 0, aboveGoal = 0, atLimit = 0, rpmTotal = 0;
    int peak = 0;
    const long seconds = hours * 3600L;
    for (long second = 0; second < seconds; ++second) {
        now += std::chrono::seconds(1);
        const Reading cpu = thermal.getFanRelatedTemp(AWCCThermal::CPUFanIdx);
        const Reading gpu = thermal.getFanRelatedTemp(AWCCThermal::GPUFanIdx);
        boosts.follow(cpu, gpu, 1);
        for (int fanIdx = 0; fanIdx < CustomBoosts::FANS; ++fanIdx) {
            const std::optional<int> boost = boosts.boost(fanIdx);
            if (boost && boost != sent.at(fanIdx)) {
                thermal.setFanSpeed(fanIdx, *boost);
                sent.at(fanIdx) = boost;
                ++changes;
            }
            rpmTotal += thermal.getFanRPM(fanIdx).value_or(0);
        }
        const int hotter = static_cast<int>(std::max(cpu.value_or(0), gpu.value_or(0)));
        above += hotter > WATCHED_C;
        aboveGoal += hotter > GOAL_C;
        atLimit += gpu.value_or(0) >= 85;
        peak = std::max(peak, hotter);
    }
    const double share = 100.0 / static_cast<double>(seconds);
    return {above * share,
            aboveGoal * share,
            atLimit * share,
            peak,
            static_cast<double>(rpmTotal) / static_cast<double>(seconds * CustomBoosts::FANS),
            changes / (static_cast<double>(seconds) / 60)};
}

void report(const char* workload, Workload::Profile profile, int hours) {
    const std::vector<Way> ways{{"slider at 60", slider(60)},
                                {"slider at 120", slider(120)},
                                {"standard curve", standardCurve()},
                                // One the fans nearly hold under a game's load, and the demo's.
                                {"ceiling of 80 °C", ceiling(80)},
                                {"ceiling of 70 °C", ceiling(70)},
                                // Last: the one the quietest slider is measured against.
                                {"ceiling of 75 °C", ceiling(CEILING_C)}};
    std::printf("\n%s workload, %d simulated hours, seed %u\n\n", workload, hours, SEED);
    std::printf("| Control | Time above 75 °C | Time above 77 °C | Time at the GPU's fail-safe "
                "limit | Peak | Mean fan speed | Boost changes a minute |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    Figures ceilingFigures;
    for (const Way& way : ways) {
        const Figures f = run(way.setup, profile, hours);
        std::printf("| %s | %.2f %% | %.2f %% | %.2f %% | %d °C | %.0f RPM | %.2f |\n",
                    way.name.c_str(), f.shareAboveWatched, f.shareAboveGoal, f.shareAtLimit, f.peak,
                    f.meanRpm, f.changesPerMinute);
        ceilingFigures = f;
    }
    // The quietest slider that keeps the hotter unit above 77 °C no longer than the ceiling does.
    for (int boost = 0; boost <= CeilingControl::MAX_BOOST; boost += 5) {
        const Figures f = run(slider(boost), profile, hours);
        if (f.shareAboveGoal > ceilingFigures.shareAboveGoal && boost < CeilingControl::MAX_BOOST)
            continue;
        std::printf("\nThe lowest slider (in steps of 5) with no more time above 77 °C than the "
                    "ceiling's %.2f %%: %d, %.2f %% above 77 °C, mean fan speed %.0f RPM; the "
                    "ceiling's mean fan speed is %.1f %% below it.\n",
                    ceilingFigures.shareAboveGoal, boost, f.shareAboveGoal, f.meanRpm,
                    100 * (1 - ceilingFigures.meanRpm / f.meanRpm));
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    const int hours = argc > 1 ? std::atoi(argv[1]) : 4;
    report("Gaming", Workload::Profile::Gaming, hours);
    report("Office", Workload::Profile::Office, hours);
    report("Everyday (the demo's mix of idle, office and gaming)", Workload::Profile::Everyday,
           hours);
    return 0;
}
