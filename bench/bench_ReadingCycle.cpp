// What one reading cycle costs, piece by piece: it runs every second for as long as the program
// sits in the tray. Run with -callgrind (scripts/bench.sh) for instruction counts that do not
// depend on how busy the machine is.
#include "AWCCThermal.h"
#include "AppColors.h"
#include "History.h"
#include "QGageTrayIconEngine.h"
#include "QGauge.h"
#include "SimulatedG15.h"
#include "ThermalUnitWidget.h"

#include <QIcon>
#include <QTest>

class BenchReadingCycle : public QObject {
    Q_OBJECT

private slots:
    void fourHardwareReadings();
    void gaugeValue_data();
    void gaugeValue();
    void trayIconRedraw();
    void panelsAndTrayOfOneCycle();
    void historyRecord();
};

void BenchReadingCycle::fourHardwareReadings() {
    std::chrono::milliseconds now{0};
    AWCCThermal thermal(std::make_unique<AWCCWmiWrapper>(
        std::make_unique<SimulatedG15>([&now] { return now; }, 5515)));
    QBENCHMARK {
        now += std::chrono::seconds(1);
        thermal.getFanRelatedTemp(AWCCThermal::GPUFanIdx);
        thermal.getFanRPM(AWCCThermal::GPUFanIdx);
        thermal.getFanRelatedTemp(AWCCThermal::CPUFanIdx);
        thermal.getFanRPM(AWCCThermal::CPUFanIdx);
    }
}

void BenchReadingCycle::gaugeValue_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    QTest::newRow("colour stays") << 60 << 61;
    QTest::newRow("colour changes") << 71 << 72;
}

void BenchReadingCycle::gaugeValue() {
    QFETCH(int, from);
    QFETCH(int, to);
    QGauge gauge;
    gauge.setRange(0, 95);
    gauge.setColorScheme(
        {{72, Colors::GREEN.value()}, {85, Colors::YELLOW.value()}, {95, Colors::RED.value()}});
    gauge.show();
    int value = from;
    QBENCHMARK {
        gauge.setValue(value = value == from ? to : from);
    }
}

// What the tray asks for when a shown temperature has changed: the picture drawn anew.
void BenchReadingCycle::trayIconRedraw() {
    QGageTrayIconEngine picture({{{72, 85}, {85, 95}}});
    int tick = 0;
    QBENCHMARK {
        picture.setTemps(64 + ++tick % 2, 71);
        picture.pixmap(QGageTrayIcon::_SIZE, QIcon::Normal, QIcon::Off);
    }
}

void BenchReadingCycle::panelsAndTrayOfOneCycle() {
    ThermalUnitWidget gpu(nullptr, "GPU", {0, 95}, std::make_pair(72, 85), {0, 5500}, {120, 20});
    ThermalUnitWidget cpu(nullptr, "CPU", {0, 110}, std::make_pair(85, 95), {0, 5500}, {120, 20});
    QGageTrayIconEngine picture({{{72, 85}, {85, 95}}});
    int tick = 0;
    QBENCHMARK {
        ++tick;
        gpu.setTemp(60 + tick % 2);
        gpu.setFanRPM(2000 + tick % 50);
        cpu.setTemp(70 + tick % 2);
        cpu.setFanRPM(2100 + tick % 50);
        if (picture.setTemps(60 + tick % 2, 70 + tick % 2))
            picture.pixmap(QGageTrayIcon::_SIZE, QIcon::Normal, QIcon::Off);
    }
}

// The last hour's history takes each cycle's readings: one sample into the full ring, in place of
// the oldest.
void BenchReadingCycle::historyRecord() {
    History history;
    std::chrono::milliseconds now{0};
    const History::Readings readings{60, 2000, 70, 2100};
    for (int second = 0; second < History::CAPACITY; ++second)
        history.record(now += std::chrono::seconds(1), readings);
    QBENCHMARK {
        history.record(now += std::chrono::seconds(1), readings);
    }
}

QTEST_MAIN(BenchReadingCycle)
#include "bench_ReadingCycle.moc"
