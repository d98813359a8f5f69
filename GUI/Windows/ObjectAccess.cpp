/*
 * Builds the security attributes for Quorvent's own kernel objects, and judges whether an existing
 * object has an equally narrow access. The judgement reads the owner and the access list, compares
 * each account with the accepted ones, and joins every objection into one text. An empty text
 * means no objection, so whatever cannot be read has to yield words.
 */
#include "ObjectAccess.h"

#include "WideText.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

namespace {

// The administrators own it; the list is protected from inherited entries and grants full access
// to SYSTEM and the administrators.
constexpr const wchar_t* OWN_ACCESS = L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)";

struct LocalFreeing {
    void operator()(void* memory) const { LocalFree(memory); }
};

// This process's user.
std::vector<BYTE> thisUser() {
    std::vector<BYTE> user;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return user;
    DWORD size = 0;
    // This call is expected to fail: with no buffer it only reports the size needed.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user.resize(size);
    // On failure the result is empty, and Trusted::has() then accepts SYSTEM and the
    // administrators alone.
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size))
        user.clear();
    CloseHandle(token);
    return user;
}

// SYSTEM, the administrators and, where asked, this process's user, looked up once.
class Trusted {
public:
    explicit Trusted(AlsoTrusted also) {
        if (also == AlsoTrusted::ThisUser)
            _user = thisUser();
    }

    bool has(PSID sid) const {
        if (IsWellKnownSid(sid, WinLocalSystemSid) ||
            IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
            return true;
        return !_user.empty() &&
               EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(_user.data())->User.Sid);
    }

private:
    // A TOKEN_USER followed by its SID, which User.Sid points to inside this same buffer. Moving
    // the vector keeps that pointer good; a copy would still point into the original.
    std::vector<BYTE> _user;
};

// The account's name where the system knows it, its SID otherwise.
std::string accountText(PSID sid) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = std::size(name);
    DWORD domainSize = std::size(domain);
    SID_NAME_USE use;
    // Some accounts have no domain: Everyone is shown as "Everyone", while the system account
    // reads "NT AUTHORITY\SYSTEM" on an English Windows.
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        return domainSize > 0 ? narrow(domain) + "\\" + narrow(name) : narrow(name);
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return "an unknown account";
    const std::string sidText = narrow(text);
    LocalFree(text);
    return sidText;
}

// Whom the access list lets in besides the trusted: empty when nobody.
std::string alsoLetIn(const ACL* dacl, const Trusted& trusted) {
    // A null list grants everyone full access, unlike an empty list, which grants nobody any and
    // passes the loop without objection.
    if (!dacl)
        return "open to everyone (it has no access list)";
    std::string others;
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), index, &entry))
            return "with an access list that cannot be read";
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // A denial only takes access away, so it lets nobody in.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        // Entries of other kinds may place the SID elsewhere, so they are refused rather than read
        // with the wrong layout.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return "with an access rule of a kind that Quorvent never gives";
        PSID sid = const_cast<DWORD*>(&static_cast<const ACCESS_ALLOWED_ACE*>(entry)->SidStart);
        // The rights granted do not matter, even reading alone counts. Entries for Everyone and
        // for Users give "open to Everyone, BUILTIN\Users".
        if (!trusted.has(sid))
            others += (others.empty() ? "open to " : ", ") + accountText(sid);
    }
    return others;
}

} // namespace

OwnAccess::OwnAccess() {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(OWN_ACCESS, SDDL_REVISION_1, &_descriptor,
                                                         nullptr);
    // FALSE keeps child processes from inheriting the handles. The descriptor is only pointed to,
    // so attributes() is good only while this object lives.
    _attributes = {sizeof _attributes, _descriptor, FALSE};
}

OwnAccess::~OwnAccess() {
    LocalFree(_descriptor);
}

// The handle needs the right to read the object's security; without it the failure itself is
// returned as the reason for distrust.
std::string distrust(HANDLE handle, AlsoTrusted also) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status = GetSecurityInfo(handle, SE_KERNEL_OBJECT,
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                         &owner, nullptr, &dacl, nullptr, &descriptor);
    if (status != ERROR_SUCCESS)
        return "who made it cannot be read (error " + std::to_string(status) + ")";
    // The owner and the list point into this one block, so it is freed only on return, after both
    // have been examined.
    const std::unique_ptr<void, LocalFreeing> freed(descriptor);
    const Trusted trusted(also);
    std::string why;
    if (!owner)
        why = "owned by nobody";
    else if (!trusted.has(owner))
        why = "owned by " + accountText(owner);
    const std::string others = alsoLetIn(dacl, trusted);
    // Both objections are reported together, as in "owned by PC\anna, open to Everyone".
    if (!others.empty())
        why += (why.empty() ? "" : ", ") + others;
    return why;
}
