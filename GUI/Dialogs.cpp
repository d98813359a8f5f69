/*
 * Builds the program's modal boxes on the stack and runs them with exec(), which returns only when
 * the user has closed the box. They are widgets, so a QApplication must exist first. errorExit
 * shows its message through alert before it ends the process.
 */
#include "Dialogs.h"

#include "AppIcon.h"

#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <iostream>

void alert(const QString& title, const QString& message, const QString& message2,
           QMessageBox::Icon type) {
    QMessageBox box;
    box.setWindowIcon(appIcon());
    box.setIcon(type);
    box.setWindowTitle(title);
    box.setText(message);
    if (!message2.isEmpty())
        box.setInformativeText(message2);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool confirm(const QString& title, const QString& question, const QString& consequence) {
    QMessageBox box;
    box.setWindowIcon(appIcon());
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(title);
    box.setText(question);
    box.setInformativeText(consequence);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    // Closing the box or pressing Escape counts as "No", so only a deliberate "Yes" gives true.
    return box.exec() == QMessageBox::Yes;
}

void errorExit(const QString& message, const QString& message2) {
    // Output is flushed first because the box may stay open for long, and what was printed before
    // it should be readable meanwhile.
    std::cout.flush();
    std::fflush(stdout);
    alert("Oh-oh", message, message2, QMessageBox::Critical);
    std::exit(1);
}
