#pragma once

// Brings up the toolkit, reaches the hardware, shows the window and runs the event loop until
// it closes; returns the loop's exit code. A failure to reach the hardware ends the process with
// status 1 after an error box.
int runApp();
