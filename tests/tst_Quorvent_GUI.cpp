/*
 * Drives the whole main window against a scripted or simulated laptop and checks what the hardware
 * is sent, what is logged and what the user sees. A typical test scripts the laptop, builds the
 * window, whose constructor already applies a mode and takes one reading, clears the recorded
 * calls, acts by click, clock or temperature, and compares the calls in order. Answers that matter
 * at startup must be set before the window is built. Cycles come from the reading timer or from
 * direct calls of updateOutput(), and an injected clock stands in for sleeps and long waits.
 */
#include "AppColors.h"
#include "AppStyle.h"
#include "HistoryWindow.h"
#include "LoginStart.h"
#include "ModalBoxWatcher.h"
#include "Quorvent_GUI.h"
#include "ScriptedWmiInstance.h"
#include "SimulatedG15.h"
#include "StdoutCapture.h"
#include "VendorRequests.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <functional>
#include <limits>
#include <thread>

namespace {

using namespace WindowFixture;

// The requests of one reading cycle in the order they are sent; the construction test compares the
// order too. The mode is asked last, after both temperatures and fan speeds.
const std::vector<Call> ONE_READING{
    {INFO, GPU_TEMP}, {INFO, GPU_RPM}, {INFO, CPU_TEMP}, {INFO, CPU_RPM}, {INFO, CURRENT_MODE}};

// The colour of the digits in the rows from `top` to `bottom`: the brightest opaque pixel, the
// digits standing on a dark backing.
QColor inkColor(const QImage& image, int top, int bottom) {
    // Starts fully transparent and black, so the first opaque pixel that is not black replaces it.
    // If there is none, this colour comes back.
    QColor ink(0, 0, 0, 0);
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The alpha bound leaves out the half-transparent edges of smoothed digits, whose
            // colour is blended. value() is the largest of the three channels, so pure red counts
            // as bright as white and the colour of the digits does not matter to the search.
            if (pixel.alpha() > 200 && pixel.value() > ink.value())
                ink = pixel;
        }
    }
    return ink;
}

// Each channel may be off by up to 6, so an expected 100 accepts 94 to 106. That leaves room for
// blending in the drawn picture and still tells the program's colours apart.
bool isColor(const QColor& seen, const Colors& expected) {
    const auto [red, green, blue] = expected.rgb();
    return std::abs(seen.red() - red) <= 6 && std::abs(seen.green() - green) <= 6 &&
           std::abs(seen.blue() - blue) <= 6;
}

QString named(const QColor& color) {
    return color.name();
}

