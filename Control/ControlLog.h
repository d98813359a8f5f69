#pragma once

#include "AWCCThermal.h"

#include <QString>

#include <iostream>

// One line of the program's log, on standard output, written at once: a signal may end the
// process at any moment.
inline void logLine(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

// A fan's unit as the log and the window name it.
inline QString unitOf(int fanIdx) {
    return fanIdx == AWCCThermal::GPUFanIdx ? "GPU" : "CPU";
}
