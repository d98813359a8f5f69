#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One output value of a WMI method: empty, an integer, or any other value shown as text.
using WmiValue = std::variant<std::monostate, std::int64_t, std::string>;

// One instance of a WMI class whose methods take a single integer argument.
class WmiInstance {
public:
    virtual ~WmiInstance() = default;
    virtual bool hasMethod(const std::string& name) const = 0;
    // Returns the output values in their declared order. Throws WmiError when the call fails
    // inside the WMI layer itself.
    virtual std::vector<WmiValue> invoke(const std::string& method, std::uint32_t arg) = 0;
    // Whether the hardware offers the thermal mode of this code, where the platform tells it
    // without the mode being tried; nothing where it does not (the vendor's class does not).
    virtual std::optional<bool> offersThermalMode(int /*modeCode*/) const { return std::nullopt; }
    // Why this user may read the hardware but not change its settings, with what would give
    // control, where the platform tells it before a setting is tried; nothing where the user may,
    // or where the platform cannot tell without trying (the vendor's class cannot).
    virtual std::optional<std::string> controlDenied() const { return std::nullopt; }
    // Whether a request may hang on one part of the hardware (one of a driver's files) while the
    // others answer: false where the whole instance is one thing, which one hanging request holds.
    virtual bool partsAnswerApart() const { return false; }
    // Whether the hardware keeps each fan's boost when a mode other than Custom is put into
    // force, so that it comes back with Custom or after a sleep: the vendor's class does; a
    // platform that clears both boosts with every other mode does not.
    virtual bool keepsBoostsOutsideCustom() const { return true; }
    // The sensor of the unit (CPU or GPU) that the fan of `fanId` cools, where the platform names
    // it apart from the sensors it pairs the fan with; nothing where it does not (the vendor's
    // class lists each fan's sensors with its own unit's first).
    virtual std::optional<int> unitSensorOf(int /*fanId*/) const { return std::nullopt; }
    // The name of the thermal mode of `modeCode` as this platform calls it, where it knows one.
    virtual std::optional<std::string> thermalModeName(int /*modeCode*/) const {
        return std::nullopt;
    }
};
