#pragma once

#include <QString>

// The application icon, shipped inside the program.
inline const QString GUI_ICON = "icons/gaugeIcon.png";

// A data file of the program. They are compiled into it, so nothing is ever loaded from the
// current directory of a program that may run with administrator rights.
QString resourcePath(const QString& relativePath = ".");
