/*
 * Builds a new instance from the stored device paths on each call.
 */
#include "SysfsWmiClass.h"

#include "SysfsWmiInstance.h"

std::unique_ptr<WmiInstance> SysfsWmiClass::firstInstance() {
    return std::make_unique<SysfsWmiInstance>(_hwmon, _platformProfile);
}