// The tray menu's item of this text.
QAction* trayItem(const Quorvent_GUI& window, const QString& text) {
    // Separators are in the list too, with an empty text. Null comes back when no item matches,
    // and the tests use the result directly, so the text must be spelt as in the menu.
    for (QAction* action : window.tray->contextMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A widget as it is drawn on screen.
QImage picture(QWidget* widget) {
    // grab() draws the widget whether or not its window is shown, so colours can be tested without
    // showing it. The fixed format gives the pixel reads one layout on every platform.
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Each test builds its own laptop and window, so no mode, boost or recorded call carries over to
// the next. Fan 51 is the GPU's and fan 50 the CPU's throughout, and the GPU's boost is sent
// first.
class TestQuorvent_GUI : public QObject {
    Q_OBJECT

private slots:
    void constructionAppliesBalancedAndReadsOnce();
    void readingsReachThePanelsAndTheTray();
    void panelsAndTrayColourEachTemperatureByItsOwnLimits_data();
    void panelsAndTrayColourEachTemperatureByItsOwnLimits();
    void styleSheetColoursTheWindow();
    void failsafeTripsOnTheFirstReading_data();
    void failsafeTripsOnTheFirstReading();
    void failsafeLogsOnceAndTripsAgainAfterTheUserLeavesGMode();
    void refusedFailsafeGModeRaisesTheBoostsAndAsksAgain();
    void failsafeGivesUpAfterThreeCyclesWithoutGModeOrBoosts_data();
    void failsafeGivesUpAfterThreeCyclesWithoutGModeOrBoosts();
    void uncheckedFailsafeNeverTrips();
    void customSendsBothBoostsAndDebouncedSliderMoves();
    void otherModesDisableTheSlidersAndSendNoBoost_data();
    void otherModesDisableTheSlidersAndSendNoBoost();
    void closingReturnsToBalanced_data();
    void closingReturnsToBalanced();
    void unattendedReleaseSendsBalancedOnceWithoutABox();
    void refusedBalancedAtReleaseFallsBackToGMode();
    void afterSleepTheModeAndBoostsAreAppliedAgain_data();
    void afterSleepTheModeAndBoostsAreAppliedAgain();
    void aSliderMovedBeforeASleepWaitsForCustomAgain();
    void aModeChangedOutsideIsPutBack();
    void aFirmwareThatMisnamesItsModeIsNotFollowed_data();
    void aFirmwareThatMisnamesItsModeIsNotFollowed();
    void rightClickOffersHistoryAndAbout();
    void trayRestoresAndExits();
    void withoutTrayMinimisingKeepsTheWindow();
    void refusedBoostsAreShownInTheirPanelAndSentAgain();
    void aModeTheHardwareLacksCannotBeChosen();
    void watchOnlyShowsEverythingAndChangesNothing();
    void theFailsafeActsWhileTheWindowIsBusy();
    void aReadingThatHangsCountsAsMissing();
    void aHangingInstanceFailsEveryRequestAtOnce();
    void curvesInCustomSendABoostOnlyWhenItChanges();
    void keptSetupsAreUsedAndABadOneIsLogged();
    void aPanelsCurveIsEditedInCustom();
    void theCurveEditorKeepsTheBoostTheSliderWasSetTo();
    void anEditedCurveTakesOverFromTheSliderOnlyWithOk_data();
    void anEditedCurveTakesOverFromTheSliderOnlyWithOk();
    void curvesCoolAStressedLaptopHarderAndTheFailsafeStillTrips();
    void aFailsafeTripIsNotifiedWithItsReasonOnceAMinute_data();
    void aFailsafeTripIsNotifiedWithItsReasonOnceAMinute();
    void startsInTheLastModeOnlyWhenAskedTo_data();
    void startsInTheLastModeOnlyWhenAskedTo();
    void theLastModeIsKeptAtCloseAndTakenUpAtTheNextStart_data();
    void theLastModeIsKeptAtCloseAndTakenUpAtTheNextStart();
    void startAtLoginIsTurnedOnAndOffFromTheTray();
    void theHistoryHoldsWhatWasShownWithTheTripsAndModes();
};

void TestQuorvent_GUI::constructionAppliesBalancedAndReadsOnce() {
    Laptop laptop;
    App app(laptop);

    // The mode goes out before the first reading, so the laptop is in a known mode by the time the
    // fail-safe judges a temperature. The whole list is compared, so an extra request would fail
    // the test as well.
    std::vector<Call> expected{{CONTROL, BALANCED}};
    expected.insert(expected.end(), ONE_READING.begin(), ONE_READING.end());
    QVERIFY(laptop.instance->callsSoFar() == expected);
    QCOMPARE(app.log(), "Set mode Balanced: ok\n");
    QCOMPARE(app.checkedMode(), "Balanced");
    QVERIFY(!app.window->isVisible());
    QCOMPARE(app.window->windowTitle(), "Quorvent for Dell G15 5515");
    QCOMPARE(app.window->width(), 600);
    QCOMPARE(app.window->objectName(), "QMainWindow");
    for (const int unit : {GPU, CPU}) {
        QVERIFY(!app.slider(unit)->isEnabled());
        QCOMPARE(app.slider(unit)->value(), 60);
    }
    QStringList modeTexts;
    for (const QRadioButton* button : app.window->findChildren<QRadioButton*>())
        modeTexts << button->text();
    // This order matters beyond the looks: tests that build the window without the App helper pick
    // Custom as the third radio button.
    QCOMPARE(modeTexts, (QStringList{"Balanced", "G mode", "Custom"}));
    const auto* failsafe = app.window->findChild<QCheckBox*>();
    QVERIFY(failsafe->isChecked());
    QCOMPARE(failsafe->text(), "Fail-safe");
    QCOMPARE(failsafe->toolTip(), QString::fromUtf8("Switch to G-mode (fans on max) when GPU temp "
                                                    "reaches 85°C or CPU reaches 95°C"));
}

// Lets a table column carry a pointer to a colour, since QVariant needs the type declared. Only
// the address is stored, so the rows point at constants that outlive the test.
Q_DECLARE_METATYPE(const Colors*)

void TestQuorvent_GUI::panelsAndTrayColourEachTemperatureByItsOwnLimits_data() {
    // The GPU turns yellow at 72 and red at 85, the CPU at 85 and 95. The rows stand just below
    // and exactly at each limit. At 84 the GPU is yellow while an 84 on the CPU is green, so
    // mixing up the two scales would show.
    QTest::addColumn<int>("gpuTemp");
    QTest::addColumn<int>("cpuTemp");
    QTest::addColumn<const Colors*>("gpuColor");
    QTest::addColumn<const Colors*>("cpuColor");

    QTest::newRow("GPU 71, CPU 84") << 71 << 84 << &Colors::GREEN << &Colors::GREEN;
    QTest::newRow("GPU 72, CPU 85") << 72 << 85 << &Colors::YELLOW << &Colors::YELLOW;
    QTest::newRow("GPU 84, CPU 94") << 84 << 94 << &Colors::YELLOW << &Colors::YELLOW;
    QTest::newRow("GPU 85, CPU 95") << 85 << 95 << &Colors::RED << &Colors::RED;
}

void TestQuorvent_GUI::panelsAndTrayColourEachTemperatureByItsOwnLimits() {
    QFETCH(int, gpuTemp);
    QFETCH(int, cpuTemp);
    QFETCH(const Colors*, gpuColor);
    QFETCH(const Colors*, cpuColor);
    Laptop laptop(gpuTemp, cpuTemp);
    App app(laptop);
    // The gauges take their looks from the window's sheet, so it is set before any picture is
    // taken.
    app.window->setStyleSheet(appStyleSheet());

    // The temperature gauge is the first of a panel; its filled part starts on the left.
    const auto filledColor = [&app](int panel) {
        const QImage gauge = picture(app.panel(panel)->findChildren<QGauge*>().at(0));
        return gauge.pixelColor(4, gauge.height() / 2);
    };
    QVERIFY2(isColor(filledColor(GPU), *gpuColor), qPrintable(named(filledColor(GPU))));
    QVERIFY2(isColor(filledColor(CPU), *cpuColor), qPrintable(named(filledColor(CPU))));

    // The 16 by 16 icon is split in two: rows 0 to 7 hold the GPU's digits and rows 8 to 15 the
    // CPU's. Each half is searched for its own ink.
    const QImage tray = app.window->trayPresence->picture().pixmap(16, 16).toImage();
    QVERIFY2(isColor(inkColor(tray, 0, 7), *gpuColor), qPrintable(named(inkColor(tray, 0, 7))));
    QVERIFY2(isColor(inkColor(tray, 8, 15), *cpuColor), qPrintable(named(inkColor(tray, 8, 15))));
}

void TestQuorvent_GUI::styleSheetColoursTheWindow() {
    Laptop laptop;
    App app(laptop);
    app.window->setStyleSheet(appStyleSheet());

    const QImage window = picture(app.window.get());
    QVERIFY2(isColor(window.pixelColor(2, 2), Colors::DARK_GREY),
             qPrintable(named(window.pixelColor(2, 2))));

    // The fan gauge: grey where empty, the default blue where filled, a grey border.
    laptop.instance->setRpm(51, 2750); // half of its range
    // The window took its first reading while it was built, before the speed was changed, so
    // another cycle is needed to bring the 2750 to the gauge.
    app.window->updateOutput();
    // The fan gauge is the second of a panel, after the temperature's. Half filled, it has the
    // chunk 4 pixels from the left edge and the empty groove 4 pixels from the right one; both
    // points lie inside the border.
    const QImage fan = picture(app.panel(GPU)->findChildren<QGauge*>().at(1));
    const int middle = fan.height() / 2;
    QVERIFY2(isColor(fan.pixelColor(4, middle), Colors::BLUE),
             qPrintable(named(fan.pixelColor(4, middle))));
    QVERIFY2(isColor(fan.pixelColor(fan.width() - 4, middle), Colors::GREY),
             qPrintable(named(fan.pixelColor(fan.width() - 4, middle))));

    // Text in the light colour: the brightest pixel of the panel's title.
    const QImage title = picture(app.panel(GPU)->findChild<QLabel*>());
    // Smoothed letters blend into the dark background at their edges. The text's true colour
    // stands where a stroke covers a whole pixel, so the lightest pixel is taken.
    QColor brightest = title.pixelColor(0, 0);
    for (int y = 0; y < title.height(); ++y) {
        for (int x = 0; x < title.width(); ++x) {
            if (title.pixelColor(x, y).lightness() > brightest.lightness())
                brightest = title.pixelColor(x, y);
        }
    }
    QVERIFY2(isColor(brightest, Colors::WHITE), qPrintable(named(brightest)));
}

void TestQuorvent_GUI::readingsReachThePanelsAndTheTray() {
    Laptop laptop(64, 70);
    laptop.instance->setRpm(51, 9000);
    App app(laptop);
    // Kept to compare with the icon after the second reading, which must differ from this one.
    const QImage before = app.window->trayPresence->picture().pixmap(16, 16).toImage();

    QCOMPARE(app.panel(GPU)->findChild<QLabel*>()->text(), "GPU");
    QVERIFY(app.labels().contains(QString::fromUtf8("64 °C")));
    QVERIFY(app.labels().contains(QString::fromUtf8("70 °C")));
    QVERIFY(app.labels().contains("5500 RPM")); // clamped to the gauge
    QVERIFY(app.labels().contains("2300 RPM"));
    QVERIFY(!app.window->tray->icon().isNull());

    // Half of the largest 64-bit number has its lower 32 bits all set, so cut down to an int it
    // would be -1 and clamp to the bottom. The label must read 95 instead. A missing temperature
    // and a speed of -1 both count as no reading, and the panel keeps what it showed.
    laptop.setTemps(std::numeric_limits<std::int64_t>::max() / 2, std::nullopt);
    laptop.instance->setRpm(50, -1);
    app.waitForCycles(1);

    QVERIFY(app.labels().contains(QString::fromUtf8("95 °C"))); // clamped, never wrapped
    QVERIFY(app.labels().contains(QString::fromUtf8("70 °C"))); // a missing reading keeps the last
    QVERIFY(app.labels().contains("2300 RPM"));
    QVERIFY(app.window->trayPresence->picture().pixmap(16, 16).toImage() != before);
}

// The limits themselves trip: 85 for the GPU, 95 for the CPU. A missing reading trips too, since
// heat that cannot be seen may be there. 0 and below count as no reading while 1 is a real one, so
// a cold but working sensor does not trip.
void TestQuorvent_GUI::failsafeTripsOnTheFirstReading_data() {
    QTest::addColumn<Reading>("gpuTemp");
    QTest::addColumn<Reading>("cpuTemp");
    QTest::addColumn<bool>("trips");

    QTest::newRow("both below") << Reading(84) << Reading(94) << false;
    QTest::newRow("GPU at its limit") << Reading(85) << Reading(50) << true;
    QTest::newRow("CPU at its limit") << Reading(50) << Reading(95) << true;
    QTest::newRow("GPU missing") << Reading() << Reading(50) << true;
    QTest::newRow("CPU missing") << Reading(50) << Reading() << true;
    QTest::newRow("beyond any integer")
        << Reading(std::numeric_limits<std::int64_t>::max() - 1) << Reading(50) << true;
    // 0xFFFFFFFE and the -2 of the next row are the same 32 bits, taken once without and once with
    // a sign. Both forms have to trip.
    QTest::newRow("GPU answers the firmware's other error code")
        << Reading(0xFFFFFFFE) << Reading(50) << true;
    QTest::newRow("CPU answers -2") << Reading(50) << Reading(-2) << true;
    QTest::newRow("CPU at 0 C") << Reading(50) << Reading(0) << true;
    QTest::newRow("GPU at 1 C") << Reading(1) << Reading(50) << false;
}

void TestQuorvent_GUI::failsafeTripsOnTheFirstReading() {
    QFETCH(Reading, gpuTemp);
    QFETCH(Reading, cpuTemp);
    QFETCH(bool, trips);
    Laptop laptop(gpuTemp, cpuTemp);

    // Building the window takes the first reading, so the trip has already happened when the
    // constructor returns and nothing needs to be waited for.
    App app(laptop);

    QCOMPARE(app.checkedMode(), trips ? "G_Mode" : "Balanced");
    // Balanced goes out in either case, as it precedes the reading. No boost of 0 follows G mode
    // here, because Custom was not in force and left no boosts behind.
    const std::vector<Call> expected =
        trips ? std::vector<Call>{{CONTROL, BALANCED}, {CONTROL, G_MODE}}
              : std::vector<Call>{{CONTROL, BALANCED}};
    QVERIFY(laptop.controlCalls() == expected);
    QCOMPARE(app.log(), trips ? "Set mode Balanced: ok\nSet mode G_Mode: ok\nFail-safe tripped!\n"
                              : "Set mode Balanced: ok\n");
}

void TestQuorvent_GUI::failsafeLogsOnceAndTripsAgainAfterTheUserLeavesGMode() {
    Laptop laptop(50, 70);
    // The request fails inside WMI with an error instead of giving a bad number. It is set before
    // the window is built, so the first reading already meets it.
    laptop.instance->failWith(INFO, CPU_TEMP, "ExecMethod failed: 0x80041010");
    App app(laptop);
    QCOMPARE(app.checkedMode(), "G_Mode"); // a reading that failed inside WMI is a missing one

    app.waitForCycles(2);
    QCOMPARE(app.log().count("Fail-safe tripped!"), 1);
    // Balanced at the start and one G mode. While G mode is in force, later cycles with the same
    // failing sensor neither send it again nor log another trip.
    QCOMPARE(laptop.controlCalls().size(), 2u);

    app.window->show();
    // The user's choice ends the fail-safe's hold, but the sensor still fails, so the next cycle
    // trips anew and logs it a second time.
    QTest::mouseClick(app.modeButton("Balanced"), Qt::LeftButton);
    QCOMPARE(app.checkedMode(), "Balanced");
    app.waitForCycles(1);

    QCOMPARE(app.checkedMode(), "G_Mode");
    QCOMPARE(app.log().count("Fail-safe tripped!"), 2);
}

void TestQuorvent_GUI::refusedFailsafeGModeRaisesTheBoostsAndAsksAgain() {
    Laptop laptop(90, 60);
    // For a control request an answer of 1 is a refusal, logged as fail, and 0 means taken.
    laptop.instance->answer(CONTROL, G_MODE, {std::int64_t{1}});

    App app(laptop);

    // The way down when G mode is refused: Custom is set because the boosts need it, then both
    // fans are raised to 120. The order matters, as the boosts are sent once Custom is in force.
    QVERIFY((laptop.controlCalls() == std::vector<Call>{{CONTROL, BALANCED},
                                                        {CONTROL, G_MODE},
                                                        {CONTROL, CUSTOM},
                                                        {CONTROL, boost(51, 120)},
                                                        {CONTROL, boost(50, 120)}}));
    QCOMPARE(app.log(), "Set mode Balanced: ok\nSet mode G_Mode: fail\nFail-safe tripped!\n"
                        "Set mode Custom: ok\nSet GPU fan speed to 120: ok\n"
                        "Set CPU fan speed to 120: ok\n"
                        "G mode cannot be set: the fans' boosts are at 120 instead\n");
    // The switch shows what the hardware took, the status line why the fans are at 120.
    QCOMPARE(app.checkedMode(), "Custom");
    const auto* status = app.window->findChild<QLabel*>("statusNotice");
    QVERIFY2(status->text().endsWith(
                 "G mode cannot be set: the fans' boosts are at 120 instead (choosing a mode "
                 "ends it)."),
             qPrintable(status->text()));
    QVERIFY(app.window->tray->toolTip().contains(status->text()));
    // The sliders show the 120 that the fail-safe set but stay disabled, although Custom is
    // checked: the boosts are not the user's to move while the fail-safe holds them.
    QCOMPARE(app.slider(GPU)->value(), 120);
    QVERIFY(!app.slider(CPU)->isEnabled());

    // G mode is asked for every cycle; the boosts, taken, are not sent again.
    laptop.instance->clearCalls();
    app.window->updateOutput();
    QVERIFY((laptop.controlCalls() == std::vector<Call>{{CONTROL, G_MODE}}));

    // From here G mode is taken, so the next cycle's request succeeds and the fail-safe can leave
    // the boosts for the mode it wanted.
    laptop.instance->answer(CONTROL, G_MODE, {std::int64_t{0}});
    laptop.instance->clearCalls();
    app.window->updateOutput();

    // Once G mode is in force, the boosts this firmware would keep go to 0.
    QVERIFY(
        (laptop.controlCalls() ==
         std::vector<Call>{{CONTROL, G_MODE}, {CONTROL, boost(51, 0)}, {CONTROL, boost(50, 0)}}));
    QVERIFY(app.log().endsWith(
        "Set mode G_Mode: ok\nSet GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n"));
    QCOMPARE(app.checkedMode(), "G_Mode");
    // What the fail-safe holds, and why, until the user chooses a mode.
    QVERIFY2(status->text().startsWith(QString::fromUtf8("Fail-safe: GPU reached 90 °C at ")) &&
                 status->text().endsWith(QString::fromUtf8(" — G mode (choosing a mode ends it)")),
             qPrintable(status->text()));
}

#ifdef Q_OS_UNIX
// The status of a child process that runs `body`, which exits with its own status unless the code
// under test ends the process first; -1 when it did not end in time.
int statusOfChild(const std::function<int()>& body) {
    // Text still in the buffer would be copied into the child and could be printed by both
    // processes, so it is written out before the fork.
    std::cout.flush();
    const pid_t child = ::fork();
    // _exit ends the child at once, without the exit handlers and static destructors it shares
    // with the test program, and without running the remaining tests a second time.
    if (child == 0)
        ::_exit(body());
    QDeadlineTimer deadline(30000);
    int status = 0;
    // WNOHANG makes the call return 0 while the child runs, so the deadline can be checked between
    // looks. A plain wait would hang along with a child stuck in a box.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // After 30 seconds the child is killed and then waited for once more, so that it does not
        // stay behind as a zombie.
        if (deadline.hasExpired()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        QTest::qSleep(20);
    }
    // A child ended by a signal has no exit status of its own. It is reported as -1 as well, which
    // no row expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

void TestQuorvent_GUI::failsafeGivesUpAfterThreeCyclesWithoutGModeOrBoosts_data() {
    QTest::addColumn<bool>("boostsTakenAtTheThird");
    QTest::addColumn<int>("status");
    // 1: the fatal box's status; 0: still running with the boosts at 120 after the third cycle.
    QTest::newRow("refused three times") << false << 1;
    QTest::newRow("boosts taken at the third") << true << 0;
}

void TestQuorvent_GUI::failsafeGivesUpAfterThreeCyclesWithoutGModeOrBoosts() {
#ifndef Q_OS_UNIX
    // fork() exists on Unix alone, and without a child process the exit under test would take the
    // whole test program with it.
    QSKIP("the program's end is watched from a forked process");
#else
    QFETCH(bool, boostsTakenAtTheThird);
    QFETCH(int, status);

    // The child's own codes are 0 for the expected end, 2 for another last log entry, 3 for a
    // wrong state after the second cycle and 4 for a wrong farewell. None of them is 1, so a 1 can
    // come only from the code under test ending the process.
    const int exited = statusOfChild([boostsTakenAtTheThird] {
        Laptop laptop(90, 60);
        // G mode and both boosts of 120 are refused, while Custom itself is taken. That is why the
        // switch shows Custom in the check after the second cycle although no boost is in force.
        laptop.instance->answer(CONTROL, G_MODE, {std::int64_t{1}});
        for (const int fan : {50, 51})
            laptop.instance->answer(CONTROL, boost(fan, 120), {std::int64_t{1}});
        App app(laptop); // the first cycle without either
        app.window->updateOutput();
        if (app.checkedMode() != "Custom" || !app.log().contains("Set GPU fan speed to 120: fail"))
            return 3;
        // Taking the boosts just before the third cycle shows that the count of failed cycles
        // stops there: the program goes on running with the fans at 120.
        if (boostsTakenAtTheThird) {
            for (const int fan : {50, 51})
                laptop.instance->answer(CONTROL, boost(fan, 120), {std::int64_t{0}});
        }
        ModalBoxWatcher watcher;
        app.window->updateOutput();
        // Giving up, it leaves the fans to the firmware, and says so.
        if (watcher.seen && (!watcher.seen->informativeText.contains("In force: Balanced.") ||
                             laptop.controlCalls().back() != Call{CONTROL, BALANCED}))
            return 4;
        return app.log().endsWith("G mode cannot be set: the fans' boosts are at 120 instead\n")
                   ? 0
                   : 2;
    });

    QCOMPARE(exited, status);
#endif
}

void TestQuorvent_GUI::uncheckedFailsafeNeverTrips() {
    Laptop laptop;
    App app(laptop);
    app.window->show();
    // Set up before the click, because the click itself brings up the question; the watcher
    // answers it with Yes.
    ModalBoxWatcher confirmation(QMessageBox::Yes);
    QTest::mouseClick(app.window->findChild<QCheckBox*>(), Qt::LeftButton);
    QVERIFY(!app.window->findChild<QCheckBox*>()->isChecked());
    QVERIFY(confirmation.seen);

    // Either value would trip an armed fail-safe: the GPU's is missing and the CPU's is 25 above
    // its limit. Two cycles later the start's Balanced is still the one control request.
    laptop.setTemps(std::nullopt, 120);
    app.waitForCycles(2);

    QCOMPARE(app.checkedMode(), "Balanced");
    QCOMPARE(laptop.controlCalls().size(), 1u);
    QVERIFY(!app.log().contains("Fail-safe"));
}

void TestQuorvent_GUI::customSendsBothBoostsAndDebouncedSliderMoves() {
    Laptop laptop;
    App app(laptop);
    app.window->show();
    laptop.instance->clearCalls();

    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);

    QVERIFY(
        (laptop.controlCalls() ==
         std::vector<Call>{{CONTROL, CUSTOM}, {CONTROL, boost(51, 60)}, {CONTROL, boost(50, 60)}}));
    QVERIFY(app.log().endsWith("Set mode Custom: ok\nSet GPU fan speed to 60: ok\n"
                               "Set CPU fan speed to 60: ok\n"));
    QVERIFY(app.slider(GPU)->isEnabled() && app.slider(CPU)->isEnabled());
    laptop.instance->clearCalls();

    // Three moves in a row stand for a drag. Nothing may go out at once; when the debounce time
    // has passed without another move, the last value, 100, is sent and 70 and 85 are not.
    for (const int value : {70, 85, 100})
        app.slider(GPU)->setValue(value);
    QVERIFY(laptop.controlCalls().empty());
    QTRY_VERIFY_WITH_TIMEOUT(!laptop.controlCalls().empty(), 5000);
    // Twice the debounce time is enough for a second, late send to turn up, so the exact list
    // below also shows that there was just one. Both fans are sent although one slider moved.
    QTest::qWait(2 * ThermalUnitWidget::DEBOUNCE_MS);

    QVERIFY((laptop.controlCalls() ==
             std::vector<Call>{{CONTROL, boost(51, 100)}, {CONTROL, boost(50, 60)}}));
    QVERIFY(app.log().endsWith("Set GPU fan speed to 100: ok\nSet CPU fan speed to 60: ok\n"));
}

void TestQuorvent_GUI::otherModesDisableTheSlidersAndSendNoBoost_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<std::uint32_t>("modeCall");

    // The columns are the button's text, the mode's name as the switch reports it, and the request
    // it sends; the first two differ for G mode.
    QTest::newRow("G mode") << "G mode"
                            << "G_Mode" << G_MODE;
    QTest::newRow("Balanced") << "Balanced"
                              << "Balanced" << BALANCED;
}

void TestQuorvent_GUI::otherModesDisableTheSlidersAndSendNoBoost() {
    QFETCH(QString, button);
    QFETCH(QString, mode);
    QFETCH(std::uint32_t, modeCall);
    Laptop laptop;
    App app(laptop);
    app.window->show();
    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    // Leaves a debounced send of 110 pending when the mode is left. It must be dropped: the list
    // below holds no 110.
    app.slider(GPU)->setValue(110);
    laptop.instance->clearCalls();

    QTest::mouseClick(app.modeButton(button), Qt::LeftButton);
    // setValue() moves a slider even when it is disabled, so this checks that a move outside
    // Custom sends nothing, however it comes about.
    app.slider(CPU)->setValue(20);
    QTest::qWait(2 * ThermalUnitWidget::DEBOUNCE_MS);

    QCOMPARE(app.checkedMode(), mode);
    // Leaving Custom sends boosts of 0, which this firmware would otherwise keep; the slider moved
    // since sends nothing.
    QVERIFY(
        (laptop.controlCalls() ==
         std::vector<Call>{{CONTROL, modeCall}, {CONTROL, boost(51, 0)}, {CONTROL, boost(50, 0)}}));
    QVERIFY(!app.slider(GPU)->isEnabled() && !app.slider(CPU)->isEnabled());
    // The 110 was never sent, and the slider goes back to 60.
    QCOMPARE(app.slider(GPU)->value(), 60);
}

void TestQuorvent_GUI::closingReturnsToBalanced_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("resets");
    QTest::addColumn<std::vector<Call>>("sent");

    // The boosts of Custom, which this firmware would keep, go to 0 once Balanced is in force.
    QTest::newRow("from Custom") << "Custom" << true
                                 << std::vector<Call>{{CONTROL, BALANCED},
                                                      {CONTROL, boost(51, 0)},
                                                      {CONTROL, boost(50, 0)}};
    QTest::newRow("from G mode") << "G mode" << true << std::vector<Call>{{CONTROL, BALANCED}};
    QTest::newRow("from Balanced") << "Balanced" << false << std::vector<Call>{};
}

void TestQuorvent_GUI::closingReturnsToBalanced() {
    QFETCH(QString, button);
    QFETCH(bool, resets);
    QFETCH(std::vector<Call>, sent);
    Laptop laptop;
    App app(laptop);
    app.window->show();
    QTest::mouseClick(app.modeButton(button), Qt::LeftButton);
    laptop.instance->clearCalls();
    // In place before close(), since the box about the reset appears while the window is closing.
    ModalBoxWatcher watcher;

    QVERIFY(app.window->close());

    QCOMPARE(app.checkedMode(), "Balanced");
    QVERIFY(laptop.controlCalls() == sent);
    QCOMPARE(watcher.seen.has_value(), resets);
    if (resets) {
        QCOMPARE(watcher.seen->title, "Mode changed");
        QCOMPARE(watcher.seen->text, "Thermal mode has been reset to Balanced");
        QCOMPARE(watcher.seen->icon, QMessageBox::Information);
    }
    // Two full periods pass without a reading, so no timer event that was already due can hide a
    // timer still running.
    QTest::qWait(2 * Quorvent_GUI::TEMP_UPD_PERIOS_MS);
    QCOMPARE(laptop.readingCycles(), 0); // the reading timer stopped
}

void TestQuorvent_GUI::unattendedReleaseSendsBalancedOnceWithoutABox() {
    Laptop laptop;
    App app(laptop);
    app.window->show();
    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    laptop.instance->clearCalls();
    ModalBoxWatcher watcher;

    // The release may be asked for more than once, as when a session ends and the window then
    // closes. The first call does the work; the second call and the close add no request, and the
    // unattended kind shows no box even though the mode changed.
    app.window->releaseHardware(Quorvent_GUI::Farewell::Unattended);
    app.window->releaseHardware(Quorvent_GUI::Farewell::Unattended);
    QVERIFY(app.window->close());

    QVERIFY(
        (laptop.controlCalls() ==
         std::vector<Call>{{CONTROL, BALANCED}, {CONTROL, boost(51, 0)}, {CONTROL, boost(50, 0)}}));
    QVERIFY(app.log().endsWith(
        "Set mode Balanced: ok\nSet GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n"));
    QCOMPARE(app.checkedMode(), "Balanced");
    QTest::qWait(2 * Quorvent_GUI::TEMP_UPD_PERIOS_MS);
    QVERIFY(!watcher.seen);
    QCOMPARE(laptop.readingCycles(), 0);
}

void TestQuorvent_GUI::refusedBalancedAtReleaseFallsBackToGMode() {
    Laptop laptop;
    App app(laptop);
    app.window->show();
    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    // Set after the window is up, so the start's Balanced is taken and the one at release is
    // refused.
    laptop.instance->answer(CONTROL, BALANCED, {std::int64_t{1}});
    laptop.instance->clearCalls();

    app.window->releaseHardware(Quorvent_GUI::Farewell::Unattended);

    // When Balanced is refused the program leaves the laptop in G mode, where the fans run, and
    // not in Custom with boosts that nobody adjusts any more. The boosts then go to 0 as usual.
    QVERIFY((laptop.controlCalls() == std::vector<Call>{{CONTROL, BALANCED},
                                                        {CONTROL, G_MODE},
                                                        {CONTROL, boost(51, 0)},
                                                        {CONTROL, boost(50, 0)}}));
    QVERIFY(app.log().endsWith("Set mode Balanced: fail\nSet mode G_Mode: ok\n"
                               "Set GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n"));
    QCOMPARE(app.checkedMode(), "G_Mode");
}

// A jump of the clock of more than 5000 ms between two cycles counts as a sleep: 5001 applies the
// settings again, 5000 does not. Being told of a resume does so whatever the gap. The mode goes
// first and Custom's boosts follow it.
void TestQuorvent_GUI::afterSleepTheModeAndBoostsAreAppliedAgain_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("toldOfResume");
    QTest::addColumn<std::vector<Call>>("expected");

    const std::vector<Call> custom{
        {CONTROL, CUSTOM}, {CONTROL, boost(51, 100)}, {CONTROL, boost(50, 60)}};
    QTest::newRow("Custom, a minute's gap") << "Custom" << 60'000 << false << custom;
    QTest::newRow("Custom, just over the gap") << "Custom" << 5'001 << false << custom;
    // A cycle held up as long as the gap is not yet taken for a sleep.
    QTest::newRow("Custom, exactly the gap") << "Custom" << 5'000 << false << std::vector<Call>{};
    QTest::newRow("Custom, the next second") << "Custom" << 1'000 << false << std::vector<Call>{};
    QTest::newRow("Custom, resume told") << "Custom" << 1'000 << true << custom;
    QTest::newRow("G mode, an hour's gap")
        << "G mode" << 3'600'000 << false << std::vector<Call>{{CONTROL, G_MODE}};
    QTest::newRow("Balanced, resume told")
        << "Balanced" << 1'000 << true << std::vector<Call>{{CONTROL, BALANCED}};
}

