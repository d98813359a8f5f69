/*
 * Picks, at compile time, the client that getClass() calls go through: COM on Windows, the
 * driver's files on Linux, elsewhere one that refuses every lookup. Both non-Linux branches share
 * one systemHardware(), which keeps the default interface name; Linux puts LINUX_DRIVER in its
 * place.
 */
#include "SystemWmiClient.h"

#ifdef _WIN32
#include "ComWmiClient.h"

std::unique_ptr<WmiClient> makeSystemWmiClient() {
    return std::make_unique<ComWmiClient>();
}

// WMI has nothing to show before the class is asked for.
std::vector<std::string> systemHardwareReport() {
    return {};
}
#elif defined(__linux__)
#include "SysfsWmiClient.h"

std::unique_ptr<WmiClient> makeSystemWmiClient() {
    return std::make_unique<SysfsWmiClient>();
}

std::vector<std::string> systemHardwareReport() {
    return SysfsWmiClient().report();
}

SystemHardware systemHardware() {
    return {"quorvent", true, LINUX_DRIVER};
}
#else
#include "UnavailableWmiClient.h"

std::unique_ptr<WmiClient> makeSystemWmiClient() {
    return std::make_unique<UnavailableWmiClient>();
}

std::vector<std::string> systemHardwareReport() {
    return {};
}
#endif

#ifndef __linux__
SystemHardware systemHardware() {
    return {"quorvent", true};
}
#endif
