// Prints what the hardware layer sees of the vendor's thermal interface: the fans with their
// sensors, each sensor's temperature and each fan's speed. It only reads; it changes nothing.
// Exit status: 0 when the vendor class was found with its fans, 2 when it is missing, 3 when it
// cannot be instantiated, 4 when reading it failed, 5 when it reports no fan.
#include "AWCCThermal.h"
#include "SystemWmiClient.h"

#include <exception>
#include <iostream>
#include <string>

namespace {

std::string shown(const Reading& reading, const char* unit) {
    return reading ? std::to_string(*reading) + unit : "no reading";
}

void printFans(AWCCThermal& thermal) {
    std::cout << "Fans: " << thermal.fanIds().size() << '\n';
    for (const auto& [fanId, sensorIds] : thermal.fanTable()) {
        std::cout << "  fan " << fanId << ", sensors:";
        for (const int sensorId : sensorIds)
            std::cout << ' ' << sensorId;
        std::cout << '\n';
    }
    const std::vector<Reading> temps = thermal.getAllTemp();
    for (std::size_t i = 0; i < temps.size(); ++i)
        std::cout << "Sensor " << thermal.sensorIds()[i] << ": " << shown(temps[i], " C") << '\n';
    const std::vector<Reading> rpms = thermal.getAllFanRPM();
    for (std::size_t i = 0; i < rpms.size(); ++i)
        std::cout << "Fan " << thermal.fanIds()[i] << ": " << shown(rpms[i], " RPM") << '\n';
}

} // namespace

int main() {
    // In the words of the platform: the vendor's WMI class on Windows, the driver on Linux.
    const std::string reachedThrough = systemHardware().interfaceName;
    for (const std::string& line : systemHardwareReport())
        std::cout << line << '\n';
    try {
        AWCCThermal thermal(*makeSystemWmiClient());
        printFans(thermal);
        if (thermal.fanIds().empty()) {
            std::cout << "No fan was found: Quorvent would have nothing to watch or cool.\n";
            return 5;
        }
        return 0;
    } catch (const NoAWCCWMIClass&) {
        std::cout << reachedThrough << " not found in the system\n";
        return 2;
    } catch (const CannotInstAWCCWMI&) {
        std::cout << "Couldn't instantiate " << reachedThrough << '\n';
        return 3;
    } catch (const std::exception& failure) {
        std::cout << "Reading the " << reachedThrough << " failed: " << failure.what() << '\n';
        return 4;
    }
}