void TestQuorvent_GUI::afterSleepTheModeAndBoostsAreAppliedAgain() {
    QFETCH(QString, button);
    QFETCH(int, gapMs);
    QFETCH(bool, toldOfResume);
    QFETCH(std::vector<Call>, expected);
    // The window reads the time through a function that refers to this variable. It is declared
    // before the window, so it outlives it, and the test makes hours pass by adding to it.
    std::chrono::milliseconds now{1'000'000};
    Laptop laptop;
    App app(laptop, [&now] { return now; });
    app.window->show();
    QTest::mouseClick(app.modeButton(button), Qt::LeftButton);
    if (button == "Custom") {
        app.slider(GPU)->setValue(100);
        // The slider's boost goes out after the debounce time. Waiting for its log keeps that send
        // from landing among the calls recorded after the clear.
        QTRY_VERIFY(app.log().endsWith("Set CPU fan speed to 60: ok\n") &&
                    app.log().contains("Set GPU fan speed to 100: ok"));
    }
    laptop.instance->clearCalls();

    now += std::chrono::milliseconds(gapMs);
    if (toldOfResume)
        app.window->reapplySettings();
    // In the rows with a resume told, the cycle follows the reapplied settings with a gap of just
    // one second, so the settings must appear once and not twice.
    app.window->updateOutput();

    QVERIFY(laptop.controlCalls() == expected);
    QCOMPARE(app.slider(GPU)->value(), button == "Custom" ? 100 : 60);
}

