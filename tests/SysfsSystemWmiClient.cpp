// Where the vendor class comes from in the programs the tests run over a fake sysfs tree: the
// alienware-wmi driver's files under the folder QUORVENT_SYSFS_ROOT names.
#include "SysfsWmiClient.h"
#include "SystemWmiClient.h"

#include <cstdlib>

namespace {

std::filesystem::path sysfsRoot() {
    const char* root = std::getenv("QUORVENT_SYSFS_ROOT");
    return root ? root : "";
}

} // namespace

std::unique_ptr<WmiClient> makeSystemWmiClient() {
    return std::make_unique<SysfsWmiClient>(sysfsRoot());
}

SystemHardware systemHardware() {
    return {"quorvent-sysfs", false, LINUX_DRIVER};
}

std::vector<std::string> systemHardwareReport() {
    return SysfsWmiClient(sysfsRoot()).report();
}
