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

void errorExit(const QString& message, const QString& message2) {
    std::cout.flush();
    std::fflush(stdout);
    alert("Oh-oh", message, message2, QMessageBox::Critical);
    std::exit(1);
}
