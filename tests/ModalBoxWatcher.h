#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

// Waits for the next modal message box, records what it shows and closes it with a click on
// `answer` (Ok unless told), as the user would.
class ModalBoxWatcher : public QObject {
public:
    struct SeenBox {
        QString title;
        QString text;
        QString informativeText;
        QMessageBox::Icon icon;
        bool hasWindowIcon;
        int buttonCount;
    };

    explicit ModalBoxWatcher(QMessageBox::StandardButton answer = QMessageBox::Ok);

    std::optional<SeenBox> seen;

private:
    void closeOpenBox();

    QMessageBox::StandardButton _answer;
    QTimer _poll;
};
