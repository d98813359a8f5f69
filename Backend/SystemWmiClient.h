#pragma once

#include "WmiClient.h"

#include <memory>
#include <string>
#include <vector>

// The WMI client the program reaches the vendor class through. It is chosen when linking: the
// product links the platform's client, the demo the simulated laptop.
std::unique_ptr<WmiClient> makeSystemWmiClient();

// The hardware behind that client, which one controller at a time may hold: `name` tells it from
// other hardware; the machine's own is shared by all its users, a simulated laptop is one user's.
// `interfaceName` is what a person is told the program reaches it through; `simulated`, whether
// the laptop is a simulated one, which the program's help says.
struct SystemHardware {
    std::string name;
    bool sharedByAllUsers;
    std::string interfaceName = "AWCC WMI class";
    bool simulated = false;
};
SystemHardware systemHardware();

// What the platform's client finds of the hardware before any WMI request, one line each, for a
// person diagnosing it; it only reads.
std::vector<std::string> systemHardwareReport();
