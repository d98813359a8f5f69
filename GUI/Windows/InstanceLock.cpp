/*
 * Lets one instance at a time hold a named kernel mutex, and lets another instance ask the holder
 * to close through an auto-reset event beside it. Taking makes or opens the mutex, tries it
 * without waiting, and makes the event only once the mutex is owned. Asking opens both, sets the
 * event and waits for the mutex to come free. For the machine-wide place the private namespace is
 * set up first, since the object names are built from it, and objects found there already are
 * checked before use.
 */
#include "InstanceLock.h"

#include "MachineNamespace.h"
#include "ObjectAccess.h"
#include "WideText.h"

#include <windows.h>

#include <memory>
#include <string>

namespace {

// The create and open calls used here return null on failure, which unique_ptr does not pass to
// its deleter, so testing the pointer is enough.
struct HandleClosing {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleClosing>;

bool isMachineWide(const std::filesystem::path& place) {
    return place.string() == "Global\\";
}

// The user's name made fit for an object name: a backslash would be read as a namespace separator,
// and it and each unit outside ASCII become an underscore, so "Jürgen" gives "J_rgen".
std::string userName() {
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(name, &size))
        return "user";
    std::string text;
    for (const wchar_t* c = name; *c; ++c)
        text += *c < 128 && *c != L'\\' ? static_cast<char>(*c) : '_';
    return text;
}

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t heldAs(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

// What the event that asks the holder to close is named after the lock.
constexpr const char* CLOSE_REQUEST = "-close";

// A named mutex, which the kernel hands on, abandoned, when its holder dies; or the event beside
// it.
enum class Kind { Mutex, Event };

std::string kindName(Kind kind) {
    return kind == Kind::Mutex ? "mutex" : "event";
}

// Windows reports ERROR_INVALID_HANDLE when the name belongs to an object of another type, since
// mutexes, events and other kernel objects share one set of names.
std::string cannotUse(Kind kind, const std::string& shown, DWORD error) {
    if (error == ERROR_INVALID_HANDLE)
        return shown + " is taken by an object that is not a " + kindName(kind) +
               ", which Quorvent did not make";
    if (error == ERROR_ACCESS_DENIED)
        return shown + " is a " + kindName(kind) +
               " that this Quorvent may not use: Quorvent did not make it, or this Quorvent runs "
               "without the administrators' rights";
    return "Cannot use the " + kindName(kind) + " " + shown + ": error " + std::to_string(error);
}

// An object of the machine's that was there already is believed only with Quorvent's access.
void believe(const Handle& object, Kind kind, const std::string& shown) {
    const std::string why = distrust(object.get());
    if (!why.empty())
        throw InstanceLock::Untrusted(shown + " is a " + kindName(kind) +
                                      " that Quorvent did not make: it is " + why);
}

// Makes the object `name` (`shown` to a person), or opens the one there. The machine's is given
// Quorvent's own access. The event resets itself once the holder has seen it set.
Handle makeObject(Kind kind, const std::wstring& name, const std::string& shown, bool machineWide) {
    // Must outlive the creation below, because the attributes point to the descriptor it owns.
    OwnAccess access;
    SECURITY_ATTRIBUTES* attributes = machineWide ? access.attributes() : nullptr;
    // Cleared so that an ERROR_ALREADY_EXISTS read below can only come from the creation.
    SetLastError(ERROR_SUCCESS);
    // The mutex is made unowned: ownership comes from the wait in tryTake(), the same way whether
    // it was made or opened.
    Handle object(kind == Kind::Mutex ? CreateMutexW(attributes, FALSE, name.c_str())
                                      : CreateEventW(attributes, FALSE, FALSE, name.c_str()));
    const DWORD error = GetLastError();
    if (!object)
        throw InstanceLock::Untrusted(cannotUse(kind, shown, error));
    // Windows ignores the attributes when the object exists, so its access is whatever its maker
    // chose and has to be checked.
    if (machineWide && error == ERROR_ALREADY_EXISTS)
        believe(object, kind, shown);
    return object;
}

// Opens the object `name` that an instance made: none when there is none.
Handle openObject(Kind kind, const std::wstring& name, const std::string& shown, bool machineWide) {
    Handle object(kind == Kind::Mutex ? OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str())
                                      : OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str()));
    if (!object) {
        const DWORD error = GetLastError();
        // Only a missing name means that no instance is there; a refusal or an object of another
        // type throws, so it is not mistaken for absence.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {};
        throw InstanceLock::Untrusted(cannotUse(kind, shown, error));
    }
    if (machineWide)
        believe(object, kind, shown);
    return object;
}

