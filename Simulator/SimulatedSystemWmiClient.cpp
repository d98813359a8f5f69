/*
 * Supplies the system's WMI client and hardware description from the simulated laptop, marked as
 * simulated and per user.
 */
#include "SystemWmiClient.h"

#include "SimulatedWmiClient.h"

std::unique_ptr<WmiClient> makeSystemWmiClient() {
    return std::make_unique<SimulatedWmiClient>();
}

SystemHardware systemHardware() {
    return {.name = "quorvent-demo", .sharedByAllUsers = false, .simulated = true};
}

std::vector<std::string> systemHardwareReport() {
    return {"Simulated Dell G15 5515"};
}
