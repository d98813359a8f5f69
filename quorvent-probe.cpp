// Prints what the hardware layer sees of the vendor's thermal interface: the fans with their
// sensors, each sensor's temperature and each fan's speed. It only reads; it changes nothing.
// Exit status: 0 when the vendor class was found with its fans, 2 when it is missing (or the
// command line is wrong), 3 when it cannot be instantiated, 4 when reading it failed, 5 when it
// reports no fan.
#include "AWCCThermal.h"
#include "ProgramUsage.h"
#include "SystemWmiClient.h"

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

bool isOption(const std::string& argument, const ProgramUsage::Option& option) {
    return argument == option.shortSpelling || argument == option.longSpelling;
}

// The probe has no option of its own, and Qt's parser is not there to read its command line:
// read by hand, the same way. Answers help and version, or says what is wrong, before anything
// reads the hardware, and returns the status to exit with; nothing when the probe is to run.
std::optional<int> answerCommandLine(const std::vector<std::string>& arguments) {
    const ProgramUsage usage("quorvent-probe", QUORVENT_VERSION,
                             "Prints what Quorvent sees of the laptop's cooling: the devices it "
                             "reaches the\nhardware through, the fans with their sensors, each "
                             "temperature and each fan\nspeed. It only reads: it changes "
                             "nothing.\n");
    bool help = false;
    bool version = false;
    std::optional<std::string> unknown;
    std::optional<std::string> unexpected;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        const bool option = !optionsEnded && argument.size() > 1 && argument.front() == '-';
        if (option && argument == "--")
            optionsEnded = true;
        else if (option && isOption(argument, ProgramUsage::HELP))
            help = true;
        else if (option && isOption(argument, ProgramUsage::VERSION))
            version = true;
        else if (option && !unknown)
            unknown = argument;
        else if (!option && !unexpected)
            unexpected = argument;
    }
    // A wrong command line is said first, whatever else it asks for, as Qt's parser does.
    if (unknown || unexpected) {
        std::cerr << (unknown ? usage.unknownOption(*unknown)
                              : usage.unexpectedArgument(*unexpected));
        return ProgramUsage::WRONG_COMMAND_LINE;
    }
    if (!help && !version)
        return std::nullopt;
    std::cout << (help ? usage.help() : usage.version());
    return 0;
}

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

int main(int argc, char** argv) {
    if (const std::optional<int> answered =
            answerCommandLine(std::vector<std::string>(argv + 1, argv + argc)))
        return *answered;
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
