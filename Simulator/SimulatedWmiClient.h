#pragma once

#include "WmiClient.h"

// A WMI service whose only class is the simulated laptop's AWCCWmiMethodFunction in "root\WMI",
// running on the steady clock.
class SimulatedWmiClient : public WmiClient {
public:
    std::unique_ptr<WmiClass> getClass(const std::string& wmiNamespace,
                                       const std::string& className) override;
};