// A slider moved just before a sleep: its boosts wait for Custom to be put into force again.
void TestQuorvent_GUI::aSliderMovedBeforeASleepWaitsForCustomAgain() {
    std::chrono::milliseconds now{1'000'000};
    Laptop laptop;
    App app(laptop, [&now] { return now; });
    app.window->show();
    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    laptop.instance->clearCalls();

    // The move starts the debounce timer, and the clock then jumps ten minutes before the timer
    // fires. A boost sent at that point would reach a laptop that may have left Custom in its
    // sleep.
    app.slider(GPU)->setValue(100);
    now += std::chrono::minutes(10);
    QTest::qWait(2 * ThermalUnitWidget::DEBOUNCE_MS);

    app.window->updateOutput();

    // The reading timer may have come first; either way Custom comes before any boost.
    const std::vector<Call> sent = laptop.controlCalls();
    // Guards the begin() + 3 below. More calls may follow, as the timers run in real time, so only
    // the first three are compared.
    QVERIFY(sent.size() >= 3);
    QVERIFY((
        std::vector<Call>(sent.begin(), sent.begin() + 3) ==
        std::vector<Call>{{CONTROL, CUSTOM}, {CONTROL, boost(51, 100)}, {CONTROL, boost(50, 60)}}));
}

// Another program (a desktop's power daemon, the vendor's software) changes the firmware's mode:
// the next cycle says so and puts the mode in force back, boosts and all.
// With "Keep my mode" on, a mode set outside is put back, as is the mode chosen since.
void TestQuorvent_GUI::aModeChangedOutsideIsPutBack() {
    // The clock stands still for the whole test, so no cycle can be taken for the first one after
    // a sleep, which would apply the mode for another reason.
    const std::chrono::milliseconds now{0};
    // The wrapper takes ownership of the simulated laptop. The plain pointer stays usable because
    // the thermal object lives until the end of the test.
    SimulatedG15* laptop = new SimulatedG15([&now] { return now; }, 5515);
    AWCCThermal thermal(std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(laptop)));
    const StdoutCapture capture;
    Settings settings;
    settings.settings->setValue(ThermalController::KEEP_MY_MODE_KEY, "true");
    Quorvent_GUI window(
        thermal, [&now] { return now; }, settings.settings.get());
    const auto log = [&capture] { return QString::fromStdString(capture.text()); };
    QSignalSpy notified(&window, &Quorvent_GUI::notified);

    // Goes to the laptop directly, past the program, as another program would. The window learns
    // of it from the mode it reads in the next cycle.
    laptop->invoke(CONTROL, G_MODE);
    window.updateOutput();

    QVERIFY2(log().endsWith("Mode changed outside Quorvent: G_Mode\nSet mode Balanced: ok\n"),
             qPrintable(log()));
    // The laptop's own view: Balanced is really back in the hardware and not just shown in the
    // window.
    QCOMPARE(laptop->modeCode(), 0x97);
    QCOMPARE(notified.count(), 1);
    QCOMPARE(notified.first().at(0).toString(), "Mode changed outside Quorvent");
    QCOMPARE(notified.first().at(1).toString(),
             "Another program set G mode; Quorvent put Balanced back.");
    // The mode is as expected again, so a further cycle reports nothing.
    window.updateOutput();
    QCOMPARE(log().count("Mode changed outside"), 1);

    window.show();
    QTest::mouseClick(window.findChildren<QRadioButton*>().at(2), Qt::LeftButton);
    // The firmware names Custom once before another program changes it.
    window.updateOutput();
    // The cycle before this is needed: a firmware that names another mode right after taking one
    // is held to be misnaming it. Custom has been read back once, so this change counts as coming
    // from outside.
    laptop->invoke(CONTROL, BALANCED);
    window.updateOutput();

    QVERIFY2(log().endsWith("Mode changed outside Quorvent: Balanced\nSet mode Custom: ok\n"
                            "Set GPU fan speed to 60: ok\nSet CPU fan speed to 60: ok\n"),
             qPrintable(log()));
    QCOMPARE(laptop->modeCode(), 0);
}

// A firmware that names another mode right after taking this one is not believed: its mode goes
// unread for ten minutes, or until a sleep, and is read again then.
void TestQuorvent_GUI::aFirmwareThatMisnamesItsModeIsNotFollowed_data() {
    // 150 steps of 4 seconds make ten minutes, and each stays under the 5 second gap that counts
    // as a sleep. The one step of 60 seconds is over it, so the mode is read again at once.
    QTest::addColumn<int>("stepSeconds");
    QTest::addColumn<int>("steps");
    QTest::newRow("ten minutes of cycles") << 4 << 150;
    QTest::newRow("a sleep") << 60 << 1;
}

void TestQuorvent_GUI::aFirmwareThatMisnamesItsModeIsNotFollowed() {
    QFETCH(int, stepSeconds);
    QFETCH(int, steps);
    std::chrono::milliseconds now{0};
    Laptop laptop;
    // The answer is fixed, so the laptop names G_Mode whatever it was told. Putting Balanced back
    // each cycle would go on for ever, hence the pause in following it.
    laptop.instance->answer(INFO, CURRENT_MODE, {std::int64_t{0xAB}});
    App app(laptop, [&now] { return now; });
    const QString notFollowed = "The firmware reports G_Mode right after taking Balanced: its mode "
                                "is not followed for 10 minutes\n";

    QCOMPARE(app.log(), "Set mode Balanced: ok\n" + notFollowed);
    QCOMPARE(app.checkedMode(), "Balanced");
    laptop.instance->clearCalls();
    now += std::chrono::seconds(1);
    app.window->updateOutput();
    QVERIFY(laptop.controlCalls().empty());
    // During the pause the mode is not even asked for, and no mode is sent to correct it.
    QCOMPARE(std::ranges::count(laptop.instance->callsSoFar(), Call{INFO, CURRENT_MODE}), 0);

    // With the second that has passed already, the first row stands at 597 seconds after 149 steps
    // and at 601 after the last, so the ten minutes run out in the final cycle.
    for (int step = 0; step < steps; ++step) {
        now += std::chrono::seconds(stepSeconds);
        app.window->updateOutput();
    }
    QVERIFY(std::ranges::count(laptop.instance->callsSoFar(), Call{INFO, CURRENT_MODE}) > 0);
    // The mode is read again, still disagrees with what was set, and the pause starts anew. That
    // gives the second notice, while the switch keeps showing Balanced.
    QCOMPARE(app.log().count(notFollowed), 2);
    QCOMPARE(app.checkedMode(), "Balanced");
}

