#include "SystemWmiClient.h"

#ifdef _WIN32
#include "ComWmiClient.h"

std::unique_ptr<WmiClient> makeSystemWmiClient() {
    return std::make_unique<ComWmiClient>();
}
#else
#include "UnavailableWmiClient.h"

std::unique_ptr<WmiClient> makeSystemWmiClient() {
    return std::make_unique<UnavailableWmiClient>();
}
#endif

SystemHardware systemHardware() {
    return {"quorvent", true};
}
