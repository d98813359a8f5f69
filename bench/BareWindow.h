#pragma once

#include "Reading.h"

#include <QLabel>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QWidget>

// What a plain Qt program would make of the same window, for comparison: the same widgets with no
// style of their own, values written straight into them, and a tray icon drawn afresh each time.
class BareWindow : public QWidget {
public:
    BareWindow();

    void show(Reading gpuTemp, Reading gpuRpm, Reading cpuTemp, Reading cpuRpm);

private:
    struct Unit {
        QProgressBar* temp;
        QLabel* tempText;
        QProgressBar* fan;
        QLabel* fanText;
    };
    Unit addUnit(const QString& title, int maxTemp, class QHBoxLayout* row);
    static void show(const Unit& unit, Reading temp, Reading rpm);

    Unit _gpu;
    Unit _cpu;
    QSystemTrayIcon* _tray;
};