void TestQuorvent_GUI::rightClickOffersHistoryAndAbout() {
    Laptop laptop;
    App app(laptop);
    app.window->show();
    ModalBoxWatcher watcher;

    QTest::mouseClick(app.window.get(), Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(!watcher.seen);

    QTest::mouseClick(app.window.get(), Qt::RightButton);
    // The menu is a popup that does not block the click, so the test finds it as the application's
    // active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << action->text();
    // The empty text is the separator. It counts in the positions, but About at 1 comes before it.
    QCOMPARE(entries, (QStringList{"History", "About", "", "Start at login",
                                   "Start in the last mode", "Keep my mode"}));
    QVERIFY(!watcher.seen);
    menu->actions().at(1)->trigger();
    menu->close();

    QVERIFY(watcher.seen);
    QCOMPARE(watcher.seen->title, "About");
    QCOMPARE(watcher.seen->text, "Quorvent for Dell G15 5515 v1.1.0");
    QCOMPARE(watcher.seen->informativeText,
             Quorvent_GUI::APP_DESCRIPTION + "\n" + Quorvent_GUI::APP_URL);
    QCOMPARE(watcher.seen->icon, QMessageBox::Information);
}

void TestQuorvent_GUI::trayRestoresAndExits() {
    Laptop laptop;
    App app(laptop);
    QList<QAction*> menu = app.window->tray->contextMenu()->actions();
    // Without the separators the positions below match the list of texts: 0 is Show, 5 and 6 are
    // the two start options, and the last is Exit.
    menu.removeIf([](const QAction* action) { return action->isSeparator(); });
    QStringList texts;
    for (const QAction* action : menu)
        texts << action->text();
    QCOMPARE(texts,
             (QStringList{"Show", "History", "Balanced", "G mode", "Custom", "Start at login",
                          "Start in the last mode", "Keep my mode", "Exit"}));
    QVERIFY(menu[5]->isCheckable() && !menu[5]->isChecked());
    QVERIFY(menu[6]->isCheckable() && !menu[6]->isChecked());

    // A single click sends the window to the tray and brings it back; a double click restores it
    // whatever it was.
    emit app.window->tray->activated(QSystemTrayIcon::Trigger);
    QVERIFY(app.window->isVisible());
    emit app.window->tray->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!app.window->isVisible());
    // Run twice because a double click must show the window whether it was hidden or shown. A
    // toggle would pass the first round and hide it in the second.
    for (int click = 0; click < 2; ++click) {
        emit app.window->tray->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(app.window->isVisible());
    }
    app.window->hide();
    menu[0]->trigger();
    QVERIFY(app.window->isVisible());

    QTest::mouseClick(app.modeButton("G mode"), Qt::LeftButton);
    laptop.instance->clearCalls();
    ModalBoxWatcher watcher;
    // Exit goes the same way as closing the window: Balanced is sent and the box tells of it. G
    // mode was chosen above so that there is something to reset.
    menu.last()->trigger();

    QVERIFY(!app.window->isVisible());
    QVERIFY((laptop.controlCalls() == std::vector<Call>{{CONTROL, BALANCED}}));
    QVERIFY(watcher.seen);
}

void TestQuorvent_GUI::withoutTrayMinimisingKeepsTheWindow() {
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("this platform has a system tray");
    Laptop laptop;
    App app(laptop);
    app.window->show();

    app.window->showMinimized();

    // With no tray to come back from, hiding the window would put it out of the user's reach. It
    // has to remain an ordinary minimised window, and the readings go on.
    QVERIFY(app.window->isVisible());
    QVERIFY(app.window->isMinimized());
    app.waitForCycles(1);
}

// The "Fan Speed" label of a panel.
QLabel* speedLabel(ThermalUnitWidget* panel) {
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->text() == "Fan Speed")
            return label;
    }
    return nullptr;
}

// The colour a label draws its text in, its style sheet applied.
QColor textColor(QLabel* label) {
    // A style sheet reaches a widget's palette when the widget is polished. Asking for that first
    // makes the palette hold the sheet's colour and not the default one.
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}

void TestQuorvent_GUI::aModeTheHardwareLacksCannotBeChosen() {
    Laptop laptop;
    // Set before the window is built, because the buttons are checked as they stand right after
    // construction. 0 is the mode code the simulated laptop reports in Custom.
    laptop.instance->lackThermalMode(0);
    App app(laptop);
    app.window->show();
    QRadioButton* custom = app.modeButton("Custom");

    QVERIFY(!custom->isEnabled());
    QCOMPARE(custom->toolTip(), "This laptop's driver offers no custom profile");
    QVERIFY(app.modeButton("G mode")->isEnabled());
    QCOMPARE(app.modeButton("G mode")->toolTip(), QString());

    laptop.instance->clearCalls();
    // A click on a disabled button does nothing, so both the switch and the hardware must stay as
    // they were.
    QTest::mouseClick(custom, Qt::LeftButton);

    QCOMPARE(app.checkedMode(), "Balanced");
    QVERIFY(laptop.controlCalls().empty());
}

// The reading cycle runs beside the window: a window that does not get to its events, as when a
// desktop stalls it, does not hold the fail-safe back.
void TestQuorvent_GUI::theFailsafeActsWhileTheWindowIsBusy() {
    Laptop laptop;
    App app(laptop);
    app.window->show();
    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    laptop.instance->clearCalls();

    laptop.setTemps(Quorvent_GUI::FAILSAFE_GPU_TEMP, 70);
    const auto gModeSent = [&laptop] {
        return std::ranges::count(laptop.controlCalls(), Call{CONTROL, G_MODE}) > 0;
    };
    // G mode first; then Custom's boosts, which this firmware would keep, go to 0.
    const QString tripped = "Set mode G_Mode: ok\nFail-safe tripped!\n"
                            "Set GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n";
    // The window's own thread only waits here; it handles no event meanwhile.
    const QDeadlineTimer patience(30000);
    while (!app.log().endsWith(tripped) && !patience.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    QVERIFY(gModeSent());
    QVERIFY2(app.log().endsWith(tripped), qPrintable(app.log()));
    QCOMPARE(app.checkedMode(), "Custom"); // shown once the window gets to its events
    // The waiting macro handles events, and the switch, which still showed Custom, then takes over
    // the mode set by the other thread.
    QTRY_COMPARE(app.checkedMode(), "G_Mode");
}

// A reading that never comes back counts as missing once its bound has passed: the fail-safe asks
// for G mode, which a request of its own carries, and the window and the tray say why.
void TestQuorvent_GUI::aReadingThatHangsCountsAsMissing() {
    Laptop laptop;
    // Lets other requests through while one hangs, so the fail-safe's G mode can be taken. The
    // next test leaves this out and sees it fail instead.
    laptop.instance->answerPartsApart();
    App app(laptop);
    app.window->show();
    const auto* notice = app.window->findChild<QLabel*>("noAnswerNotice");
    QVERIFY(!notice->isVisible());
    laptop.instance->clearCalls();

    // Installed before the hang, so it records both messages in their order: first that the
    // hardware is silent, then the trip that follows from it.
    QSignalSpy notified(app.window.get(), &Quorvent_GUI::notified);

    laptop.instance->hangOn(INFO, GPU_TEMP);
    // Whatever comes of the test, nothing is left hanging for the laptop's end.
    const auto letGo = qScopeGuard([&laptop] { laptop.instance->letGo(); });
    app.window->updateOutput();

    // The reading is given up after 2000 ms. The 30 seconds are just patience for a slow machine
    // and do not slow a passing run.
    QTRY_VERIFY_WITH_TIMEOUT(app.log().contains("Set mode G_Mode: ok\nFail-safe tripped!\n"),
                             30000);
    QVERIFY(app.log().contains("The hardware does not answer within 2000 ms"));
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(app.window->tray->toolTip().contains(Quorvent_GUI::NO_ANSWER));
    QCOMPARE(app.checkedMode(), "G_Mode");
    QTRY_COMPARE(notified.count(), 2);
    QStringList titles;
    for (const QList<QVariant>& notice : notified)
        titles << notice.at(0).toString();
    QCOMPARE(titles, (QStringList{"The hardware does not answer", "Fail-safe tripped"}));
    QCOMPARE(notified.last().at(1).toString(),
             "GPU temperature cannot be read: G mode is on, the fans run at maximum.");

    // The late answer ends the silence: the log says so once, and the notice and the tray's text
    // go away without the user doing anything.
    laptop.instance->letGo();
    QTRY_VERIFY_WITH_TIMEOUT(app.log().contains("The hardware answers again\n"), 30000);
    QTRY_VERIFY(!notice->isVisible());
    QVERIFY(!app.window->tray->toolTip().contains(Quorvent_GUI::NO_ANSWER));
}

// Where the vendor's instance is one thing, a request that hangs holds it: the next ones fail at
// once, without a thread waiting on each, until it comes back.
void TestQuorvent_GUI::aHangingInstanceFailsEveryRequestAtOnce() {
    Laptop laptop;
    App app(laptop);
    // The start's Balanced is cleared away so that an empty list below really means that no
    // control request reached the laptop.
    laptop.instance->clearCalls();
    laptop.instance->hangOn(INFO, GPU_TEMP);
    const auto letGo = qScopeGuard([&laptop] { laptop.instance->letGo(); });
    app.window->updateOutput();

    QTRY_VERIFY_WITH_TIMEOUT(app.log().contains("Set mode G_Mode: fail\nFail-safe tripped!\n"),
                             30000);
    // Neither G mode nor Custom was tried while the instance hangs.
    QVERIFY(laptop.controlCalls().empty());
    // The switch shows what the hardware took last. The G mode that failed was never handed to it,
    // so Balanced stays checked.
    QCOMPARE(app.checkedMode(), "Balanced");

    laptop.instance->letGo();
    // The fail-safe goes on asking in later cycles, so G mode is set once the instance is free,
    // with no click from the user.
    QTRY_VERIFY_WITH_TIMEOUT(app.log().contains("Set mode G_Mode: ok\n"), 30000);
    QTRY_COMPARE(app.checkedMode(), "G_Mode");
}

void TestQuorvent_GUI::watchOnlyShowsEverythingAndChangesNothing() {
    // Hot enough for the fail-safe, which cannot act for a user who may not change the mode.
    Laptop laptop(90, 100);
    const QString why = "Cannot write /sys/profile: Permission denied. To get control: log out "
                        "and log in again.";
    // Set before the window is built, since the start's Balanced would otherwise be sent. An empty
    // call list at the end shows that not even that one was tried.
    laptop.instance->denyControl(why.toStdString());
    laptop.instance->answer(INFO, CURRENT_MODE, {std::int64_t{0xAB}});
    App app(laptop);
    app.window->show();
    const QImage hotTray = app.window->tray->icon().pixmap(16, 16).toImage();

    QVERIFY(app.labels().contains(QString::fromUtf8("90 °C")));
    // The CPU's 100 is shown in full, while the GPU's gauge clamps at 95: the two panels have
    // different ranges.
    QVERIFY(app.labels().contains(QString::fromUtf8("100 °C")));
    QCOMPARE(app.checkedMode(), "G_Mode");
    for (const char* mode : {"Balanced", "G mode", "Custom"})
        QVERIFY(!app.modeButton(mode)->isEnabled());
    QVERIFY(!app.slider(GPU)->isEnabled());
    QVERIFY(!app.slider(CPU)->isEnabled());
    const QCheckBox* failsafe = app.window->findChild<QCheckBox*>();
    QVERIFY(!failsafe->isEnabled());
    // Shown unchecked although it starts checked elsewhere, so that the user is not led to count
    // on a protection that cannot act.
    QVERIFY(!failsafe->isChecked());
    const QLabel* notice = app.window->findChild<QLabel*>("watchOnlyNotice");
    QVERIFY(notice && notice->isVisible());
    QVERIFY(notice->text().contains("The fail-safe cannot act"));
    QVERIFY(notice->text().endsWith(why));

    // The firmware's mode is followed, never put back: a profile of its own checks no mode.
    laptop.instance->answer(INFO, CURRENT_MODE, {std::int64_t{0x96}});
    laptop.setTemps(50, 60);
    app.waitForCycles(1);
    // No button fits this mode, so none is checked. Leaving the last one checked would name a mode
    // that is no longer in force.
    QVERIFY(!app.window->findChild<QRadioButtonSet*>()->getChecked());
    QVERIFY(app.labels().contains(QString::fromUtf8("50 °C")));
    QVERIFY(app.window->tray->icon().pixmap(16, 16).toImage() != hotTray);

    // Resuming and closing are the two occasions that otherwise send a mode. Neither may send one
    // here, and the close is logged as leaving the cooling alone.
    app.window->reapplySettings();
    app.window->close();
    QVERIFY(laptop.controlCalls().empty());
    QCOMPARE(app.log(), "Watch only: " + why + "\nWatch only: the cooling is left as it was\n");
}

void TestQuorvent_GUI::curvesInCustomSendABoostOnlyWhenItChanges() {
    Laptop laptop(60, 70);
    const Settings kept;
    kept.settings->setValue("GPU/control", "curve");
    // Between two points the boost follows a straight line. At 60 °C, halfway from 50:0 to 70:40,
    // it is 20; at 66 °C it is 40 * 16 / 20 = 32.
    kept.settings->setValue("GPU/curve", "50:0 70:40 85:120");
    kept.settings->setValue("CPU/boost", 30);
    App app(laptop, Quorvent_GUI::wallClock, kept.settings.get());
    app.window->show();

    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);

    QCOMPARE(laptop.controlCalls(), (std::vector<Call>{{CONTROL, BALANCED},
                                                       {CONTROL, CUSTOM},
                                                       {CONTROL, boost(51, 20)},
                                                       {CONTROL, boost(50, 30)}}));
    // A fan on its curve has its slider disabled and showing the curve's boost, while the other
    // fan stays in the user's hand. Each fan has its own setup.
    QVERIFY(!app.slider(GPU)->isEnabled());
    QCOMPARE(app.slider(GPU)->value(), 20);
    QVERIFY(app.slider(CPU)->isEnabled());
    QCOMPARE(app.slider(CPU)->value(), 30);

    laptop.instance->clearCalls();
    // The temperature has not changed, so neither has the curve's boost, and two more cycles send
    // nothing.
    app.window->updateOutput();
    app.window->updateOutput();
    QVERIFY(laptop.controlCalls().empty());

    laptop.setTemps(66, 70);
    app.window->updateOutput();
    QCOMPARE(laptop.controlCalls(), (std::vector<Call>{{CONTROL, boost(51, 32)}}));
    QCOMPARE(app.slider(GPU)->value(), 32);
    QVERIFY(app.log().endsWith("Set GPU fan speed to 32: ok\n"));

    // The hand-set fan's new boost is kept, and sent with the curve's.
    laptop.instance->clearCalls();
    app.slider(CPU)->setValue(90);
    // Waits out the debounce. The GPU's 32 goes along unchanged because a slider's move sends both
    // fans.
    QTRY_COMPARE(laptop.controlCalls().size(), std::size_t{2});
    QCOMPARE(laptop.controlCalls(),
             (std::vector<Call>{{CONTROL, boost(51, 32)}, {CONTROL, boost(50, 90)}}));
    QCOMPARE(kept.settings->value("CPU/boost").toInt(), 90);

    // The fail-safe overrides the curve.
    laptop.setTemps(Quorvent_GUI::FAILSAFE_GPU_TEMP, 70);
    app.window->updateOutput();
    QCOMPARE(app.checkedMode(), "G_Mode");
    QVERIFY(app.log().endsWith("Set mode G_Mode: ok\nFail-safe tripped!\n"
                               "Set GPU fan speed to 0: ok\nSet CPU fan speed to 0: ok\n"));
}

