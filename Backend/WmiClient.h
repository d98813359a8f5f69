#pragma once

#include "WmiClass.h"

#include <memory>
#include <string>

// Access to the machine's WMI service. The classes and instances it hands out stay usable after
// the client itself is gone.
class WmiClient {
public:
    virtual ~WmiClient() = default;
    // Connects to `wmiNamespace` and obtains `className` from it. Throws WmiError, with a text
    // that says what failed, when either step fails.
    virtual std::unique_ptr<WmiClass> getClass(const std::string& wmiNamespace,
                                               const std::string& className) = 0;
};
