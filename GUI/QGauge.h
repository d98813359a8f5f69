#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QString>

#include <utility>
#include <vector>

// A progress bar that shows one reading: it clamps what it is given into its range, can colour
// its filled part by thresholds, and can mirror its text into a label placed beside it.
class QGauge : public QProgressBar {
    Q_OBJECT

public:
    // Pairs (limit, colour): a value takes the colour of the first limit above it, or the last.
    using ColorScheme = std::vector<std::pair<int, QString>>;

    explicit QGauge(QWidget* parent = nullptr);

    // A limit given twice keeps its first place and takes the later colour.
    void setColorScheme(const ColorScheme& colorScheme);
    // The label that mirrors the gauge's text; the same one on every call. Whoever lays it out
    // owns it.
    QLabel* createLabel();
    void setValue(qint64 value);

private slots:
    void _onValUpd();

private:
    void _connectValUp();
    QString chosenColor() const;

    bool _updColor_connected = false;
    ColorScheme _colorScheme;
    QLabel* _extLabel = nullptr;
};
