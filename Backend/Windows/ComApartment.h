#pragma once

// Makes COM ready for the calling thread, in the multithreaded apartment, which the process keeps
// for its whole lifetime: what is made in it may be used from any thread that has not entered a
// single-threaded apartment, such as the threads that talk to the hardware. The process's security
// is set once. Throws WmiError when COM cannot be used, or when the thread is in a single-threaded
// apartment already (a GUI toolkit's), whose objects could not be used from other threads.
void enterComApartment();
