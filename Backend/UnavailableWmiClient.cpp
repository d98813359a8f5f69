/*
 * Stands in where there is no WMI: getClass() throws a WmiError naming the class and namespace,
 * and never returns.
 */
#include "UnavailableWmiClient.h"

#include "WmiError.h"

std::unique_ptr<WmiClass> UnavailableWmiClient::getClass(const std::string& wmiNamespace,
                                                         const std::string& className) {
    throw WmiError("Cannot get " + className + " from " + wmiNamespace +
                   ": WMI is only available on Windows");
}
