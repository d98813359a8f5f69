#pragma once

#include "AWCCWmiWrapper.h"
#include "Reading.h"
#include "WmiClient.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The two lookup failures. Each has a fixed message; `cause` is the underlying failure's text.
class LookupFailure : public std::runtime_error {
public:
    LookupFailure(const char* message, std::string cause)
        : std::runtime_error(message), _cause(std::move(cause)) {}
    const std::string& cause() const { return _cause; }

private:
    std::string _cause;
};

class NoAWCCWMIClass : public LookupFailure {
public:
    explicit NoAWCCWMIClass(std::string cause = {})
        : LookupFailure("AWCC WMI class not found in the system", std::move(cause)) {}
};

class CannotInstAWCCWMI : public LookupFailure {
public:
    explicit CannotInstAWCCWMI(std::string cause = {})
        : LookupFailure("Couldn't instantiate AWCC WMI class", std::move(cause)) {}
};

// The application's one way to the cooling hardware: readings and settings by fan index
// (CPUFanIdx, GPUFanIdx) instead of hardware ids. The fans are discovered once, at construction.
class AWCCThermal {
public:
    using Mode = AWCCWmiWrapper::ThermalMode;
    using ModeType = Mode;

    static constexpr int CPUFanIdx = 0;
    static constexpr int GPUFanIdx = 1;

    // Without a wrapper, the vendor class is looked up through the system's WMI client.
    // Throws NoAWCCWMIClass or CannotInstAWCCWMI when it cannot be reached.
    explicit AWCCThermal(std::unique_ptr<AWCCWmiWrapper> awcc = nullptr);
    // Looks the vendor class up through `client`.
    explicit AWCCThermal(WmiClient& client);

    std::vector<Reading> getAllTemp();
    std::vector<Reading> getAllFanRPM();
    bool setAllFanSpeed(int speed);

    // The temperature of the unit the fan cools: the platform's sensor of that unit where it names
    // one, whichever sensors it pairs the fan with, else the first sensor listed for the fan.
    Reading getFanRelatedTemp(int fanIdx);
    Reading getFanRPM(int fanIdx);
    bool setFanSpeed(int fanIdx, int speed);
    // The boost the fan holds, as the hardware reads it back.
    Reading getFanBoost(int fanIdx);
    bool setMode(Mode mode);
    // The code of the mode the firmware is in, whoever put it there.
    Reading getModeCode();
    // Whether the mode can be asked for at all: false where the hardware says it lacks it.
    bool offersMode(Mode mode) const;
    // Why this user may watch but not control the hardware, with what would give control;
    // nothing where the user may control it.
    std::optional<std::string> controlDenied() const;
    // Whether a request may hang on one part of the hardware while the others answer.
    bool partsAnswerApart() const;
    // Whether the hardware keeps the fans' boosts when a mode other than Custom is put into force.
    bool keepsBoostsOutsideCustom() const;
    // The name of the mode of `modeCode`, as the platform or the vendor calls it.
    std::string modeName(int modeCode) const;

    const AWCCWmiWrapper::FanTable& fanTable() const { return _fanIdsAndRelatedSensorsIds; }
    const std::vector<int>& fanIds() const { return _fanIds; }
    const std::vector<int>& sensorIds() const { return _sensorIds; }

private:
    void discoverFans();
    bool hasFan(int fanIdx) const;

    std::unique_ptr<AWCCWmiWrapper> _awcc;
    AWCCWmiWrapper::FanTable _fanIdsAndRelatedSensorsIds;
    std::vector<int> _fanIds;
    std::vector<int> _sensorIds;
    // Each fan's unit's sensor, by fan index.
    std::vector<std::optional<int>> _unitSensorIds;
};
