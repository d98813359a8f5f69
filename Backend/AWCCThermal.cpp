/*
 * Lets callers address fans by position while the wrapper works with hardware ids. Construction
 * takes a wrapper or looks one up through a WMI client, then asks it once for the fan table and
 * fills the id lists that later calls read. _fanIds and _unitSensorIds run in parallel, so one
 * index serves both. An index with no fan behind it gives an empty reading or false before the
 * wrapper is asked.
 */
#include "AWCCThermal.h"

#include "SystemWmiClient.h"
#include "WmiError.h"

#include <cstddef>
#include <iostream>
#include <string>

namespace {

const std::string AWCC_NAMESPACE = "root\\WMI";
const std::string AWCC_CLASS = "AWCCWmiMethodFunction";

// Prints the underlying text because what() of the thrown error carries only its fixed message.
// Being [[noreturn]], it lets findClass end in a catch block without a return.
template <typename Error> [[noreturn]] void fail(const std::string& text) {
    std::cout << text << std::endl;
    throw Error(text);
}

// Only WmiError is translated into the lookup failure; other exceptions pass through unchanged.
std::unique_ptr<WmiClass> findClass(WmiClient& client) {
    try {
        return client.getClass(AWCC_NAMESPACE, AWCC_CLASS);
    } catch (const WmiError& error) {
        fail<NoAWCCWMIClass>(error.what());
    }
}

std::unique_ptr<WmiInstance> firstInstance(WmiClass& awccClass) {
    std::unique_ptr<WmiInstance> instance;
    try {
        instance = awccClass.firstInstance();
    } catch (const WmiError& error) {
        fail<CannotInstAWCCWMI>(error.what());
    }
    // A class without instances reports null rather than throwing, so it is turned into the same
    // failure here, and the wrapper never receives a null instance from a lookup.
    if (!instance)
        fail<CannotInstAWCCWMI>("No instance of " + AWCC_CLASS + " exists");
    return instance;
}

std::unique_ptr<AWCCWmiWrapper> lookUpWrapper(WmiClient& client) {
    // The class object is destroyed on return, so the instance it hands out must be able to
    // outlive it.
    const std::unique_ptr<WmiClass> awccClass = findClass(client);
    return std::make_unique<AWCCWmiWrapper>(firstInstance(*awccClass));
}

std::unique_ptr<AWCCWmiWrapper> lookUpWrapper() {
    return lookUpWrapper(*makeSystemWmiClient());
}

} // namespace

AWCCThermal::AWCCThermal(std::unique_ptr<AWCCWmiWrapper> awcc)
    : _awcc(awcc ? std::move(awcc) : lookUpWrapper()) {
    discoverFans();
}

AWCCThermal::AWCCThermal(WmiClient& client) : _awcc(lookUpWrapper(client)) {
    discoverFans();
}

// Appends without clearing, so it must run just once per object. A table of fan 50 with sensor 1
// and fan 51 with sensor 6 gives _fanIds {50, 51} and _sensorIds {1, 6}. A sensor listed for both
// fans would stand twice in _sensorIds.
void AWCCThermal::discoverFans() {
    _fanIdsAndRelatedSensorsIds = _awcc->GetFanIdsAndRelatedSensorsIds();
    for (const auto& [fanId, sensorIds] : _fanIdsAndRelatedSensorsIds) {
        _fanIds.push_back(fanId);
        _sensorIds.insert(_sensorIds.end(), sensorIds.begin(), sensorIds.end());
        std::optional<int> unitSensor = _awcc->UnitSensorOf(fanId);
        if (!unitSensor && !sensorIds.empty())
            unitSensor = sensorIds.front();
        // Pushed even when empty, so that the position still matches _fanIds.
        _unitSensorIds.push_back(unitSensor);
    }
}

bool AWCCThermal::hasFan(int fanIdx) const {
    // The limit is the number of fans discovered: with one fan found, GPUFanIdx (1) is refused.
    return fanIdx >= 0 && static_cast<std::size_t>(fanIdx) < _fanIds.size();
}

std::vector<Reading> AWCCThermal::getAllTemp() {
    std::vector<Reading> temps;
    // A failed sensor still adds an empty reading, which keeps the positions equal to those of
    // sensorIds().
    for (const int sensorId : _sensorIds)
        temps.push_back(_awcc->GetSensorTemperature(sensorId));
    return temps;
}

std::vector<Reading> AWCCThermal::getAllFanRPM() {
    std::vector<Reading> rpms;
    for (const int fanId : _fanIds)
        rpms.push_back(_awcc->GetFanRPM(fanId));
    return rpms;
}

bool AWCCThermal::setAllFanSpeed(int speed) {
    bool allSet = true;
    for (const int fanId : _fanIds)
        allSet = _awcc->SetAddonSpeedPercent(fanId, speed) && allSet;
    return allSet;
}

Reading AWCCThermal::getFanRelatedTemp(int fanIdx) {
    if (!hasFan(fanIdx))
        return std::nullopt;
    const std::optional<int> sensorId = _unitSensorIds[fanIdx];
    if (!sensorId)
        return std::nullopt;
    return _awcc->GetSensorTemperature(*sensorId);
}

Reading AWCCThermal::getFanRPM(int fanIdx) {
    if (!hasFan(fanIdx))
        return std::nullopt;
    return _awcc->GetFanRPM(_fanIds[fanIdx]);
}

Reading AWCCThermal::getFanBoost(int fanIdx) {
    if (!hasFan(fanIdx))
        return std::nullopt;
    return _awcc->GetFanBoost(_fanIds[fanIdx]);
}

bool AWCCThermal::setFanSpeed(int fanIdx, int speed) {
    if (!hasFan(fanIdx))
        return false;
    return _awcc->SetAddonSpeedPercent(_fanIds[fanIdx], speed);
}

bool AWCCThermal::setMode(Mode mode) {
    return _awcc->ApplyThermalMode(mode);
}

Reading AWCCThermal::getModeCode() {
    return _awcc->GetCurrentThermalMode();
}

bool AWCCThermal::offersMode(Mode mode) const {
    return _awcc->OffersThermalMode(mode);
}

std::optional<std::string> AWCCThermal::controlDenied() const {
    return _awcc->ControlDenied();
}

bool AWCCThermal::partsAnswerApart() const {
    return _awcc->PartsAnswerApart();
}

bool AWCCThermal::keepsBoostsOutsideCustom() const {
    return _awcc->KeepsBoostsOutsideCustom();
}

std::string AWCCThermal::modeName(int modeCode) const {
    return _awcc->ThermalModeName(modeCode);
}
