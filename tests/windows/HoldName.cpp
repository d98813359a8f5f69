// Takes a name that Quorvent uses, as any other program could: makes the mutex or the pipe NAME
// with the access that SDDL states (the system's default without it), writes "held" and keeps it
// until its standard input ends.
//   HoldName mutex|pipe NAME [SDDL]
// Exit status 0 once let go, 1 when the object could not be made, 3 when the system would not
// take the owner that SDDL names (only a process with the right to restore files may name
// another owner than itself), 2 on a wrong command line.
#include <windows.h>

#include <sddl.h>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string kind = argc > 2 ? argv[1] : "";
    if (kind != "mutex" && kind != "pipe") {
        std::cerr << "usage: HoldName mutex|pipe NAME [SDDL]" << std::endl;
        return 2;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (argc > 3 && !ConvertStringSecurityDescriptorToSecurityDescriptorA(argv[3], SDDL_REVISION_1,
                                                                          &descriptor, nullptr)) {
        std::cerr << "HoldName: not a security descriptor: " << argv[3] << std::endl;
        return 2;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    SECURITY_ATTRIBUTES* access = descriptor ? &attributes : nullptr;
    // A pipe takes callers without ever being told to: they reach it as soon as it is made.
    HANDLE held = kind == "mutex" ? CreateMutexA(access, TRUE, argv[2])
                                  : CreateNamedPipeA(argv[2], PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                                     PIPE_UNLIMITED_INSTANCES, 0, 0, 0, access);
    if (!held || held == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        std::cerr << "HoldName: cannot make the " << kind << " " << argv[2] << ": error " << error
                  << std::endl;
        return error == ERROR_INVALID_OWNER ? 3 : 1;
    }
    std::cout << "held" << std::endl;
    for (char ignored; std::cin.get(ignored);) {
    }
    return 0;
}
