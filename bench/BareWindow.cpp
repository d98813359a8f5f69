/*
 * Builds a fixed-width window with a GPU and a CPU panel, then writes readings into it. The
 * constructor keeps each panel's bars and labels in a Unit; the four-reading show fills both
 * Units, then paints the two temperatures into the tray icon. An absent reading appears as 0
 * throughout.
 */
#include "BareWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

BareWindow::BareWindow() {
    setWindowTitle("Bare window");
    auto* units = new QHBoxLayout;
    _gpu = addUnit("GPU", 95, units);
    _cpu = addUnit("CPU", 110, units);
    auto* modes = new QHBoxLayout;
    for (const char* mode : {"Balanced", "G mode", "Custom"})
        modes->addWidget(new QRadioButton(mode));
    modes->addWidget(new QCheckBox("Fail-safe"));
    auto* column = new QVBoxLayout(this);
    column->addLayout(units);
    column->addLayout(modes);
    setFixedWidth(600);
    _tray = new QSystemTrayIcon(this);
    _tray->show();
}

BareWindow::Unit BareWindow::addUnit(const QString& title, int maxTemp, QHBoxLayout* row) {
    auto* panel = new QVBoxLayout;
    panel->addWidget(new QLabel(title));
    // These widgets have no parent until the constructor adds the row to the window's column; Qt
    // then reparents them, so the window deletes them and Unit only borrows the pointers.
    Unit unit{new QProgressBar, new QLabel, new QProgressBar, new QLabel};
    unit.temp->setRange(0, maxTemp);
    unit.fan->setRange(0, 5500);
    for (auto [bar, text] :
         {std::pair(unit.temp, unit.tempText), std::pair(unit.fan, unit.fanText)}) {
        auto* line = new QHBoxLayout;
        line->addWidget(bar);
        line->addWidget(text);
        panel->addLayout(line);
    }
    panel->addWidget(new QSlider(Qt::Horizontal));
    row->addLayout(panel);
    return unit;
}

void BareWindow::show(const Unit& unit, Reading temp, Reading rpm) {
    unit.temp->setValue(static_cast<int>(temp.value_or(0)));
    unit.tempText->setText(QString("%1 °C").arg(temp.value_or(0)));
    unit.fan->setValue(static_cast<int>(rpm.value_or(0)));
    unit.fanText->setText(QString("%1 RPM").arg(rpm.value_or(0)));
}

void BareWindow::show(Reading gpuTemp, Reading gpuRpm, Reading cpuTemp, Reading cpuRpm) {
    show(_gpu, gpuTemp, gpuRpm);
    show(_cpu, cpuTemp, cpuRpm);
    QPixmap icon(16, 16);
    // A new pixmap's contents are undefined, so it is cleared before drawing.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setPen(Qt::green);
    // The GPU takes the upper 8 rows, the CPU the lower 8.
    painter.drawText(QRect(0, 0, 16, 8), Qt::AlignCenter, QString::number(gpuTemp.value_or(0)));
    painter.drawText(QRect(0, 8, 16, 8), Qt::AlignCenter, QString::number(cpuTemp.value_or(0)));
    // The painter must release the pixmap before the icon copies it.
    painter.end();
    _tray->setIcon(QIcon(icon));
}
