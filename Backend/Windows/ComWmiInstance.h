#pragma once

#include "WmiInstance.h"

#include <memory>

struct IWbemServices;
struct IWbemClassObject;

// One instance of a WMI class reached through COM. Its methods take one integer, whatever the
// name of their first in-parameter (by the ID qualifiers; any later ones stay empty), and give
// their out-parameters in the order of their ID qualifiers, with the return value last.
class ComWmiInstance : public WmiInstance {
public:
    // Keeps references of its own to all three.
    ComWmiInstance(IWbemServices* services, IWbemClassObject* classObject,
                   IWbemClassObject* instance);
    ~ComWmiInstance() override;

    bool hasMethod(const std::string& name) const override;
    std::vector<WmiValue> invoke(const std::string& method, std::uint32_t arg) override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
