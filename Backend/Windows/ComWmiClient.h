#pragma once

#include "WmiClient.h"

// The machine's WMI service, reached through COM.
class ComWmiClient : public WmiClient {
public:
    std::unique_ptr<WmiClass> getClass(const std::string& wmiNamespace,
                                       const std::string& className) override;
};
