#pragma once

#include <windows.h>

#include <string>

// Where Quorvent's objects for the whole machine lie: a private namespace bounded by the
// administrators group. Only a process with the administrators' rights in force may make it, and
// Quorvent gives it an access list of SYSTEM and the administrators, so that no ordinary user can
// take a name in it first, as anyone can in "Global\". It is made, or opened where another
// administrator's Quorvent made it; one found is believed only with that access.
//
// Where the system has no private namespaces (Wine has none), the objects lie in "Global\"
// instead, where each one found there is checked the same way before it is believed.
class MachineNamespace {
public:
    enum class Use { MakeOrOpen, OpenOnly };

    // Throws InstanceLock::Untrusted when it cannot be made or opened, or when the one found has
    // another access.
    explicit MachineNamespace(Use use);
    ~MachineNamespace();
    MachineNamespace(const MachineNamespace&) = delete;
    MachineNamespace& operator=(const MachineNamespace&) = delete;

    // Whether it is there to use: false only when it was to be opened and nobody made it.
    bool exists() const { return _namespace || !_isPrivate; }
    // Whether it is a private namespace, rather than "Global\".
    bool isPrivate() const { return _isPrivate; }
    // The name of the object `name` in it, as the system's calls take it.
    std::wstring objectName(const std::string& name) const;
    // The same for a person: "quorvent in the administrators' private namespace Quorvent", or
    // "Global\quorvent".
    std::string shownName(const std::string& name) const;

private:
    bool open();

    HANDLE _boundary = nullptr;
    HANDLE _namespace = nullptr;
    bool _isPrivate = false;
};
