#pragma once

#include "CommandLine.h"

// Brings up the toolkit, reaches the hardware, shows the window and runs the event loop until
// it closes; returns the loop's exit code. A failure to reach the hardware ends the process with
// status 1 after an error box.
int runApp(const StartOptions& options);

// From the program's first line on, a write that fails (to a pipe whose reader has gone, beyond the
// file size limit) fails and ends nothing: on Unix its signal is ignored.
void ignoreFailedWriteSignals();
