/*
 * Polls every 10 ms for a modal message box, because timers still fire in the box's own event loop
 * while the code that opened it is blocked.
 */
#include "ModalBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

ModalBoxWatcher::ModalBoxWatcher(QMessageBox::StandardButton answer) : _answer(answer) {
    connect(&_poll, &QTimer::timeout, this, &ModalBoxWatcher::closeOpenBox);
    _poll.start(10);
}

void ModalBoxWatcher::closeOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // Stopped before the click: one watcher answers a single box, even if another follows.
    _poll.stop();
    seen = SeenBox{box->windowTitle(),          box->text(),
                   box->informativeText(),      box->icon(),
                   !box->windowIcon().isNull(), static_cast<int>(box->buttons().size())};
    QTest::mouseClick(box->button(_answer), Qt::LeftButton);
}
