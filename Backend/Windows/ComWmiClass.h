#pragma once

#include "WmiClass.h"

#include <memory>
#include <string>

struct IWbemServices;
struct IWbemClassObject;

// A WMI class reached through COM.
class ComWmiClass : public WmiClass {
public:
    // Keeps references of its own to both.
    ComWmiClass(IWbemServices* services, IWbemClassObject* classObject, std::string className);
    ~ComWmiClass() override;

    std::unique_ptr<WmiInstance> firstInstance() override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
