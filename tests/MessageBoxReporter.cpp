// Linked into quorvent-scenario: reports every message box the program shows on standard error,
// as "BOX title|text|informative text|icon", so that the process tests can read what a user
// would read before they dismiss it.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>

#include <iostream>

namespace {

class MessageBoxReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            std::cerr << "BOX " << box->windowTitle().toStdString() << '|'
                      << box->text().toStdString() << '|' << box->informativeText().toStdString()
                      << '|' << box->icon() << std::endl;
        }
        return false;
    }
};

void installReporter() {
    qApp->installEventFilter(new MessageBoxReporter(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installReporter)
