#pragma once

#include <windows.h>

#include <string>

// The access of the kernel objects that Quorvent names for the whole machine (its private
// namespace, the lock, the close request) and of the pipe it is called up on: what it gives them,
// and whether an object found under one of those names has it. A name can be taken first by any
// user, so an object that is there already is believed only when SYSTEM or the administrators own
// it and nobody else may use it.
class OwnAccess {
public:
    // SYSTEM and the administrators alone, owned by the administrators.
    OwnAccess();
    ~OwnAccess();
    OwnAccess(const OwnAccess&) = delete;
    OwnAccess& operator=(const OwnAccess&) = delete;

    SECURITY_ATTRIBUTES* attributes() { return &_attributes; }

private:
    PSECURITY_DESCRIPTOR _descriptor = nullptr;
    SECURITY_ATTRIBUTES _attributes = {};
};

// Whom an object may also belong to and let in, besides SYSTEM and the administrators: the pipe
// of this user's own instance is this user's.
enum class AlsoTrusted { Nobody, ThisUser };

// Empty when the object `handle` is owned by SYSTEM or the administrators (or `also`) and lets
// nobody else in; otherwise what it is, for a person to act on: "owned by NAME, open to NAME".
std::string distrust(HANDLE handle, AlsoTrusted also = AlsoTrusted::Nobody);
