#pragma once

// How the toolkit is to talk to the display, set before the application object is made: on X11 a
// window's repaints go to the server through the connection rather than through a segment of
// shared memory. The window repaints a few small widgets a second; with a shared segment each
// repaint of what was sent last waits for the server to have read it, a round trip through the
// toolkit's event reader thread, which costs more than sending those few pixels. A choice the user
// made in the environment stays.
void chooseDisplayConnection();
