#pragma once

#include "WmiClient.h"

#include <memory>

// The WMI client the program reaches the vendor class through. It is chosen when linking: the
// product links the platform's client, the demo the simulated laptop.
std::unique_ptr<WmiClient> makeSystemWmiClient();
