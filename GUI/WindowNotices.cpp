/*
 * Adds text lines to the end of the window's column: three red ones made at once and hidden until
 * there is something to say, and copyable ones made on first use and found again by object name.
 */
#include "WindowNotices.h"

#include "AppColors.h"

#include <QStringList>

// addRedLine() uses _column, so the labels must stay declared after it; their order is also that
// on screen.
WindowNotices::WindowNotices(QWidget& window, QBoxLayout& column, const QString& noAnswer)
    : _window(window), _column(column), _noAnswer(addRedLine("noAnswerNotice", noAnswer)),
      _status(addRedLine("statusNotice", {})), _notification(addRedLine("notificationNotice", {})) {
}

QLabel* WindowNotices::addRedLine(const QString& objectName, const QString& text) {
    auto* line = new QLabel(text);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    line->setStyleSheet("color: " + Colors::RED.value() + ";");
    line->hide();
    _column.addWidget(line);
    return line;
}

void WindowNotices::showAnswering(bool answering) {
    _noAnswer->setVisible(!answering);
}

void WindowNotices::showStatus(const QString& status) {
    _status->setText(status);
    _status->setVisible(!status.isEmpty());
}

void WindowNotices::showNotification(const QString& line) {
    _notification->setText(line);
    _notification->setVisible(!line.isEmpty());
}

void WindowNotices::showWatchOnly(const QString& text) {
    showCopyable("watchOnlyNotice", text);
}

void WindowNotices::showSettingsTrouble(const QString& text) {
    showCopyable("settingsTrouble", text);
}

void WindowNotices::showCopyable(const QString& objectName, const QString& text) {
    auto* line = _window.findChild<QLabel*>(objectName);
    if (!line) {
        line = new QLabel;
        line->setObjectName(objectName);
        line->setWordWrap(true);
        // The command or the path it names is there to be copied.
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The layout makes the label a child of its window, which then owns it and lets
        // findChild() return it next time.
        _column.addWidget(line);
    }
    line->setText(text);
    // The side margins also narrow the wrapping below: 400 wide with 10 on each side leaves 380.
    QMargins margins = _column.contentsMargins();
    margins.setBottom(margins.left());
    _column.setContentsMargins(margins);
    // A top-level window does not grow for wrapped lines by itself.
    line->setMinimumHeight(
        line->heightForWidth(_window.width() - margins.left() - margins.right()));
}

QStringList WindowNotices::redLines() const {
    QStringList lines;
    for (const QLabel* line : {_noAnswer, _status, _notification}) {
        // isHidden() asks about the line itself, so a line that was shown still counts while the
        // whole window is hidden.
        if (!line->isHidden())
            lines << line->text();
    }
    return lines;
}
