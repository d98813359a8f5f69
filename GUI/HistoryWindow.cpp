/*
 * Lays the plot above a row with the save button and writes the history out on request. A click
 * runs saveCsv(), which asks _choosePath for a path, offering suggestedCsvPath(), and hands the
 * answer to the history. The history is held by reference, so it must outlive the window.
 */
#include "HistoryWindow.h"

#include "Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QString chooseWithDialog(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, "Save the history as CSV", suggested,
                                        "CSV files (*.csv)");
}

} // namespace

HistoryWindow::HistoryWindow(const History& history, QWidget* parent)
    : QWidget(parent, Qt::Window), _history(history), _plot(new HistoryPlot(history)),
      _choosePath(chooseWithDialog) {
    setWindowTitle(QString::fromUtf8("Quorvent — history"));
    auto* save = new QPushButton(QString::fromUtf8("Save as CSV…"));
    save->setToolTip("Writes the last hour's readings and events to a file, for a bug report");
    connect(save, &QPushButton::clicked, this, &HistoryWindow::saveCsv);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    auto* column = new QVBoxLayout(this);
    // The plot was made without a parent: adding it to the window's layout makes the window its
    // owner. Its stretch of 1 gives it the spare height.
    column->addWidget(_plot, 1);
    column->addLayout(buttons);

    // A window to look at and put away: closed from the keyboard as a dialog is.
    auto* close = new QShortcut(this);
    // The platform may bind several keys to Close or none; Escape is added to whatever it has.
    close->setKeys(QKeySequence::keyBindings(QKeySequence::Close) << QKeySequence(Qt::Key_Escape));
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

QString HistoryWindow::suggestedCsvPath() const {
    // newest() is asked only of a history that has samples. One taken at 14:05 local time gives a
    // name ending in "-1405.csv".
    const QDateTime at = _history.isEmpty()
                             ? QDateTime::currentDateTime()
                             : QDateTime::fromMSecsSinceEpoch(_history.newest().at.count());
    return QDir::home().filePath("quorvent-history-" + at.toString("yyyy-MM-dd-HHmm") + ".csv");
}

void HistoryWindow::saveCsv() {
    const QString path = _choosePath(this, suggestedCsvPath());
    if (path.isEmpty())
        return;
    QString error;
    if (!_history.saveCsv(path, &error))
        alert("History not saved",
              QString("The history could not be saved to %1.").arg(QDir::toNativeSeparators(path)),
              error, QMessageBox::Warning);
}
