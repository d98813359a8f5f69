#pragma once

#include <string>
#include <variant>
#include <vector>

// How the program was asked to start.
struct StartOptions {
    // Hidden in the tray, as at login, where there is a tray to hide in.
    bool inTray = false;
};

// Reads `arguments`, the command line after the program's name, before anything else is done:
// before the toolkit, which would need a display, and before the hardware, the single-instance
// lock or a running instance of the program is reached. Returns the options to start with; or,
// after writing the help or the version on standard output, or why the command line is wrong on
// standard error, the status to exit with. The toolkit's own options (-platform, -style) are not
// the program's, and are wrong like any other unknown option.
std::variant<StartOptions, int> readCommandLine(const std::vector<std::string>& arguments);
