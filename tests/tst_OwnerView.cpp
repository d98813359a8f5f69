// What the owner sees of the fans and reaches by hand: the fail-safe's lasting line, the tray's
// tool tip, icon and menu, the window's menu from the keyboard, and the notifications that the
// desktop cannot show.
#include "ModalBoxWatcher.h"
#include "SimulatedG15.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QMenu>
#include <QTest>

using namespace WindowFixture;

namespace {

// 14:02 today, as the clock of the window's tests.
std::chrono::milliseconds twoMinutesPastTwo() {
    // QDateTime reads this date and time as local time, so a window given this clock writes
    // "14:02" in its texts whatever the machine's time zone.
    return std::chrono::milliseconds(
        QDateTime(QDate::currentDate(), QTime(14, 2)).toMSecsSinceEpoch());
}

// findChild gives null when no label has this object name, and the tests use the result unchecked,
// so a renamed label crashes them instead of failing a comparison.
QLabel* notice(App& app, const QString& name) {
    return app.window->findChild<QLabel*>(name);
}

// Whether the tray's picture has the frame that says the fail-safe is off.
bool framed(App& app) {
    // At 16 x 16 the pixel at (0, 0) belongs to the frame when there is one. The test looks for
    // strong opaque red there, so a transparent corner already fails on its alpha.
    const QImage picture = app.window->trayPresence->picture().pixmap(16, 16).toImage();
    const QColor corner = picture.pixelColor(0, 0);
    return corner.alpha() > 200 && corner.red() > 200 && corner.green() < 100;
}

// The tray's tool tip, line by line.
QStringList toolTipLines(App& app) {
    return app.window->tray->toolTip().split('\n');
}

// The text has to match exactly: the menu says "G mode" where checkedMode() says "G_Mode". A text
// that is not in the menu gives null, which the callers dereference.
QAction* trayItem(App& app, const QString& text) {
    for (QAction* action : app.window->tray->contextMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// Drives the real window over a simulated laptop: a slot sets temperatures or scripted answers,
// runs cycles by hand with updateOutput(), then reads what the labels, the tray and the log say.
// Each slot builds its own laptop and window, so nothing carries over from one to the next. A slot
// ending in _data fills the rows for the slot of the same name, which runs once for each row.
class TestOwnerView : public QObject {
    Q_OBJECT

private slots:
    void theFailsafesLineLastsUntilTheUserChoosesAMode_data();
    void theFailsafesLineLastsUntilTheUserChoosesAMode();
    void theTraysToolTipSaysWhichNumberIsWhichAndTheBoostsTaken();
    void aFanOnItsCeilingHasItAndItsBoostInThePanelsAndTheTraysToolTips();
    void turningTheFailsafeOffIsConfirmedOnceAndShownInTheTray();
    void theTrayMenuOffersTheModesAsTheSwitchShowsThem();
    void theWindowsMenuOpensFromTheKeyboard_data();
    void theWindowsMenuOpensFromTheKeyboard();
    void aNotificationTheDesktopCannotShowIsToldInTheWindow();
    void aModeSetOutsideIsTakenUpAsTheOwnersChoice_data();
    void aModeSetOutsideIsTakenUpAsTheOwnersChoice();
    void aModeOfTheFirmwaresOwnIsShownAsSetOutside();
};

void TestOwnerView::theFailsafesLineLastsUntilTheUserChoosesAMode_data() {
    QTest::addColumn<Reading>("gpuTemp");
    QTest::addColumn<Reading>("cpuTemp");
    QTest::addColumn<bool>("gModeRefused");
    QTest::addColumn<QString>("line");
    // The user's way back: a mode other than the one the switch shows.
    QTest::addColumn<QString>("chosen");
    QTest::newRow("GPU at its limit")
        << Reading(85) << Reading(60) << false
        << QString::fromUtf8("Fail-safe: GPU reached 85 °C at 14:02 — G mode (choosing a mode "
                             "ends it)")
        << "Custom";
    // An empty Reading stands for a sensor that gave no value. The GPU is cool here, so the
    // missing CPU value alone has to trip the fail-safe.
    QTest::newRow("CPU not read")
        << Reading(60) << Reading() << false
        << QString::fromUtf8("Fail-safe: CPU temperature could not be read at 14:02 — G mode "
                             "(choosing a mode ends it)")
        << "Custom";
    // Here the fans' boosts stand in for G mode, so the way back is Balanced and not Custom as in
    // the rows above.
    QTest::newRow("G mode refused")
        << Reading(90) << Reading(60) << true
        << QString::fromUtf8("Fail-safe: GPU reached 90 °C at 14:02 — G mode cannot be set: the "
                             "fans' boosts are at 120 instead (choosing a mode ends it).")
        << "Balanced";
}

void TestOwnerView::theFailsafesLineLastsUntilTheUserChoosesAMode() {
    QFETCH(Reading, gpuTemp);
    QFETCH(Reading, cpuTemp);
    QFETCH(bool, gModeRefused);
    QFETCH(QString, line);
    QFETCH(QString, chosen);
    std::chrono::milliseconds now = twoMinutesPastTwo();
    Laptop laptop;
    // An answer of 1 to a control call counts as a refusal. It is scripted before the window
    // exists, so that no attempt at G mode can succeed.
    if (gModeRefused)
        laptop.instance->answer(CONTROL, G_MODE, {std::int64_t{1}});
    // The lambda holds `now` by reference, so adding to the variable later moves the window's
    // clock.
    App app(laptop, [&now] { return now; });
    app.window->show();
    QLabel* status = notice(app, "statusNotice");
    QVERIFY(status->isHidden());

    laptop.setTemps(gpuTemp, cpuTemp);
    app.window->updateOutput();
    QCOMPARE(status->text(), line);
    QVERIFY(!status->isHidden());
    QVERIFY(toolTipLines(app).contains(line));

    // Cool again, minutes later: what the fail-safe did and why still shows.
    laptop.setTemps(60, 60);
    // The clock goes from 14:02 to 14:05 here. Since the text must still equal `line`, this also
    // shows that the time is that of the trip and not of the latest cycle.
    for (int cycle = 0; cycle < 3; ++cycle) {
        now += std::chrono::minutes(1);
        app.window->updateOutput();
    }
    QCOMPARE(status->text(), line);

    QTest::mouseClick(app.modeButton(chosen), Qt::LeftButton);
    QCOMPARE(app.checkedMode(), chosen);
    QVERIFY2(status->isHidden(), qPrintable(status->text()));
    QVERIFY(!app.window->tray->toolTip().contains("Fail-safe:"));
}

void TestOwnerView::theTraysToolTipSaysWhichNumberIsWhichAndTheBoostsTaken() {
    Laptop laptop(46, 56);
    App app(laptop);
    app.window->show();
    // The whole list is compared, so a third line, such as one about the fail-safe, would fail the
    // test.
    QCOMPARE(toolTipLines(app),
             (QStringList{Quorvent_GUI::APP_NAME,
                          QString::fromUtf8("GPU 46 °C · CPU 56 °C · Balanced")}));

    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    // The two boosts differ, so a tool tip that swapped the fans would be noticed.
    app.slider(GPU)->setValue(97);
    app.slider(CPU)->setValue(107);
    // The boosts reach the fans some time after the sliders move, so the check is repeated while
    // events are processed.
    QTRY_COMPARE(toolTipLines(app).value(1),
                 QString::fromUtf8("GPU 46 °C · CPU 56 °C · Custom (boost 97 / 107)"));

    // A boost the fan refused is not told as taken.
    laptop.instance->answer(CONTROL, boost(50, 30), {std::int64_t{1}});
    // The refusal is scripted for exactly the call that this value causes. The GPU's fan therefore
    // keeps its 97.
    app.slider(CPU)->setValue(30);
    QTRY_VERIFY(app.log().contains("Set CPU fan speed to 30: fail"));
    // Neither the refused 30 nor the earlier 107 is shown, as the tool tip claims no boost that it
    // cannot vouch for.
    QCOMPARE(toolTipLines(app).value(1),
             QString::fromUtf8("GPU 46 °C · CPU 56 °C · Custom (boost 97 / ?)"));

    laptop.setTemps(std::nullopt, 56);
    app.window->updateOutput();
    // Just the start is compared, because a GPU that is not read also trips the fail-safe, which
    // changes the mode that follows.
    QVERIFY2(
        toolTipLines(app).value(1).startsWith(QString::fromUtf8("GPU not read · CPU 56 °C · ")),
        qPrintable(app.window->tray->toolTip()));
}

void TestOwnerView::aFanOnItsCeilingHasItAndItsBoostInThePanelsAndTheTraysToolTips() {
    // The ceiling is stored before the window is built on these settings, so that the window
    // starts with it. The object is declared first and so outlives the window that uses it.
    Settings kept;
    kept.settings->setValue("GPU/control", "ceiling");
    kept.settings->setValue("GPU/ceiling", 70);
    // A little over the target under the ceiling: a boost between the least and the most.
    Laptop laptop(69, 56);
    std::chrono::milliseconds now{0};
    App app(
        laptop, [&now] { return now; }, kept.settings.get());
    app.window->show();
    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    // Ten cycles, a second apart by the window's clock, give the control time to choose a boost
    // for a steady 69 °C.
    for (int cycle = 0; cycle < 10; ++cycle) {
        now += std::chrono::seconds(1);
        app.window->updateOutput();
    }

    // The boost is the control's own choice, so the test takes it from the last line logged for
    // the GPU's fan and expects the same number in the tool tips.
    const QString log = app.log();
    const qsizetype last = log.lastIndexOf("Set GPU fan speed to ");
    QVERIFY(last >= 0);
    // Split at spaces, "Set GPU fan speed to 45: ok" has "45:" as field 5, and chopped(1) removes
    // the colon, leaving 45. Text that is no number becomes 0, which the next check rejects.
    const int chosen = log.mid(last).section(' ', 5, 5).chopped(1).toInt();
    QVERIFY2(chosen > 0 && chosen < 120, qPrintable(log));
    QCOMPARE(toolTipLines(app).value(1),
             QString::fromUtf8("GPU 69 °C · CPU 56 °C · Custom (boost %1 / 60, GPU under 70 °C)")
                 .arg(chosen));
    QCOMPARE(app.slider(GPU)->toolTip(),
             QString::fromUtf8("Boost %1 of 120, the least that holds 70 °C").arg(chosen));
    // The CPU's fan has no ceiling, so its tool tip gives the boost without a temperature to hold.
    QCOMPARE(app.slider(CPU)->toolTip(), "Boost 60 of 120");
}

void TestOwnerView::turningTheFailsafeOffIsConfirmedOnceAndShownInTheTray() {
    Laptop laptop;
    App app(laptop);
    app.window->show();
    auto* failsafe = app.window->findChild<QCheckBox*>();
    QVERIFY(!framed(app));

    {
        // The watcher has to exist before the click, as `seen` is read as soon as click() returns.
        // The block ends it before the next watcher is made.
        ModalBoxWatcher refused(QMessageBox::No);
        failsafe->click();
        QVERIFY(refused.seen);
        QCOMPARE(refused.seen->text, "Turn the fail-safe off?");
        QCOMPARE(refused.seen->buttonCount, 2);
    }
    QVERIFY(failsafe->isChecked());
    QVERIFY(!app.window->tray->toolTip().contains(TrayPresence::FAILSAFE_OFF));
    // The tick alone would not prove that the fail-safe still works, so a GPU that cannot be read
    // has to bring G mode.
    laptop.setTemps(std::nullopt, 60);
    app.window->updateOutput();
    QVERIFY2(app.checkedMode() == "G_Mode", qPrintable(app.log()));
    QTest::mouseClick(app.modeButton("Balanced"), Qt::LeftButton);
    // The reading returns before the next cycle, which would otherwise trip the fail-safe again
    // and undo the choice of Balanced.
    laptop.setTemps(60, 60);
    app.window->updateOutput();

    {
        ModalBoxWatcher confirmed(QMessageBox::Yes);
        failsafe->click();
        QVERIFY(confirmed.seen);
    }
    QVERIFY(!failsafe->isChecked());
    QCOMPARE(toolTipLines(app).value(2), TrayPresence::FAILSAFE_OFF);
    QVERIFY(framed(app));
    // The same failure that brought G mode above now has to leave Balanced alone.
    laptop.setTemps(std::nullopt, 60);
    app.window->updateOutput();
    QCOMPARE(app.checkedMode(), "Balanced");

    // On again without a question; off again without one either, this run.
    failsafe->click();
    // The GPU is still not read, so the first cycle with the fail-safe on again trips it. That
    // explains the G mode expected below.
    app.window->updateOutput();
    QVERIFY(!app.window->tray->toolTip().contains(TrayPresence::FAILSAFE_OFF));
    QVERIFY(!framed(app));
    QCOMPARE(app.checkedMode(), "G_Mode");
    QTest::mouseClick(app.modeButton("Balanced"), Qt::LeftButton);
    ModalBoxWatcher none;
    failsafe->click();
    QVERIFY(!none.seen);
    QVERIFY(!failsafe->isChecked());
}

void TestOwnerView::theTrayMenuOffersTheModesAsTheSwitchShowsThem() {
    Laptop laptop;
    laptop.instance->lackThermalMode(0);
    App app(laptop);
    QMenu* menu = app.window->tray->contextMenu();
    // The menu is not opened in this test, so the signal is sent by hand to bring the items to the
    // state a user opening it would find.
    emit menu->aboutToShow();

    QVERIFY(trayItem(app, "Balanced")->isChecked());
    QVERIFY(!trayItem(app, "G mode")->isChecked());
    QVERIFY(!trayItem(app, "Custom")->isEnabled());
    QCOMPARE(trayItem(app, "Custom")->toolTip(), "This laptop's driver offers no custom profile");

    // With the earlier calls forgotten, the comparison below proves that the menu item causes
    // exactly one control call.
    laptop.instance->clearCalls();
    trayItem(app, "G mode")->trigger();
    QVERIFY((laptop.controlCalls() == std::vector<Call>{{CONTROL, G_MODE}}));
    QCOMPARE(app.checkedMode(), "G_Mode");
    // Read without a new aboutToShow, so the click itself must have moved the check mark.
    QVERIFY(trayItem(app, "G mode")->isChecked());
    QVERIFY(!trayItem(app, "Balanced")->isChecked());

    // What the fail-safe puts into force shows there too.
    trayItem(app, "Balanced")->trigger();
    laptop.setTemps(90, 60);
    app.window->updateOutput();
    emit menu->aboutToShow();
    QVERIFY(trayItem(app, "G mode")->isChecked());
}

void TestOwnerView::theWindowsMenuOpensFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TestOwnerView::theWindowsMenuOpensFromTheKeyboard() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Laptop laptop;
    App app(laptop);
    app.window->show();
    QApplication::setActiveWindow(app.window.get());
    QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
    // From wherever the focus is in the window.
    app.modeButton("Balanced")->setFocus();

    QTest::keyClick(app.window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // The menu may open only after further events, hence the wait. The cast below gives null for a
    // popup that is not a QMenu.
    QTRY_VERIFY(QApplication::activePopupWidget());
    const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), "windowMenu");
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    QCOMPARE(texts, (QStringList{"History", "About", "Start at login", "Start in the last mode",
                                 "Keep my mode"}));
    // The popup is closed and seen to be gone, so that it cannot be taken for the menu of the next
    // row.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestOwnerView::aNotificationTheDesktopCannotShowIsToldInTheWindow() {
    // Offscreen there is no tray and no notification service: the window says it, and comes
    // forward from wherever it was.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("this platform has a system tray");
    Laptop laptop;
    App app(laptop);
    // show() is not called in this test, so the window can only become visible below through the
    // notification.
    QVERIFY(!app.window->isVisible());
    QSignalSpy notified(app.window.get(), &Quorvent_GUI::notified);

    laptop.setTemps(90, 60);
    app.window->updateOutput();

    // The signal is sent once even though the desktop has nowhere to show it; the label is what
    // the window adds.
    QCOMPARE(notified.count(), 1);
    QLabel* line = notice(app, "notificationNotice");
    QTRY_VERIFY(!line->isHidden());
    QVERIFY2(line->text().endsWith(QString::fromUtf8(
                 "Fail-safe tripped: GPU at 90 °C: G mode is on, the fans run at maximum.")),
             qPrintable(line->text()));
    QVERIFY(app.window->isVisible());

    // The user has dealt with it by choosing a mode.
    laptop.setTemps(60, 60);
    QTest::mouseClick(app.modeButton("Custom"), Qt::LeftButton);
    QVERIFY(line->isHidden());
}

void TestOwnerView::aModeSetOutsideIsTakenUpAsTheOwnersChoice_data() {
    // `chosen` is the text on a button, such as "G mode", while `shown` is the name the switch
    // reports, such as "G_Mode".
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<std::uint32_t>("outside");
    QTest::addColumn<bool>("tripped");
    QTest::addColumn<QString>("shown");
    // The mode code the laptop has to end with: 0xAB for G mode, 0x97 for Balanced and 0x00 for
    // Custom.
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("logEnd");
    QTest::newRow("the G key in Balanced")
        << "Balanced" << G_MODE << false << "G_Mode" << 0xAB
        << "Mode changed outside Quorvent: G_Mode\nFollowing the mode set outside: G mode\n";
    QTest::newRow("the desktop's Balanced in G mode")
        << "G mode" << BALANCED << false << "Balanced" << 0x97
        << "Mode changed outside Quorvent: Balanced\nFollowing the mode set outside: Balanced\n";
    // Custom set outside is Custom with the owner's boosts.
    QTest::newRow("Custom in Balanced")
        << "Balanced" << CUSTOM << false << "Custom" << 0x00
        << "Set GPU fan speed to 60: ok\nSet CPU fan speed to 60: ok\n"
           "Following the mode set outside: Custom\n";
    // While the fail-safe holds G mode, it is put back.
    QTest::newRow("Balanced while the fail-safe holds")
        << "Custom" << BALANCED << true << "G_Mode" << 0xAB
        << "Mode changed outside Quorvent: Balanced\nSet mode G_Mode: ok\n";
}

void TestOwnerView::aModeSetOutsideIsTakenUpAsTheOwnersChoice() {
    QFETCH(QString, chosen);
    QFETCH(std::uint32_t, outside);
    QFETCH(bool, tripped);
    QFETCH(QString, shown);
    QFETCH(int, left);
    QFETCH(QString, logEnd);
    std::chrono::milliseconds now{0};
    // The wrapper made on the next line owns the laptop. This plain pointer is kept to act behind
    // the window's back and is valid as long as `thermal` lives.
    auto* laptop = new SimulatedG15([&now] { return now; }, 5515);
    AWCCThermal thermal(std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(laptop)));
    const StdoutCapture capture;
    Settings settings;
    settings.settings->setValue(ThermalController::START_IN_LAST_MODE_KEY, "true");
    auto window = std::make_unique<Quorvent_GUI>(
        thermal, [&now] { return now; }, settings.settings.get());
    QSignalSpy notified(window.get(), &Quorvent_GUI::notified);
    window->show();
    for (QRadioButton* button : window->findChildren<QRadioButton*>()) {
        if (button->text() == chosen)
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // One cycle with a failing GPU sensor trips the fail-safe. The sensor then works again, but G
    // mode stays in force, since only a choice by the user ends it.
    if (tripped) {
        laptop->setSensorFailing(SimulatedG15::GPU_SENSOR_ID, true);
        window->updateOutput();
        laptop->setSensorFailing(SimulatedG15::GPU_SENSOR_ID, false);
    }
    // This cycle settles the window in its starting mode. Its notifications and those before it
    // are then dropped, so that the count below covers the outside change alone.
    window->updateOutput();
    notified.clear();

    // The call goes straight to the laptop, past the window and its controller, as the G key or
    // the desktop would do it. The window can learn of it only in its next cycle.
    laptop->invoke(CONTROL, outside);
    now += std::chrono::seconds(1);
    window->updateOutput();

    const QString log = QString::fromStdString(capture.text());
    QVERIFY2(log.endsWith(logEnd), qPrintable(log));
    QCOMPARE(*window->findChild<QRadioButtonSet*>()->getChecked(), shown);
    QCOMPARE(laptop->modeCode(), left);
    QCOMPARE(notified.count(), 1);
    // Followed, it stays: the next cycles write no mode.
    const int modesSet = static_cast<int>(log.count("Set mode"));
    for (int cycle = 0; cycle < 3; ++cycle) {
        now += std::chrono::seconds(1);
        window->updateOutput();
    }
    // The count is compared with the one taken before the three cycles, as the log may already
    // hold mode changes: the fail-safe's row ends with one.
    QCOMPARE(QString::fromStdString(capture.text()).count("Set mode"), modesSet);
    QCOMPARE(laptop->modeCode(), left);

    // The next start begins in what the owner chose last, with the desktop's hands or not.
    window->releaseHardware(Quorvent_GUI::Farewell::Unattended);
    // The window is destroyed before the settings are read, so that anything it stores on closing
    // is included.
    window.reset();
    // In the fail-safe's row neither the G mode it holds nor the Balanced set outside is the
    // owner's choice, so "Custom" stays stored. In the other rows the mode set outside replaces
    // the one clicked.
    QCOMPARE(settings.settings->value(ThermalController::LAST_MODE_KEY).toString(),
             tripped ? chosen : shown);
}

void TestOwnerView::aModeOfTheFirmwaresOwnIsShownAsSetOutside() {
    Laptop laptop;
    laptop.instance->answer(INFO, CURRENT_MODE, {std::int64_t{0x97}});
    App app(laptop);
    app.window->show();
    QSignalSpy notified(app.window.get(), &Quorvent_GUI::notified);

    // The desktop's power saver: a profile of the firmware's own.
    laptop.instance->answer(INFO, CURRENT_MODE, {std::int64_t{0x96}});
    laptop.instance->clearCalls();
    app.window->updateOutput();

    // The window reports the foreign mode but must not write over it.
    QVERIFY(laptop.controlCalls().empty());
    // No button stands for this mode, so the switch has none checked and getChecked() is empty.
    QVERIFY2(!app.window->findChild<QRadioButtonSet*>()->getChecked(), qPrintable(app.log()));
    const QString line = "Quiet (set outside Quorvent)";
    QCOMPARE(notice(app, "statusNotice")->text(), line);
    QVERIFY(toolTipLines(app).value(1).endsWith(line));
    QCOMPARE(notified.count(), 1);
    QCOMPARE(notified.first().at(0).toString(), "The desktop set Quiet");

    // The laptop still answers 0x96. A mode already reported must cause neither a second
    // notification nor a control call.
    app.window->updateOutput();
    QVERIFY(laptop.controlCalls().empty());
    QCOMPARE(notified.count(), 1);

    // The owner chooses here again: the line goes.
    laptop.instance->answer(INFO, CURRENT_MODE, {std::int64_t{0x97}});
    // The scripted answer does not change with a control call, so it was set back to 0x97 by hand
    // first; otherwise the laptop would still report the firmware's mode after this click.
    QTest::mouseClick(app.modeButton("Balanced"), Qt::LeftButton);
    QVERIFY((laptop.controlCalls() == std::vector<Call>{{CONTROL, BALANCED}}));
    QVERIFY(notice(app, "statusNotice")->isHidden());
}

// Makes the main() that runs the slots. As the class is declared in a .cpp file, moc's output for
// it has to be included below, or its meta-object would be missing at link time.
QTEST_MAIN(TestOwnerView)
#include "tst_OwnerView.moc"