void TestQuorvent_GUI::aPanelsCurveIsEditedInCustom() {
    Laptop laptop(60, 70);
    const Settings kept;
    App app(laptop, Quorvent_GUI::wallClock, kept.settings.get());
    app.window->show();
    auto* gpuCurve = app.panel(GPU)->findChild<QToolButton*>("curveButton");
    // Boosts count in Custom alone, so the curve can be edited there and nowhere else; the last
    // check of the test sees it disabled again.
    QVERIFY(!gpuCurve->isEnabled());
    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    QVERIFY(gpuCurve->isEnabled());
    laptop.instance->clearCalls();

    QTest::mouseClick(gpuCurve, Qt::LeftButton);
    auto* editor = app.window->findChild<FanCurveEditor*>();
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QCOMPARE(editor->windowTitle(), "GPU fan curve");
    // The editor opens with the fan set by hand. Choosing Curve without moving a point takes the
    // standard curve, which is then kept as text in the settings.
    for (QRadioButton* button : editor->findChildren<QRadioButton*>()) {
        if (button->text() == "Curve")
            button->click();
    }
    editor->accept();

    // Both fans are sent together, the GPU's from the standard curve at 60 °C.
    QCOMPARE(laptop.controlCalls(),
             (std::vector<Call>{{CONTROL, boost(51, 20)}, {CONTROL, boost(50, 60)}}));
    QVERIFY(!app.slider(GPU)->isEnabled());
    QCOMPARE(app.slider(GPU)->value(), 20);
    QCOMPARE(kept.settings->value("GPU/control").toString(), "curve");
    QCOMPARE(kept.settings->value("GPU/curve").toString(), "50:0 70:40 85:120");
    // The editor is not gone the moment it is accepted. The macro handles events until it has been
    // deleted.
    QTRY_VERIFY(!app.window->findChild<FanCurveEditor*>());

    QTest::mouseClick(app.modeButton("Balanced"), Qt::LeftButton);
    QVERIFY(!gpuCurve->isEnabled());
}

// A look at the curve, then OK without an edit: the fan keeps the boost its slider was set to.
void TestQuorvent_GUI::theCurveEditorKeepsTheBoostTheSliderWasSetTo() {
    Laptop laptop(60, 70);
    App app(laptop);
    app.window->show();
    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    app.slider(GPU)->setValue(113);
    // The boost has to reach the laptop before the calls are cleared, or its delayed send would be
    // mixed up with the editor's.
    QTRY_VERIFY(app.log().contains("Set GPU fan speed to 113: ok"));
    laptop.instance->clearCalls();

    QTest::mouseClick(app.panel(GPU)->findChild<QToolButton*>("curveButton"), Qt::LeftButton);
    auto* editor = app.window->findChild<FanCurveEditor*>();
    QVERIFY(editor);
    editor->accept();

    QCOMPARE(app.slider(GPU)->value(), 113);
    // OK sends both boosts again with the values they had: 113 as set on the slider, not the 20
    // that the standard curve gives at 60 °C.
    QCOMPARE(laptop.controlCalls(),
             (std::vector<Call>{{CONTROL, boost(51, 113)}, {CONTROL, boost(50, 60)}}));
}

void TestQuorvent_GUI::anEditedCurveTakesOverFromTheSliderOnlyWithOk_data() {
    // With the first point at 50:1 and the next at 70:40, the middle at 60 °C is 1 + 39 / 2 =
    // 20.5, which becomes 21. Without the edit it would be 20, so 21 shows that the edited curve
    // is the one in use.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("onCurve");
    QTest::addColumn<int>("gpuBoost");

    // The standard curve with its first point raised to 1 gives 21 at 60 °C.
    QTest::newRow("OK") << true << true << 21;
    QTest::newRow("Cancel") << false << false << 113;
}

void TestQuorvent_GUI::anEditedCurveTakesOverFromTheSliderOnlyWithOk() {
    QFETCH(bool, ok);
    QFETCH(bool, onCurve);
    QFETCH(int, gpuBoost);
    Laptop laptop(60, 70);
    App app(laptop);
    app.window->show();
    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    app.slider(GPU)->setValue(113);
    QTRY_VERIFY(app.log().contains("Set GPU fan speed to 113: ok"));
    // One more cycle with the same temperature, so there is no change left to report when the
    // editor opens. It must be told the state on opening and not wait for the next change.
    app.window->updateOutput();
    laptop.instance->clearCalls();

    QTest::mouseClick(app.panel(GPU)->findChild<QToolButton*>("curveButton"), Qt::LeftButton);
    auto* editor = app.window->findChild<FanCurveEditor*>();
    QVERIFY(editor);
    // Where the fan is, though nothing has moved since it was last told.
    QCOMPARE(editor->findChild<QLabel*>("now")->text(), QString::fromUtf8("Now: 60 °C, boost 113"));
    // The key raises the selected point, the first one at opening, by 1. Editing a point is enough
    // to switch the fan to its curve, as the note then says.
    QTest::keyClick(editor->findChild<CurvePlot*>(), Qt::Key_Up);
    QCOMPARE(editor->findChild<QLabel*>("controlNote")->text(), FanCurveEditor::FOLLOWS_CURVE);
    ok ? editor->accept() : editor->reject();

    QCOMPARE(app.slider(GPU)->isEnabled(), !onCurve);
    QCOMPARE(app.slider(GPU)->value(), gpuBoost);
    const std::vector<Call> sent =
        onCurve ? std::vector<Call>{{CONTROL, boost(51, gpuBoost)}, {CONTROL, boost(50, 60)}}
                : std::vector<Call>{};
    // Cancel sends nothing and leaves the slider enabled at 113. OK sends both fans, the CPU's
    // with its unchanged 60.
    QCOMPARE(laptop.controlCalls(), sent);
}