// An abandoned mutex also passes to the waiter, so a holder that crashed does not block the next
// one. A timeout or a failed wait counts as not taken.
bool isTaken(DWORD waited) {
    return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

} // namespace

// A prefix for kernel object names, not a folder: "Global\" is seen from all sessions, "Local\"
// from the current one.
std::filesystem::path instanceLockPlace(bool sharedByAllUsers, const std::filesystem::path&) {
    return sharedByAllUsers ? "Global\\" : "Local\\";
}

std::filesystem::path instanceLockPlace(bool sharedByAllUsers) {
    return instanceLockPlace(sharedByAllUsers, {});
}

// A lock that is not machine-wide carries the user's name, so users sharing a session do not
// collide: "quorvent" becomes "quorvent-anna" for anna.
InstanceLock::InstanceLock(std::filesystem::path place, std::string name)
    : _place(std::move(place)), _name(std::move(name)) {
    if (!isMachineWide(_place))
        _name += '-' + userName();
}

// -1 stands for no handle. Windows lets only the thread that took the mutex release it, so this
// must run on the thread that called tryTake(). Without the release, a waiter with its own handle
// would wait until that thread ended.
InstanceLock::~InstanceLock() {
    if (_handle != -1) {
        ReleaseMutex(handleOf(_handle));
        CloseHandle(handleOf(_handle));
    }
    if (_closeRequest != -1)
        CloseHandle(handleOf(_closeRequest));
}

// For the machine-wide place this is right only after _namespace is set, which is why tryTake()
// and askHolderToClose() set it first.
std::wstring InstanceLock::objectName(const std::string& suffix) const {
    return _namespace ? _namespace->objectName(_name + suffix)
                      : widen(_place.string() + _name + suffix);
}

std::string InstanceLock::shownName(const std::string& suffix) const {
    return _namespace ? _namespace->shownName(_name + suffix) : _place.string() + _name + suffix;
}

bool InstanceLock::tryTake() {
    const bool machineWide = isMachineWide(_place);
    if (machineWide)
        _namespace = std::make_unique<MachineNamespace>(MachineNamespace::Use::MakeOrOpen);
    Handle mutex = makeObject(Kind::Mutex, objectName(""), shownName(""), machineWide);
    // Zero timeout: this only tries. On failure the local handle closes and the holder's event is
    // left untouched.
    if (!isTaken(WaitForSingleObject(mutex.get(), 0)))
        return false;
    // Stored before the event is made, so that the destructor still releases the mutex if
    // makeObject() throws.
    _handle = heldAs(mutex.release());
    Handle request =
        makeObject(Kind::Event, objectName(CLOSE_REQUEST), shownName(CLOSE_REQUEST), machineWide);
    // A request still set was made of the holder before this one.
    ResetEvent(request.get());
    _closeRequest = heldAs(request.release());
    return true;
}

InstanceLock::Closing InstanceLock::askHolderToClose(std::chrono::milliseconds patience) {
    const bool machineWide = isMachineWide(_place);
    if (machineWide) {
        // Asking must not create anything, so a missing namespace already answers that nobody
        // holds the lock.
        _namespace = std::make_unique<MachineNamespace>(MachineNamespace::Use::OpenOnly);
        if (!_namespace->exists())
            return Closing::NobodyHeldIt;
    }
    const Handle request =
        openObject(Kind::Event, objectName(CLOSE_REQUEST), shownName(CLOSE_REQUEST), machineWide);
    const Handle mutex =
        request ? openObject(Kind::Mutex, objectName(""), shownName(""), machineWide) : Handle();
    if (!mutex)
        return Closing::NobodyHeldIt;
    // Set before the wait, as the holder gives up the mutex only after seeing it. The open mutex
    // handle keeps the object alive even if the holder exits in between.
    SetEvent(request.get());
    if (!isTaken(WaitForSingleObject(mutex.get(), static_cast<DWORD>(patience.count()))))
        return Closing::StillHeld;
    // The mutex was taken only to learn that it is free; it is given back so that a later
    // tryTake() by any instance can succeed.
    ReleaseMutex(mutex.get());
    return Closing::Closed;
}

InstanceLock::Holder InstanceLock::holder() const {
    return {};
}

// The name without its place: "quorvent-anna" for a user's lock, plain "quorvent" for the
// machine's.
std::string InstanceLock::serverName() const {
    return _name;
}
