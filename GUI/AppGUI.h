#pragma once

#include <string>
#include <vector>

// How the program was asked to start.
struct StartOptions {
    // Hidden in the tray, as at login, where there is a tray to hide in.
    bool inTray = false;
};

// The options in `arguments`, the command line after the program's name. Only --tray has a
// meaning; the rest is ignored, the toolkit's own options too.
StartOptions startOptions(const std::vector<std::string>& arguments);

// Brings up the toolkit, reaches the hardware, shows the window and runs the event loop until
// it closes; returns the loop's exit code. A failure to reach the hardware ends the process with
// status 1 after an error box.
int runApp(const StartOptions& options);

// From the program's first line on, a write that fails (to a pipe whose reader has gone, beyond the
// file size limit) fails and ends nothing: on Unix its signal is ignored.
void ignoreFailedWriteSignals();