void TestQuorvent_GUI::keptSetupsAreUsedAndABadOneIsLogged() {
    Laptop laptop;
    const Settings kept;
    // One point is too few for a curve. Only this setting falls back, to a boost of 60 set by
    // hand; the CPU's valid 30 is still used.
    kept.settings->setValue("GPU/curve", "50:0");
    kept.settings->setValue("CPU/boost", 30);
    App app(laptop, Quorvent_GUI::wallClock, kept.settings.get());
    app.window->show();

    QVERIFY2(app.log().startsWith("Setting GPU/curve rejected (A curve has 2 to 8 points, not 1): "
                                  "the default is used; the text is kept under GPU/curve/rejected\n"
                                  "Set mode Balanced: ok\n"),
             qPrintable(app.log()));
    QVERIFY(app.window->findChild<QCheckBox*>()->isChecked());
    // The rejected text is kept under another key, so what the user wrote is not lost when the
    // default takes its place.
    QCOMPARE(kept.settings->value("GPU/curve/rejected").toString(), "50:0");

    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    QCOMPARE(laptop.controlCalls(), (std::vector<Call>{{CONTROL, BALANCED},
                                                       {CONTROL, CUSTOM},
                                                       {CONTROL, boost(51, 60)},
                                                       {CONTROL, boost(50, 30)}}));
}

// Two simulated laptops in Custom with the standard curve on both fans, one under an everyday
// load and one under a full load, for a simulated minute.
void TestQuorvent_GUI::curvesCoolAStressedLaptopHarderAndTheFailsafeStillTrips() {
    // The members are destroyed from the last to the first: the window goes before the thermal
    // object it uses, and that one before the settings and the clock. The clock functions hold
    // this object's address, so a Run has to stay where it was built.
    struct Run {
        explicit Run(Workload::Profile profile, const char* curve) {
            kept.settings->setValue("GPU/control", "curve");
            kept.settings->setValue("GPU/curve", curve);
            kept.settings->setValue("CPU/control", "curve");
            kept.settings->setValue("CPU/curve", curve);
            laptop = new SimulatedG15([this] { return now; }, 5515);
            laptop->setWorkload(profile);
            thermal = std::make_unique<AWCCThermal>(
                std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(laptop)));
            window = std::make_unique<Quorvent_GUI>(
                *thermal, [this] { return now; }, kept.settings.get());
            window->show();
            QTest::mouseClick(window->findChildren<QRadioButton*>().at(2), Qt::LeftButton);
        }
        // Each fan's mean boost over `seconds` reading cycles.
        std::pair<int, int> meanBoosts(int seconds) {
            // Adds up the boosts the laptop really holds after each cycle and divides as whole
            // numbers. The clock moves by one second a cycle, which stays below the gap that
            // counts as a sleep.
            std::pair<int, int> total{0, 0};
            for (int second = 0; second < seconds; ++second) {
                now += std::chrono::seconds(1);
                window->updateOutput();
                total.first += laptop->boost(SimulatedG15::GPU_FAN_ID);
                total.second += laptop->boost(SimulatedG15::CPU_FAN_ID);
            }
            return {total.first / seconds, total.second / seconds};
        }

        std::chrono::milliseconds now{0};
        const Settings kept;
        const StdoutCapture capture;
        SimulatedG15* laptop;
        std::unique_ptr<AWCCThermal> thermal;
        std::unique_ptr<Quorvent_GUI> window;
    };
    const char* standard = "50:0 70:40 85:120";

    Run idle(Workload::Profile::Everyday, standard);
    const auto [idleGpu, idleCpu] = idle.meanBoosts(60);
    Run stressed(Workload::Profile::Stress, standard);
    const auto [stressedGpu, stressedCpu] = stressed.meanBoosts(60);

    // Compares the two runs and not fixed numbers, so the simulation's exact temperatures may
    // change as long as the heavier load brings the higher boosts on both fans.
    QVERIFY2(stressedGpu > idleGpu && stressedCpu > idleCpu,
             qPrintable(QString("stressed %1/%2, idle %3/%4")
                            .arg(stressedGpu)
                            .arg(stressedCpu)
                            .arg(idleGpu)
                            .arg(idleCpu)));

    // Curves that keep the fans quiet let the heat rise: the fail-safe acts on it.
    Run quiet(Workload::Profile::Stress, "0:0 150:0");
    // The curve asks for 0 at every temperature up to 150, so nothing in Custom cools harder as
    // the load goes on. Ten simulated minutes give the heat time to reach a limit.
    quiet.meanBoosts(600);
    QCOMPARE(quiet.laptop->modeCode(), 0xAB);
    QVERIFY(QString::fromStdString(quiet.capture.text()).contains("Fail-safe tripped!"));
}

void TestQuorvent_GUI::aFailsafeTripIsNotifiedWithItsReasonOnceAMinute_data() {
    QTest::addColumn<Reading>("gpuTemp");
    QTest::addColumn<Reading>("cpuTemp");
    QTest::addColumn<bool>("gModeTaken");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // The ending the first four rows share. The refused row has its own title and text, because
    // the fans are then at 120 and not at the maximum of G mode.
    const QString on = ": G mode is on, the fans run at maximum.";
    QTest::newRow("GPU at its limit") << Reading(85) << Reading(70) << true << "Fail-safe tripped"
                                      << QString::fromUtf8("GPU at 85 °C") + on;
    QTest::newRow("CPU over its limit") << Reading(60) << Reading(97) << true << "Fail-safe tripped"
                                        << QString::fromUtf8("CPU at 97 °C") + on;
    QTest::newRow("GPU unread") << Reading() << Reading(70) << true << "Fail-safe tripped"
                                << "GPU temperature cannot be read" + on;
    QTest::newRow("CPU unread") << Reading(60) << Reading() << true << "Fail-safe tripped"
                                << "CPU temperature cannot be read" + on;
    QTest::newRow("G mode refused")
        << Reading(90) << Reading(70) << false << "G mode cannot be set"
        << QString::fromUtf8("The fail-safe asked for G mode (GPU at 90 °C), which the laptop "
                             "did not take: the fans' boosts are at 120 instead.");
}

// The tray tells of a trip whether or not the window is shown, once a minute at most for the
// same reason, and never of what the user did.
void TestQuorvent_GUI::aFailsafeTripIsNotifiedWithItsReasonOnceAMinute() {
    QFETCH(Reading, gpuTemp);
    QFETCH(Reading, cpuTemp);
    QFETCH(bool, gModeTaken);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Laptop laptop;
    std::chrono::milliseconds now{1000000};
    App app(laptop, [&now] { return now; });
    QSignalSpy notified(app.window.get(), &Quorvent_GUI::notified);
    app.window->show();
    const auto userPicks = [&app](const QString& mode) {
        QTest::mouseClick(app.modeButton(mode), Qt::LeftButton);
    };
    // Three changes of mode by hand, each of which reaches the hardware, and none of which may be
    // notified. The user already knows of them.
    userPicks("G mode");
    userPicks("Custom");
    userPicks("Balanced");
    app.window->hide();
    QVERIFY(notified.isEmpty());

    if (!gModeTaken)
        laptop.instance->answer(CONTROL, G_MODE, {std::int64_t{1}});
    laptop.setTemps(gpuTemp, cpuTemp);
    now += std::chrono::seconds(1);
    // The trip comes while the window is hidden, which is when the tray's message is needed.
    app.window->updateOutput();
    QCOMPARE(notified.count(), 1);
    QCOMPARE(notified.first().at(0).toString(), title);
    QCOMPARE(notified.first().at(1).toString(), text);

    // Tripping again within the minute, after the user left G mode, tells nothing new.
    app.window->show();
    userPicks("Balanced");
    // The first message came one second into the test, so this trip is 58 seconds after it and
    // stays quiet, though it is logged as any other.
    now += std::chrono::seconds(58);
    app.window->updateOutput();
    QVERIFY(app.log().endsWith("Fail-safe tripped!\n") ||
            app.log().endsWith("G mode cannot be set: the fans' boosts are at 120 instead\n"));
    QCOMPARE(notified.count(), 1);

    // A cool cycle between, as a laptop that cooled down and heats up again.
    laptop.setTemps(60, 70);
    // The cool cycle falls 59 seconds after the first message and the hot one below 60 seconds
    // after it. The minute is then over, and the same reason is told again.
    now += std::chrono::seconds(1);
    app.window->updateOutput();
    laptop.setTemps(gpuTemp, cpuTemp);
    // G mode stays in force after the laptop has cooled, until a mode is chosen. Balanced has to
    // be picked for the fail-safe to be able to trip again.
    userPicks("Balanced");
    now += std::chrono::seconds(1);
    app.window->updateOutput();
    QCOMPARE(notified.count(), 2);
    QCOMPARE(notified.last().at(1).toString(), text);
}

void TestQuorvent_GUI::startsInTheLastModeOnlyWhenAskedTo_data() {
    // The settings are QVariants so that a row can leave one out: an invalid variant means the key
    // is not written, which differs from writing false.
    QTest::addColumn<QVariant>("startInLastMode");
    QTest::addColumn<QVariant>("lastMode");
    QTest::addColumn<bool>("refused"); // the laptop refuses Custom
    QTest::addColumn<QString>("started");
    QTest::addColumn<QString>("firstLines");

    const QVariant none;
    QTest::newRow("not asked") << QVariant("false") << QVariant("Custom") << false << "Balanced"
                               << "Set mode Balanced: ok\n";
    QTest::newRow("never asked") << none << QVariant("G_Mode") << false << "Balanced"
                                 << "Set mode Balanced: ok\n";
    QTest::newRow("Custom") << QVariant("true") << QVariant("Custom") << false << "Custom"
                            << "Starting in the last mode: Custom\nSet mode Custom: ok\n"
                               "Set GPU fan speed to 25: ok\nSet CPU fan speed to 60: ok\n";
    // Custom is tried and refused, and Balanced then follows, so a start does not end without a
    // mode in force. No boost is sent, as Custom never held.
    QTest::newRow("Custom refused")
        << QVariant("true") << QVariant("Custom") << true << "Balanced"
        << "Starting in the last mode: Custom\nSet mode Custom: fail\nSet mode Balanced: ok\n";
    QTest::newRow("G mode") << QVariant("true") << QVariant("G_Mode") << false << "G_Mode"
                            << "Starting in the last mode: G_Mode\nSet mode G_Mode: ok\n";
    QTest::newRow("no mode kept yet") << QVariant("true") << none << false << "Balanced"
                                      << "Set mode Balanced: ok\n";
    QTest::newRow("a mode there is not")
        << QVariant("true") << QVariant("Turbo") << false << "Balanced"
        << "Setting lastMode rejected (\"Turbo\"): the program starts in Balanced\n"
           "Set mode Balanced: ok\n";
    // The setting has to read true or false. Any other word is logged and counts as off, even
    // though a valid mode is kept beside it.
    QTest::newRow("neither true nor false")
        << QVariant("yes") << QVariant("Custom") << false << "Balanced"
        << "Setting startInLastMode rejected (\"yes\"): the program starts in Balanced\n"
           "Set mode Balanced: ok\n";
}

