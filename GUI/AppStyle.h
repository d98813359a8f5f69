#pragma once

#include <QString>

// The main window's style sheet: dark background, light text, grey gauges with a blue fill
// unless a gauge colours itself.
QString appStyleSheet();
