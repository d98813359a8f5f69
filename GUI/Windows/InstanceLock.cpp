/*
 * Keeps a single instance running through a named kernel mutex. instanceLockPlace() picks the
 * namespace, "Global\" for the whole machine or "Local\" for one logon session, and the
 * constructor settles the name within it. tryTake() makes or opens that mutex and tries to own it
 * without waiting. Ownership then lasts until the destructor, which must run on the thread that
 * took the lock, since Windows lets no other thread release a mutex.
 */
#include "InstanceLock.h"

#include <windows.h>

#include <sddl.h>

#include <string>

namespace {

// The machine's lock may be made and taken by SYSTEM and the administrators alone, whom the
// program needs anyway; no ordinary user can make a Global object first.
constexpr const wchar_t* MACHINE_LOCK_ACCESS = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";

// Widens one char at a time, which is right for ASCII; userName() yields nothing else.
std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

bool isMachineWide(const std::filesystem::path& place) {
    return place.string() == "Global\\";
}

std::string userName() {
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(name, &size))
        return "user";
    std::string text;
    // A backslash may not stand in a mutex name after the namespace prefix, and wide() needs
    // ASCII, so "Zoë" becomes "Zo_".
    for (const wchar_t* c = name; *c; ++c)
        text += *c < 128 && *c != L'\\' ? static_cast<char>(*c) : '_';
    return text;
}

class SecurityDescriptor {
public:
    explicit SecurityDescriptor(const wchar_t* text) {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &_descriptor,
                                                             nullptr);
    }
    // The conversion allocates the descriptor with LocalAlloc, so it is freed by LocalFree, which
    // accepts null.
    ~SecurityDescriptor() { LocalFree(_descriptor); }
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;
    PSECURITY_DESCRIPTOR get() const { return _descriptor; }

private:
    PSECURITY_DESCRIPTOR _descriptor = nullptr;
};

} // namespace

std::filesystem::path instanceLockPlace(bool sharedByAllUsers, const std::filesystem::path&) {
    return sharedByAllUsers ? "Global\\" : "Local\\";
}

std::filesystem::path instanceLockPlace(bool sharedByAllUsers) {
    return instanceLockPlace(sharedByAllUsers, {});
}

InstanceLock::InstanceLock(std::filesystem::path place, std::string name)
    : _place(std::move(place)), _name(std::move(name)) {
    // A machine-wide name must be the same for all users, or they would not exclude one another.
    if (!isMachineWide(_place))
        _name += '-' + userName();
}

InstanceLock::~InstanceLock() {
    if (_handle != -1) {
        ReleaseMutex(reinterpret_cast<HANDLE>(_handle));
        CloseHandle(reinterpret_cast<HANDLE>(_handle));
    }
}

// A named mutex: the kernel hands it on, abandoned, when its holder dies.
bool InstanceLock::tryTake() {
    // Must outlive the CreateMutexW call, as `attributes` merely points into it.
    const SecurityDescriptor access(MACHINE_LOCK_ACCESS);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, access.get(), FALSE};
    const std::wstring name = wide(_place.string() + _name);
    HANDLE mutex = CreateMutexW(isMachineWide(_place) ? &attributes : nullptr, FALSE, name.c_str());
    if (!mutex) {
        // Made by another administrator's instance, whose access list keeps this one out.
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return false;
        throw Untrusted("Cannot make the lock " + _place.string() + _name + ": error " +
                        std::to_string(GetLastError()));
    }
    _handle = reinterpret_cast<std::intptr_t>(mutex);
    // A zero timeout asks without blocking. The mutex was made unowned, so maker and later openers
    // compete here alike.
    const DWORD taken = WaitForSingleObject(mutex, 0);
    if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED)
        return true;
    // Held elsewhere: back to -1, so that the destructor does not release a mutex this instance
    // never owned.
    CloseHandle(mutex);
    _handle = -1;
    return false;
}

InstanceLock::Holder InstanceLock::holder() const {
    return {};
}

std::string InstanceLock::serverName() const {
    return _name;
}
