#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#ifdef _WIN32
class MachineNamespace;
#endif

// The lock that keeps to one controller per laptop (or per user, for a simulated one). The kernel
// drops it when its holder dies, so a crashed instance blocks nobody, and it lies where no other
// user can take it first or plant something in its place.
class InstanceLock {
public:
    // The lock or its place cannot be trusted or used; the text says what was found, and where.
    class Untrusted : public std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Who holds a lock that this instance could not take, as far as the holder left word.
    struct Holder {
        std::int64_t pid = 0;
        std::optional<std::uint32_t> uid;
    };

    // Unix: `place` is the folder of the lock and the socket. Windows: "Global\\" for the
    // machine's lock, which lies in a namespace of the administrators' own (see MachineNamespace),
    // or "Local\\" for one in this user's session.
    InstanceLock(std::filesystem::path place, std::string name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock and leaves word of this process in it: true. False when another instance
    // holds it. Throws Untrusted.
    bool tryTake();
    // The other instance, once tryTake() has returned false.
    Holder holder() const;
    // The name that the instance holding the lock listens on for call-ups.
    std::string serverName() const;

#ifdef _WIN32
    // The event that another program sets to ask the holder to close (quorvent-close), once
    // tryTake() has returned true: a handle to wait on.
    std::intptr_t closeRequest() const {
        return _closeRequest;
    }

    enum class Closing { NobodyHeldIt, Closed, StillHeld };
    // Asks the instance that holds this lock to close, and waits up to `patience` for it to let go
    // of the lock. Throws Untrusted.
    Closing askHolderToClose(std::chrono::milliseconds patience);
#endif

private:
    std::filesystem::path _place;
    std::string _name;
    std::intptr_t _handle = -1;
#ifdef _WIN32
    std::wstring objectName(const std::string& suffix) const;
    std::string shownName(const std::string& suffix) const;

    std::unique_ptr<MachineNamespace> _namespace;
    std::intptr_t _closeRequest = -1;
#endif
};

// The place for the lock of hardware that all users share, or of one user's own: on Linux
// `machineFolder` where root (or root and the package's group) alone may write, made there when
// this runs as root; where there is none, a folder of this user's own found from the uid alone
// (/run/user/UID, else /tmp/quorvent-UID), which is said on standard error. One user's hardware
// (a simulated laptop) has its lock in the session's runtime folder ($XDG_RUNTIME_DIR) where it is
// private. Throws InstanceLock::Untrusted when not even the user's folder can be trusted.
std::filesystem::path instanceLockPlace(bool sharedByAllUsers,
                                        const std::filesystem::path& machineFolder);
// The same in the platform's own machine-wide place: /run/quorvent on Linux, which the package
// makes writable by root and the quorvent group alone.
std::filesystem::path instanceLockPlace(bool sharedByAllUsers);
