// Calls errorExit from the place named by its argument ("timer", "handler" or "startup") and
// dismisses the box as a user would, by pressing Enter on it. It reports the box on standard
// error and writes one unflushed log line first, which must not be lost.
#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <iostream>

namespace {

void dismissBoxesAsTheyOpen(QApplication& app) {
    auto* watcher = new QTimer(&app);
    QObject::connect(watcher, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        std::cerr << box->windowTitle().toStdString() << '|' << box->text().toStdString() << '|'
                  << box->informativeText().toStdString() << '|' << box->icon() << std::endl;
        QTest::keyClick(box, Qt::Key_Return);
    });
    watcher->start(20);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString where = argc > 1 ? argv[1] : "";
    dismissBoxesAsTheyOpen(app);
    std::cout << "log line before the box\n";

    if (where == "startup")
        errorExit("Failed at start", "Program is terminated");

    QPushButton button("Go");
    QObject::connect(&button, &QPushButton::clicked, [] { errorExit("Failed in a handler"); });
    QTimer::singleShot(0, [&where, &button] {
        if (where == "timer")
            errorExit("Failed in a timer", "Program is terminated");
        button.click();
    });
    return app.exec();
}
