#pragma once

#include "WmiInstance.h"

struct tagVARIANT;

// A WMI output value as the hardware layer takes it: integers of every width and signedness keep
// their value (an unsigned 0xFFFFFFFF stays 4294967295, a signed -1 stays -1); empty and null
// become the empty value; an array of texts its elements joined by ", "; anything else its text.
WmiValue wmiValueFromVariant(const tagVARIANT& variant);
