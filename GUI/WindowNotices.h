#pragma once

#include <QBoxLayout>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

// The lines at the foot of the window that say what its panels and mode switch cannot: in red,
// that the hardware does not answer and what the fans do instead of the mode shown; and, to be
// copied, why this user may only watch and why the settings cannot be kept. The tray's tool tip
// repeats the red ones.
class WindowNotices {
public:
    // Adds the red lines, hidden, to the end of `column`, the layout of `window`.
    WindowNotices(QWidget& window, QBoxLayout& column, const QString& noAnswer);

    void showAnswering(bool answering);
    // Empty hides it.
    void showStatus(const QString& status);
    // A notification the desktop could not show; empty hides it.
    void showNotification(const QString& line);
    void showWatchOnly(const QString& text);
    // The latest reason only.
    void showSettingsTrouble(const QString& text);
    // The red lines shown, for the tray's tool tip.
    QStringList redLines() const;

private:
    QLabel* addRedLine(const QString& objectName, const QString& text);
    // Shows `text` in the line of `objectName`, added to the column's end where there is none.
    void showCopyable(const QString& objectName, const QString& text);

    QWidget& _window;
    QBoxLayout& _column;
    QLabel* _noAnswer;
    QLabel* _status;
    QLabel* _notification;
};
