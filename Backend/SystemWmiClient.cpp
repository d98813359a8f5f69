#include "SystemWmiClient.h"

#include "UnavailableWmiClient.h"

std::unique_ptr<WmiClient> makeSystemWmiClient() {
    return std::make_unique<UnavailableWmiClient>();
}
