#pragma once

#include "WmiInstance.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A vendor WMI instance whose answers are scripted per (method, argument) and which records every
// invocation. Anything not scripted answers 0xFFFFFFFF, as the vendor's provider does. A test may
// script it and read its record while another thread invokes it.
class ScriptedWmiInstance : public WmiInstance {
public:
    struct Call {
        std::string method;
        std::uint32_t arg;
        bool operator==(const Call&) const = default;
    };

    bool hasMethod(const std::string& name) const override;
    std::vector<WmiValue> invoke(const std::string& method, std::uint32_t arg) override;
    std::optional<bool> offersThermalMode(int modeCode) const override;
    std::optional<std::string> controlDenied() const override {
        const std::lock_guard locked(_lock);
        return _controlDenied;
    }

    bool partsAnswerApart() const override {
        const std::lock_guard locked(_lock);
        return _partsAnswerApart;
    }
    // Makes each request hold only its own part of the hardware while it hangs, as the Linux
    // driver's files do.
    void answerPartsApart() {
        const std::lock_guard locked(_lock);
        _partsAnswerApart = true;
    }
    // Like the vendor's class, it stands for hardware that keeps the fans' boosts outside Custom,
    // unless told to clear them with every other mode, as the Linux driver's files do.
    bool keepsBoostsOutsideCustom() const override {
        const std::lock_guard locked(_lock);
        return _keepsBoosts;
    }
    void clearBoostsOutsideCustom() {
        const std::lock_guard locked(_lock);
        _keepsBoosts = false;
    }

    void answer(const std::string& method, std::uint32_t arg, std::vector<WmiValue> values);
    // The answer of `method` to every argument without an answer of its own.
    void answerByDefault(const std::string& method, std::vector<WmiValue> values);
    // Makes `method` fail inside the WMI layer, as a broken provider or connection would.
    void failWith(const std::string& method, std::uint32_t arg, const std::string& text);
    void removeMethod(const std::string& method) {
        const std::lock_guard locked(_lock);
        _missing.insert(method);
    }
    // Says, as the Linux driver does, that the hardware lacks the mode of `modeCode`.
    void lackThermalMode(int modeCode) {
        const std::lock_guard locked(_lock);
        _lackedModes.insert(modeCode);
    }
    // Says, as the Linux driver's files do to a user outside their group, that settings are not
    // this user's to change, and why.
    void denyControl(std::string why) {
        const std::lock_guard locked(_lock);
        _controlDenied = std::move(why);
    }

    // Protocol-level helpers for the common answers.
    void addFan(int fanId, const std::vector<int>& sensorIds);
    void setTemperature(int sensorId, std::int64_t celsius);
    void setRpm(int fanId, std::int64_t rpm);
    void acceptAllControl();

    static std::uint32_t pack(int operation, int operand1, int operand2 = 0);

    // Makes `method` with `arg` hang, as a firmware or a driver that never answers, until letGo().
    void hangOn(const std::string& method, std::uint32_t arg);
    void letGo();
    // Makes `method` with `arg` answer only after `delay`, as a slow but working firmware.
    void delayOn(const std::string& method, std::uint32_t arg, std::chrono::milliseconds delay);

    // What has been invoked so far, in order.
    std::vector<Call> callsSoFar() const;
    void clearCalls();

private:
    mutable std::mutex _lock;
    std::condition_variable _letGo;
    std::set<std::pair<std::string, std::uint32_t>> _hangs;
    std::map<std::pair<std::string, std::uint32_t>, std::chrono::milliseconds> _delays;
    std::vector<Call> _calls;
    std::map<std::pair<std::string, std::uint32_t>, std::vector<WmiValue>> _answers;
    std::map<std::string, std::vector<WmiValue>> _defaultAnswers;
    std::map<std::pair<std::string, std::uint32_t>, std::string> _failures;
    std::set<std::string> _missing;
    std::set<int> _lackedModes;
    std::optional<std::string> _controlDenied;
    bool _partsAnswerApart = false;
    bool _keepsBoosts = true;
};
