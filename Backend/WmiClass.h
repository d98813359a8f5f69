#pragma once

#include "WmiInstance.h"

#include <memory>

// A WMI class obtained from a namespace.
class WmiClass {
public:
    virtual ~WmiClass() = default;
    // The first instance of the class, or null when it has none. Throws WmiError when the
    // instances cannot be enumerated.
    virtual std::unique_ptr<WmiInstance> firstInstance() = 0;
};
