#pragma once

#include <QIcon>

// The application icon, painted at whatever size a title bar, task bar or box asks for: nothing
// to decode, no image plugin to ask, and sharp at every size.
QIcon appIcon();
