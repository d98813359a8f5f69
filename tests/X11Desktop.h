#pragma once

// The desktop of tests/desktop-session.sh as a person meets it: windows found, typed into and
// closed through the X server's own tools.
#include <QString>
#include <QStringList>

inline const QString MAIN_WINDOW = "Quorvent for Dell G15 5515";
inline constexpr int PATIENCE_MS = 30000;

// Runs an X tool to its end and returns what it printed.
QString x11(const QString& tool, const QStringList& arguments, int timeoutMs = PATIENCE_MS);

// The id of the first window whose title is exactly `title`, once it exists; empty if none
// appears in time.
QString waitForWindow(const QString& title, int timeoutMs = PATIENCE_MS);

// Types into a window once it has the keyboard focus: keys sent before would go elsewhere.
void activateAndType(const QString& windowId, const QStringList& keys);

// Closes a message box as a user would: Enter on the focused Ok button.
bool dismissBox(const QString& title);
