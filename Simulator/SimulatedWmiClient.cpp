/*
 * Leads from a WMI client to the simulated laptop: getClass() accepts one namespace and class, and
 * throws for others, and firstInstance() builds a fresh laptop.
 */
#include "SimulatedWmiClient.h"

#include "SimulatedG15.h"
#include "WmiError.h"

#include <random>

namespace {

class SimulatedAwccClass : public WmiClass {
public:
    std::unique_ptr<WmiInstance> firstInstance() override {
        // Captured by value below, since the laptop keeps calling the clock after this function
        // returns; its time starts near 0.
        const auto start = std::chrono::steady_clock::now();
        auto sinceStart = [start] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
        };
        return std::make_unique<SimulatedG15>(sinceStart, std::random_device{}());
    }
};

} // namespace

std::unique_ptr<WmiClass> SimulatedWmiClient::getClass(const std::string& wmiNamespace,
                                                       const std::string& className) {
    if (wmiNamespace != "root\\WMI" || className != "AWCCWmiMethodFunction")
        throw WmiError("Cannot get " + className + " from " + wmiNamespace +
                       ": the simulated laptop has no such class");
    return std::make_unique<SimulatedAwccClass>();
}
