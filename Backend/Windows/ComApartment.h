#pragma once

// Makes the calling thread ready for COM: initialised once, apartment-threaded, for the thread's
// lifetime, and the process's security set once. A thread that the GUI toolkit has already
// initialised is accepted as it is. Throws WmiError when COM cannot be used.
void enterComApartment();
