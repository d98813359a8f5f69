/*
 * Makes or opens the private namespace that holds the machine-wide objects, and builds their
 * names. The constructor bounds it by the administrators' SID, then creates or opens it, and
 * checks one that it only opened. Where the system gives no boundary descriptor, both handles stay
 * null and names fall back to "Global\".
 */
#include "MachineNamespace.h"

#include "InstanceLock.h"
#include "ObjectAccess.h"
#include "WideText.h"

namespace {

// Serves as the boundary's name, the namespace's name and the prefix of object names, so instances
// find each other only while they agree on it.
constexpr const wchar_t* NAMESPACE = L"Quorvent";
constexpr const char* SHOWN_NAMESPACE = "the administrators' private namespace Quorvent";
// Two makers may race: each opens what the other made, or makes again what went with its maker.
constexpr int ATTEMPTS = 3;

[[noreturn]] void fail(const std::string& what) {
    throw InstanceLock::Untrusted(what + " " + SHOWN_NAMESPACE + ": error " +
                                  std::to_string(GetLastError()));
}

bool isNotFound(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_NOT_FOUND;
}

} // namespace

MachineNamespace::MachineNamespace(Use use) {
    // Wine's is a stub that returns nothing.
    _boundary = CreateBoundaryDescriptorW(NAMESPACE, 0);
    if (!_boundary)
        return;
    _isPrivate = true;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) ||
        !AddSIDToBoundaryDescriptor(&_boundary, administrators))
        fail("Cannot bound");
    // If creation finds a namespace that is gone again by the time of open(), the next round
    // creates it. OpenOnly leaves after one round either way, and a null _namespace then makes
    // exists() false.
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        if (use == Use::MakeOrOpen) {
            OwnAccess access;
            _namespace = CreatePrivateNamespaceW(access.attributes(), _boundary, NAMESPACE);
            if (_namespace)
                return;
            if (GetLastError() != ERROR_ALREADY_EXISTS)
                fail("Cannot make");
        }
        if (open() || use == Use::OpenOnly)
            return;
    }
    fail("Cannot make or open");
}

MachineNamespace::~MachineNamespace() {
    // Flag 0 closes this handle without destroying the namespace, which other processes may still
    // be using.
    if (_namespace)
        ClosePrivateNamespace(_namespace, 0);
    if (_boundary)
        DeleteBoundaryDescriptor(_boundary);
}

// The namespace that another process made: false when there is none.
bool MachineNamespace::open() {
    _namespace = OpenPrivateNamespaceW(_boundary, NAMESPACE);
    if (!_namespace) {
        if (isNotFound(GetLastError()))
            return false;
        // Reasons other than absence throw, so a namespace that refuses access is not taken for a
        // missing one.
        fail("Cannot open");
    }
    // Any administrator's process could have made it, with whatever access it chose.
    const std::string why = distrust(_namespace);
    if (!why.empty())
        throw InstanceLock::Untrusted(std::string(SHOWN_NAMESPACE) +
                                      " was not made by Quorvent: it is " + why);
    return true;
}

// "quorvent-close" becomes "Quorvent\quorvent-close" in the private namespace and
// "Global\quorvent-close" otherwise.
std::wstring MachineNamespace::objectName(const std::string& name) const {
    return (_isPrivate ? std::wstring(NAMESPACE) + L"\\" : std::wstring(L"Global\\")) + widen(name);
}

std::string MachineNamespace::shownName(const std::string& name) const {
    return _isPrivate ? name + " in " + SHOWN_NAMESPACE : "Global\\" + name;
}
