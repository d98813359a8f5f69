#pragma once

#include "CoolingUnit.h"
#include "Workload.h"

#include "WmiInstance.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

// A Dell G15 5515 as its AWCC WMI instance answers: fan 50 cools the CPU (sensor 1), fan 51 the
// GPU (sensor 6). Between calls it simulates the heat and the fans up to the clock's time.
class SimulatedG15 : public WmiInstance {
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    static constexpr int CPU_FAN_ID = 0x32;
    static constexpr int GPU_FAN_ID = 0x33;
    static constexpr int CPU_SENSOR_ID = 1;
    static constexpr int GPU_SENSOR_ID = 6;
    static constexpr std::int64_t SUCCESS = 0;
    static constexpr std::int64_t FAILURE = 0xFFFFFFFF;

    SimulatedG15(Clock clock, std::uint32_t seed);

    bool hasMethod(const std::string& name) const override;
    std::vector<WmiValue> invoke(const std::string& method, std::uint32_t arg) override;

    // Switches for tests.
    void setWorkload(Workload::Profile profile);
    void setSensorFailing(int sensorId, bool failing);
    void setMethodMissing(const std::string& method, bool missing);
    void setModeChangeFailing(bool failing) {
        const std::lock_guard locked(_lock);
        _modeChangeFailing = failing;
    }

    // The last mode code applied, and a fan's boost, as the hardware holds them.
    int modeCode() const {
        const std::lock_guard locked(_lock);
        return _modeCode;
    }
    int boost(int fanId) const;

private:
    static constexpr double STEP_S = 0.1;

    void catchUp();
    const CoolingUnit* unitOfFan(int fanId) const;
    CoolingUnit* unitOfFan(int fanId);
    CoolingUnit* unitOfSensor(int sensorId);
    std::int64_t thermalInformation(int operation, int id);
    std::int64_t fanSensors(int operation, int fanId, int index);
    std::int64_t thermalControl(int operation, int operand, int value);
    std::int64_t applyMode(int modeCode);

    // The program asks from its hardware thread while a test or a scenario changes the laptop.
    mutable std::recursive_mutex _lock;
    Clock _clock;
    std::chrono::milliseconds _simulatedUntil;
    Workload _workload;
    CoolingUnit _cpu;
    CoolingUnit _gpu;
    int _modeCode;
    std::set<int> _failingSensors;
    std::set<std::string> _missingMethods;
    bool _modeChangeFailing = false;
};
