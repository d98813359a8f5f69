// Asks every Quorvent that runs to close, as the tray's Exit would but without a box: each hands
// the laptop back to its firmware first. The installer runs it before it replaces or removes the
// program's files. It prints what it did, one line each; its exit status is 0 when none runs any
// longer, 1 when one still runs after PATIENCE, 2 when what stands under Quorvent's names was not
// made by Quorvent (it says what it found).
#include "InstanceLock.h"

#include <algorithm>
#include <iostream>

namespace {

constexpr std::chrono::seconds PATIENCE{30};

struct Program {
    const char* name;
    bool machineWide;
};

// As systemHardware() names them: the product, with the machine's lock where it controls the
// fans and one of the user's own where it only watches them, and the demo, once per user.
constexpr Program PROGRAMS[] = {{"quorvent", true}, {"quorvent", false}, {"quorvent-demo", false}};

} // namespace

int main() {
    int status = 0;
    bool anyClosed = false;
    for (const Program& program : PROGRAMS) {
        InstanceLock lock(instanceLockPlace(program.machineWide), program.name);
        try {
            switch (lock.askHolderToClose(PATIENCE)) {
            case InstanceLock::Closing::NobodyHeldIt:
                break;
            case InstanceLock::Closing::Closed:
                std::cout << program.name << " has closed" << std::endl;
                anyClosed = true;
                break;
            case InstanceLock::Closing::StillHeld:
                std::cout << program.name << " is still running " << PATIENCE.count()
                          << " s after it was asked to close" << std::endl;
                status = std::max(status, 1);
                break;
            }
        } catch (const InstanceLock::Untrusted& failure) {
            std::cout << "Cannot ask " << program.name << " to close: " << failure.what()
                      << std::endl;
            status = 2;
        }
    }
    if (status == 0 && !anyClosed)
        std::cout << "No Quorvent was running" << std::endl;
    return status;
}