void TestQuorvent_GUI::startsInTheLastModeOnlyWhenAskedTo() {
    QFETCH(QVariant, startInLastMode);
    QFETCH(QVariant, lastMode);
    QFETCH(bool, refused);
    QFETCH(QString, started);
    QFETCH(QString, firstLines);
    const Settings kept;
    if (startInLastMode.isValid())
        kept.settings->setValue("startInLastMode", startInLastMode);
    if (lastMode.isValid())
        kept.settings->setValue("lastMode", lastMode);
    // Differs from the default of 60, so the log of the Custom row shows that a start in Custom
    // also uses the kept boosts.
    kept.settings->setValue("GPU/boost", 25);
    Laptop laptop;
    // Has to precede the window, whose constructor sends the first mode.
    if (refused)
        laptop.instance->answer(CONTROL, CUSTOM, {std::int64_t{1}});

    App app(laptop, Quorvent_GUI::wallClock, kept.settings.get());

    QVERIFY2(app.log().startsWith(firstLines), qPrintable(app.log()));
    QCOMPARE(app.checkedMode(), started);
    // The tray's item shows what is kept; the fail-safe is armed whatever the mode.
    QCOMPARE(trayItem(*app.window, "Start in the last mode")->isChecked(),
             startInLastMode == QVariant("true"));
    QVERIFY(app.window->findChild<QCheckBox*>()->isChecked());
    // From G mode there is nothing for the fail-safe to switch to, so the hot reading is tried in
    // the other modes.
    if (started != "G_Mode") {
        laptop.setTemps(Quorvent_GUI::FAILSAFE_GPU_TEMP, 70);
        app.window->updateOutput();
        QCOMPARE(app.checkedMode(), "G_Mode");
    }
}

void TestQuorvent_GUI::theLastModeIsKeptAtCloseAndTakenUpAtTheNextStart_data() {
    QTest::addColumn<bool>("failsafeTrips");
    QTest::newRow("Custom chosen") << false;
    // The fail-safe's G mode was not the user's choice.
    QTest::newRow("Custom chosen, then the fail-safe's G mode") << true;
}

// Asked for from the tray, the mode the user last chose is the next start's.
void TestQuorvent_GUI::theLastModeIsKeptAtCloseAndTakenUpAtTheNextStart() {
    QFETCH(bool, failsafeTrips);
    // Shared by both runs. The inner block ends the first window before the second one reads what
    // it left.
    const Settings kept;
    {
        Laptop laptop;
        App app(laptop, Quorvent_GUI::wallClock, kept.settings.get());
        app.window->show();
        trayItem(*app.window, "Start in the last mode")->trigger();
        QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
        if (failsafeTrips) {
            laptop.setTemps(90, 70);
            app.window->updateOutput();
            QCOMPARE(app.checkedMode(), "G_Mode");
        }
        ModalBoxWatcher watcher;
        QVERIFY(app.window->close());
        // Balanced last; Custom's boosts, which this firmware would keep, go to 0 when it is left.
        const std::vector<Call> calls = laptop.controlCalls();
        // When the fail-safe has tripped, Custom's boosts went to 0 at that moment, so closing
        // sends Balanced alone. Otherwise Custom is still in force at the close and the boosts
        // follow.
        const std::vector<Call> last = failsafeTrips ? std::vector<Call>{{CONTROL, BALANCED}}
                                                     : std::vector<Call>{{CONTROL, BALANCED},
                                                                         {CONTROL, boost(51, 0)},
                                                                         {CONTROL, boost(50, 0)}};
        // Compares the ends of the two lists backwards, as the calls before them differ. The size
        // check keeps the comparison from running past the start of the shorter list.
        QVERIFY(calls.size() >= last.size() &&
                std::equal(last.rbegin(), last.rend(), calls.rbegin()));
    }
    QCOMPARE(kept.settings->value("startInLastMode").toString(), "true");
    // Custom in both rows: neither the fail-safe's G mode nor the Balanced sent at closing
    // replaces the mode the user chose.
    QCOMPARE(kept.settings->value("lastMode").toString(), "Custom");

    Laptop laptop;
    App app(laptop, Quorvent_GUI::wallClock, kept.settings.get());
    QCOMPARE(app.checkedMode(), "Custom");
    // The next start goes straight to Custom, with no Balanced before it.
    QCOMPARE(
        laptop.controlCalls(),
        (std::vector<Call>{{CONTROL, CUSTOM}, {CONTROL, boost(51, 60)}, {CONTROL, boost(50, 60)}}));
}

void TestQuorvent_GUI::startAtLoginIsTurnedOnAndOffFromTheTray() {
    // Qt then hands out separate test folders, so the user's own login entries are left alone. It
    // must come before the first path is asked for.
    QStandardPaths::setTestModeEnabled(true);
    const LoginStart login(QCoreApplication::applicationName(),
                           QCoreApplication::applicationFilePath());
    QString ignored;
    // An entry left by an earlier run would make the first trigger turn it off, so the test starts
    // from off. It works on a copy because the object kept for the checks is const.
    LoginStart(login).setOn(false, &ignored);
    Laptop laptop;
    App app(laptop);
    QMenu* menu = app.window->tray->contextMenu();
    QAction* item = trayItem(*app.window, "Start at login");
    // A failure would say why in a box.
    ModalBoxWatcher watcher;

    item->trigger();
    QVERIFY2(!watcher.seen, qPrintable(watcher.seen ? watcher.seen->informativeText : ""));
    QVERIFY(item->isChecked());
    QVERIFY(login.isOn());
    // Emitted as if the menu were being opened. The item must agree with the login entry then too,
    // and not just right after the click.
    emit menu->aboutToShow();
    QVERIFY(item->isChecked());

    item->trigger();
    QVERIFY(!item->isChecked());
    QVERIFY(!login.isOn());
    emit menu->aboutToShow();
    QVERIFY(!item->isChecked());
}

// What each cycle showed, and when the fail-safe tripped and the mode changed, as the history
// window saves it for a bug report.
void TestQuorvent_GUI::theHistoryHoldsWhatWasShownWithTheTripsAndModes() {
    Laptop laptop(60, 70);
    // 2026-12-15 22:00:00 UTC
    std::chrono::milliseconds now{1797372000000};
    App app(laptop, [&now] { return now; });
    for (const auto& [gpu, cpu] :
         {std::pair{61, 71}, std::pair{Quorvent_GUI::FAILSAFE_GPU_TEMP, 72}}) {
        // Each cycle gets a second of its own, so the saved rows have distinct times and their
        // order can be checked.
        now += std::chrono::seconds(1);
        laptop.setTemps(gpu, cpu);
        app.window->updateOutput();
    }
    trayItem(*app.window, "History")->trigger();
    auto* history = app.window->findChild<HistoryWindow*>();
    QVERIFY(history && history->isVisible());
    QTemporaryDir folder;
    const QString csv = folder.filePath("history.csv");
    // Answers in place of the file dialog, which would wait for a user. The folder is temporary
    // and is removed with the test.
    history->setPathChooser([&csv](QWidget*, const QString&) { return csv; });
    history->saveCsv();

    QFile saved(csv);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts);
    // The first row is the reading taken while the window was built. An event stands beside the
    // reading of its cycle, the cell stays empty when there was none, and a trip and its change of
    // mode share one cell with a semicolon between them.
    QCOMPARE(lines, (QStringList{
                        "time,gpu_temp_c,gpu_fan_rpm,cpu_temp_c,cpu_fan_rpm,event",
                        "2026-12-15T22:00:00Z,60,2100,70,2300,Mode: Balanced",
                        "2026-12-15T22:00:01Z,61,2100,71,2300,",
                        QString::fromUtf8("2026-12-15T22:00:02Z,85,2100,72,2300,Mode: G mode; "
                                          "Fail-safe: GPU at 85 °C"),
                    }));
    // Triggered again, the one window comes to the front.
    trayItem(*app.window, "History")->trigger();
    QCOMPARE(app.window->findChildren<HistoryWindow*>().size(), 1);
}

void TestQuorvent_GUI::refusedBoostsAreShownInTheirPanelAndSentAgain() {
    Laptop laptop;
    // The script is tied to the value 60, the default both sliders start with. One fan gets a
    // plain refusal and the other an error with a text, and the panels word the two differently.
    laptop.instance->answer(CONTROL, boost(51, 60), {std::int64_t{1}});
    laptop.instance->failWith(CONTROL, boost(50, 60), "ExecMethod failed: 0x8004100C");
    App app(laptop);
    app.window->show();
    QLabel* gpuLabel = speedLabel(app.panel(GPU));
    QLabel* cpuLabel = speedLabel(app.panel(CPU));

    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);

    // Refused boosts do not undo the mode: Custom was taken and stays.
    QCOMPARE(app.checkedMode(), "Custom");
    QVERIFY(app.log().endsWith("Set mode Custom: ok\nSet GPU fan speed to 60: fail\n"
                               "Set CPU fan speed to 60: fail\n"));
    QCOMPARE(gpuLabel->toolTip(), "The hardware refused this boost.");
    QCOMPARE(cpuLabel->toolTip(), "ExecMethod failed: 0x8004100C");
    QVERIFY2(isColor(textColor(gpuLabel), Colors::RED), qPrintable(named(textColor(gpuLabel))));

    // The next cycle sends them again; the one now taken is shown as such.
    laptop.instance->answer(CONTROL, boost(51, 60), {std::int64_t{0}});
    app.window->updateOutput();

    QVERIFY(app.log().endsWith("Set GPU fan speed to 60: ok\nSet CPU fan speed to 60: fail\n"));
    QCOMPARE(gpuLabel->toolTip(), QString());
    QVERIFY(!isColor(textColor(gpuLabel), Colors::RED));
    QCOMPARE(cpuLabel->toolTip(), "ExecMethod failed: 0x8004100C");

    // Outside Custom no boost is sent, and none is shown as refused.
    QTest::mouseClick(app.modeButton("Balanced"), Qt::LeftButton);
    // Leaving Custom sends boosts of 0 itself. These calls are cleared so that the list shows what
    // a cycle in Balanced sends, which is nothing.
    laptop.instance->clearCalls();
    app.window->updateOutput();

    QVERIFY(laptop.controlCalls().empty());
    QCOMPARE(cpuLabel->toolTip(), QString());
}

// Supplies main() with a QApplication for the widgets. The moc output follows because the test
// class is declared in this source file.
QTEST_MAIN(TestQuorvent_GUI)
#include "tst_Quorvent_GUI.moc"
