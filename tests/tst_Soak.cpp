// A day and more of the real window over the simulated laptop, on a simulated clock: heat that
// comes and goes, sensors that drop out, WMI calls that fail, the firmware's error codes, sleeps
// after which the firmware has dropped the mode, and a user who keeps changing modes, moving the
// sliders and switching the fail-safe. After every cycle the fail-safe must have acted in that
// same cycle, the hardware must be in the mode the window shows, and no boost but 0 (which clears
// what the firmware would keep) may have reached the fans outside Custom; the run must end in
// Balanced.
#include "ModalBoxWatcher.h"
#include "Quorvent_GUI.h"
#include "SimulatedG15.h"
#include "WmiError.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <iostream>
#include <random>
#include <streambuf>

namespace {

const std::string INFO = "Thermal_Information";
const std::string CONTROL = "Thermal_Control";
constexpr int SOAK_CYCLES = 100000;
constexpr std::int64_t FIRMWARE_ERRORS[] = {-1, -2, 0xFFFFFFFF, 0xFFFFFFFE};

int modeCode(const QString& mode) {
    if (mode == "G_Mode")
        return 171;
    return mode == "Custom" ? 0 : 151;
}

// The simulated laptop as the window reaches it, with failures thrown in, and a record of what
// the window was told of each temperature in the current cycle.
class ObservedLaptop : public WmiInstance {
public:
    ObservedLaptop(SimulatedG15& laptop, std::mt19937& random) : _laptop(laptop), _random(random) {}

    bool hasMethod(const std::string& name) const override { return _laptop.hasMethod(name); }

    std::vector<WmiValue> invoke(const std::string& method, std::uint32_t arg) override {
        const int operation = arg & 0xFF;
        const int operand = arg >> 8 & 0xFF;
        const int value = arg >> 16 & 0xFF;
        if (method == CONTROL && operation == 2) {
            if (_laptop.modeCode() != 0 && value != 0)
                ++boostsOutsideCustom;
            if (chance(0.01))
                throw WmiError("ExecMethod(Thermal_Control) failed: 0x80041001");
        }
        if (method != INFO || operation != 4)
            return _laptop.invoke(method, arg);
        seen[operand] = std::nullopt;
        if (chance(0.003))
            throw WmiError("ExecMethod(Thermal_Information) failed: 0x80041001");
        const std::vector<WmiValue> answer =
            chance(0.003)   ? std::vector<WmiValue>{std::int64_t{0xFFFFFFFE}}
            : chance(0.002) ? std::vector<WmiValue>{std::int64_t{0}}
                            : _laptop.invoke(method, arg);
        const std::int64_t celsius = std::get<std::int64_t>(answer.front());
        if (celsius > 0 && std::ranges::find(FIRMWARE_ERRORS, celsius) == std::end(FIRMWARE_ERRORS))
            seen[operand] = celsius;
        return answer;
    }

    bool chance(double probability) { return std::bernoulli_distribution(probability)(_random); }

    // The temperature of each sensor as the window was told it this cycle; empty when missing.
    std::map<int, Reading> seen;
    int boostsOutsideCustom = 0;

private:
    SimulatedG15& _laptop;
    std::mt19937& _random;
};

class DiscardedOutput : public std::streambuf {
protected:
    int overflow(int character) override { return character; }
};

long residentKilobytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void dayAndMoreOfHeatFailuresSleepsAndUserActions();
};

void TestSoak::dayAndMoreOfHeatFailuresSleepsAndUserActions() {
    std::mt19937 random(5515);
    std::chrono::milliseconds now{0};
    const auto clock = [&now] { return now; };
    SimulatedG15 laptop(clock, 5515);
    auto* observed = new ObservedLaptop(laptop, random);
    AWCCThermal thermal(std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(observed)));
    DiscardedOutput discarded;
    std::streambuf* const stdoutBuffer = std::cout.rdbuf(&discarded);
    Quorvent_GUI window(thermal, clock);
    const QList<QRadioButton*> modeButtons = window.findChildren<QRadioButton*>();
    const QList<QSlider*> sliders = window.findChildren<QSlider*>();
    auto* failsafe = window.findChild<QCheckBox*>();
    // Turning the fail-safe off is confirmed once a run.
    ModalBoxWatcher confirmation(QMessageBox::Yes);
    const long rssAtStart = residentKilobytes();

    for (int cycle = 0; cycle < SOAK_CYCLES; ++cycle) {
        if (observed->chance(0.02))
            modeButtons[std::uniform_int_distribution(0, 2)(random)]->click();
        if (observed->chance(0.05) && sliders[0]->isEnabled())
            sliders[cycle % 2]->setValue(std::uniform_int_distribution(0, 120)(random));
        if (observed->chance(0.0003))
            QTest::qWait(ThermalUnitWidget::DEBOUNCE_MS + 100);
        if (observed->chance(0.004))
            failsafe->click();
        if (observed->chance(0.01))
            laptop.setWorkload(observed->chance(0.5) ? Workload::Profile::Stress
                                                     : Workload::Profile::Everyday);
        if (observed->chance(0.01)) {
            laptop.setSensorFailing(SimulatedG15::CPU_SENSOR_ID, observed->chance(0.3));
            laptop.setSensorFailing(SimulatedG15::GPU_SENSOR_ID, observed->chance(0.3));
        }
        now += std::chrono::seconds(1);
        if (observed->chance(0.002)) {
            // Asleep for a while, and the firmware has dropped the mode and the boosts.
            now += std::chrono::minutes(std::uniform_int_distribution(1, 600)(random));
            laptop.invoke(CONTROL, 0x9701);
        }
        QCoreApplication::processEvents();
        observed->seen.clear();

        window.updateOutput();

        const Reading gpu = observed->seen[SimulatedG15::GPU_SENSOR_ID];
        const Reading cpu = observed->seen[SimulatedG15::CPU_SENSOR_ID];
        const bool tooHot = !gpu || *gpu >= Quorvent_GUI::FAILSAFE_GPU_TEMP || !cpu ||
                            *cpu >= Quorvent_GUI::FAILSAFE_CPU_TEMP;
        QString shown;
        for (const QRadioButton* button : modeButtons)
            shown = button->isChecked() ? button->text() : shown;
        shown = shown == "G mode" ? "G_Mode" : shown;
        if (failsafe->isChecked() && tooHot && laptop.modeCode() != 171)
            QFAIL(qPrintable(QString("cycle %1: the fail-safe did not act").arg(cycle)));
        if (laptop.modeCode() != modeCode(shown))
            QFAIL(qPrintable(QString("cycle %1: the hardware is in mode %2, the window shows %3")
                                 .arg(cycle)
                                 .arg(laptop.modeCode())
                                 .arg(shown)));
        if (observed->boostsOutsideCustom != 0)
            QFAIL(qPrintable(
                QString("cycle %1: a boost above 0 was sent outside Custom").arg(cycle)));
    }

    window.releaseHardware(Quorvent_GUI::Farewell::Unattended);
    std::cout.rdbuf(stdoutBuffer);
    QCOMPARE(laptop.modeCode(), 151);
    qInfo("%d cycles, %lld simulated hours; RSS %ld kB at start, %ld kB at the end", SOAK_CYCLES,
          static_cast<long long>(std::chrono::duration_cast<std::chrono::hours>(now).count()),
          rssAtStart, residentKilobytes());
}

QTEST_MAIN(TestSoak)
#include "tst_Soak.moc"
