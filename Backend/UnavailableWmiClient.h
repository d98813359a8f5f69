#pragma once

#include "WmiClient.h"

// The WMI client of a platform without WMI: every class lookup fails and says why.
class UnavailableWmiClient : public WmiClient {
public:
    std::unique_ptr<WmiClass> getClass(const std::string& wmiNamespace,
                                       const std::string& className) override;
};
