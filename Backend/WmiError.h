#pragma once

#include <stdexcept>

// A failure inside the WMI layer itself (connection, lookup, invocation), as opposed to a
// failure value in a method's answer.
class WmiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
