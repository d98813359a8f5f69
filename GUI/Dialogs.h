#pragma once

#include <QMessageBox>
#include <QString>

// Shows a modal message box with the application icon and returns when the user has closed it.
void alert(const QString& title, const QString& message, const QString& message2 = {},
           QMessageBox::Icon type = QMessageBox::Information);

// Asks a question in a modal box, "No" being the default: whether the user answered "Yes".
bool confirm(const QString& title, const QString& question, const QString& consequence);

// Shows the fatal error box, then ends the process with status 1.
[[noreturn]] void errorExit(const QString& message, const QString& message2 = {});
