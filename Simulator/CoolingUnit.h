#pragma once

// One cooling unit of the simulated laptop: a heat sink whose temperature relaxes towards what
// its heat load and its fan's airflow allow, and a fan that follows the thermal mode with
// spin-up and spin-down inertia.
class CoolingUnit {
public:
    enum class FanControl { Automatic, Maximum, Boost };

    struct Physics {
        double heatCapacityJPerK;
        double passiveWPerK; // conduction and convection with the fan stopped
        double fanWPerK;     // added at full fan speed
    };

    static constexpr double AMBIENT_C = 35;
    static constexpr double MAX_RPM = 5400;
    static constexpr double BOOST_BASE_RPM = 2200;

    CoolingUnit(Physics physics, double startTempC);

    void setFanControl(FanControl control) { _control = control; }
    void setBoost(int boost) { _boost = boost; }
    int boost() const { return _boost; }
    double temperature() const { return _tempC; }
    double rpm() const { return _rpm; }

    void advance(double seconds, double heatWatts);

private:
    double targetRpm() const;

    Physics _physics;
    double _tempC;
    double _rpm = 0;
    int _boost = 0;
    FanControl _control = FanControl::Automatic;
};
