#pragma once

#include "History.h"
#include "HistoryPlot.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

// The window of the last hour: its plot, and "Save as CSV…", which writes the hour to a file of
// the user's choice for a bug report. Esc and the platform's Close keys (Ctrl+W) close it.
class HistoryWindow : public QWidget {
    Q_OBJECT

public:
    // Asks where to save, offering `suggested`; an empty path when the user declines.
    using PathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

    explicit HistoryWindow(const History& history, QWidget* parent = nullptr);

    HistoryPlot* plot() const { return _plot; }
    // In place of the file dialog.
    void setPathChooser(PathChooser chooser) { _choosePath = std::move(chooser); }
    // In the home folder, named after the newest sample's local time, or now's without one.
    QString suggestedCsvPath() const;

public slots:
    void historyChanged() { _plot->historyChanged(); }
    // Asks where to save the hour as CSV and writes it there; a box tells of a failure.
    void saveCsv();

private:
    const History& _history;
    HistoryPlot* _plot;
    PathChooser _choosePath;
};
