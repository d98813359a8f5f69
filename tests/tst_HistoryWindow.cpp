// The history window as a person uses it: a time axis that spans what was recorded, the events'
// labels clear of the marks, the readings under the pointer, the gaps where readings are missing,
// no drawing while it cannot be seen, the hour saved as CSV where the user says, and the keys that
// close it.
#include "HistoryPlot.h"
#include "HistoryWindow.h"
#include "ModalBoxWatcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <algorithm>

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// 2026-12-15T22:41:07Z
constexpr milliseconds START{1'797'374'467'000};

// Converts to the time zone of the machine, so the expected readouts and file name follow the zone
// the test runs in. A fixed string such as "22:41:07" would hold in UTC alone.
QString localTime(milliseconds at, const QString& format) {
    return QDateTime::fromMSecsSinceEpoch(at.count()).toString(format);
}

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    // The watched widget is not owned. The counter starts with its creation, so paints before that
    // are not counted.
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false passes each event on, so the watched widget still paints as it would without
    // the counter.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A plot shown at its usual size.
struct ShownPlot {
    // The size is set before the plot is shown, and the wait for exposure comes before a test asks
    // for positions or grabs the picture, so both refer to a plot that is laid out and on screen.
    explicit ShownPlot(const History& history) : plot(history) {
        plot.resize(plot.sizeHint());
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
    }
    HistoryPlot plot;
};

// Samples from minute 20 to 60 after START, a minute apart, none in minutes 51 to 54; the one of
// minute 30 lacks the GPU's temperature and the CPU's fan, and a mode change falls on minute 45.
void recordMinutes(History& history) {
    // Each reading is derived from its minute, so a readout tells which sample it came from:
    // minute 25 gives a GPU at 55 °C and 2025 RPM and a CPU at 46 °C and 3025 RPM.
    for (int minute = 20; minute <= 60; ++minute) {
        if (minute > 50 && minute < 55)
            continue;
        History::Readings readings{minute + 30, 2000 + minute, minute + 21, 3000 + minute};
        if (minute == 30)
            readings.gpuTemp = readings.cpuRpm = std::nullopt;
        history.record(START + std::chrono::minutes(minute), readings);
        // The event gets the very time of the sample just recorded, which is how the readout of
        // minute 45 comes to hold both the readings and the event's text.
        if (minute == 45)
            history.mark(START + std::chrono::minutes(minute), History::EventKind::ModeChange,
                         "Mode: G_Mode");
    }
}

// The readout has the local time on its first line and the readings below it. Expected texts are
// built with the same START and minute as the samples.
QString readoutOfMinute(int minute, const QString& readings) {
    return localTime(START + std::chrono::minutes(minute), "HH:mm:ss") + "\n" + readings;
}

// Green has to lead the stronger of red and blue by more than 30. Greys have no lead at all, while
// a line's edge blended with the background still counts if enough green is left: (40, 200, 80)
// leads by 120, (200, 200, 200) by 0.
bool isGreenish(QRgb pixel) {
    return qGreen(pixel) - std::max(qRed(pixel), qBlue(pixel)) > 30;
}

// How many pixels of the column at `x` within the plot look like the GPU's colour.
int greenishPixelsAt(const QImage& image, const QRectF& area, double x) {
    int count = 0;
    // Rows cut by the area's edge are left out, so a frame or label just outside cannot count. An
    // area from 10.4 to 200.6 is searched from row 11 to row 199.
    for (int y = qCeil(area.top()); y < qFloor(area.bottom()); ++y)
        count += isGreenish(image.pixel(qRound(x), y));
    return count;
}

// A GPU and a CPU that warm and cool, and their fans that follow, by the second.
History::Readings wavyReadings(int second) {
    // Depends on nothing but the second, so a run can be repeated exactly. The GPU stays within 50
    // to 79 °C and the CPU within 45 to 84 °C, both below the 100 °C at which the scale would
    // change. Second 100 gives 57 °C, 2700 RPM, 59 °C and 2700 RPM.
    return {50 + (second / 13) % 30, 2000 + (second * 37) % 1500, 45 + (second / 7) % 40,
            2500 + (second * 53) % 1700};
}

// How many pixels differ, and where the first is.
QString differences(const QImage& one, const QImage& other) {
    // Sizes are compared first because the loops below read both images at the same coordinates,
    // which must exist in both.
    if (one.size() != other.size())
        return "sizes differ";
    int count = 0;
    QPoint first;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            // The count is raised only for a pixel that differs, and its value before the raise is
            // 0 just once, so `first` keeps the first difference in reading order, row by row.
            if (one.pixel(x, y) != other.pixel(x, y) && count++ == 0)
                first = {x, y};
        }
    }
    // An empty text means that the images are equal; callers test for that rather than for a
    // count.
    return count == 0 ? QString()
                      : QString("%1 pixels differ, the first at %2, %3")
                            .arg(count)
                            .arg(first.x())
                            .arg(first.y());
}

// Hidden files and folders are listed too, so a temporary file left behind by a save, or a missing
// folder created by it, would show up in the comparison.
QStringList filesIn(const QTemporaryDir& folder) {
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// Qt Test runs each slot without the `_data` ending once per row of the `_data` slot of the same
// name, or once if there is none. Each run builds its own History, so rows do not depend on one
// another or on their order.
class TestHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    void theTimeAxisSpansWhatWasRecorded_data();
    void theTimeAxisSpansWhatWasRecorded();
    void eventLabelsKeepClearOfTheMarks_data();
    void eventLabelsKeepClearOfTheMarks();
    void theReadoutShowsTheSampleUnderThePointer_data();
    void theReadoutShowsTheSampleUnderThePointer();
    void aGapIsLeftWhereReadingsAreMissing_data();
    void aGapIsLeftWhereReadingsAreMissing();
    void aReadingOfASecondIsDrawn_data();
    void aReadingOfASecondIsDrawn();
    void drawnSampleBySampleAsDrawnAfresh_data();
    void drawnSampleBySampleAsDrawnAfresh();
    void nothingIsDrawnWhileItCannotBeSeen_data();
    void nothingIsDrawnWhileItCannotBeSeen();
    void theWindowOffersAFileNamedAfterTheNewestMinute();
    void saveAsCsvWritesWhereTheUserSays_data();
    void saveAsCsvWritesWhereTheUserSays();
    void escapeAndCtrlWCloseTheWindow_data();
    void escapeAndCtrlWCloseTheWindow();
};

void TestHistoryWindow::theTimeAxisSpansWhatWasRecorded_data() {
    QTest::addColumn<int>("recorded"); // seconds
    QTest::addColumn<int>("step");     // seconds between samples
    QTest::addColumn<int>("spanMinutes");

    // A span holds its own length in full: 300 seconds still fit 5 minutes, and one second more
    // takes the next step, 10.
    QTest::newRow("one sample") << 0 << 1 << 5;
    QTest::newRow("three minutes") << 180 << 1 << 5;
    QTest::newRow("five minutes") << 300 << 1 << 5;
    QTest::newRow("a second past five minutes") << 301 << 1 << 10;
    QTest::newRow("twelve minutes") << 720 << 1 << 15;
    // The steps are not every multiple of five: forty minutes get an axis of 45, and from an hour
    // on the axis stays at 60.
    QTest::newRow("forty minutes") << 2400 << 1 << 45;
    QTest::newRow("two hours") << 7200 << 1 << 60;
    // Half as many samples for the same two hours: the span has to follow the samples' times, not
    // their number.
    QTest::newRow("two hours, a sample every two seconds") << 7200 << 2 << 60;
}

void TestHistoryWindow::theTimeAxisSpansWhatWasRecorded() {
    QFETCH(int, recorded);
    QFETCH(int, step);
    QFETCH(int, spanMinutes);
    History history;
    // The end is included, so 0 records one sample and 300 records samples that lie exactly five
    // minutes apart from first to last.
    for (int second = 0; second <= recorded; second += step)
        history.record(START + seconds(second), {50, 2000, 45, 2100});
    ShownPlot shown(history);
    HistoryPlot& plot = shown.plot;
    const QRectF area = plot.plotArea();

    QCOMPARE(plot.span(), std::chrono::minutes(spanMinutes));
    // Up to the hour, the axis starts with the oldest sample; past it, it ends with the newest,
    // sliding by whole pixels, so that the hour's start is less than a pixel out of the area.
    const milliseconds newest = history.newest().at;
    // The later of the two is where the axis should begin: the oldest sample held while that is
    // less than an hour old, otherwise the moment an hour before the newest.
    const milliseconds shownFrom = std::max(history.sample(0).at, newest - 1h);
    if (seconds(recorded) < 1h) {
        QCOMPARE(plot.xOf(shownFrom), area.left());
    } else {
        QVERIFY2(plot.xOf(shownFrom) <= area.left() && plot.xOf(shownFrom) > area.left() - 1,
                 qPrintable(QString::number(plot.xOf(shownFrom))));
    }
    // Half a pixel is allowed for an axis that moves by whole pixels.
    QVERIFY(plot.xOf(newest) <= area.right() + 0.5);
    // What was recorded is drawn where the axis says.
    const QImage image = plot.grab().toImage();
    // Halfway between start and newest lies a drawn stretch in each row. With one sample both ends
    // are the same moment, so the row also demands that a lone sample leaves a visible mark.
    QVERIFY(greenishPixelsAt(image, area, plot.xOf((shownFrom + newest) / 2)) > 0);
}

// `marked` and `texts` run in parallel: the text at an index belongs to the second at that index.
// Texts missing from `shownWhole` may be shortened or left out without failing the row.
void TestHistoryWindow::eventLabelsKeepClearOfTheMarks_data() {
    QTest::addColumn<int>("recorded"); // seconds, a sample each
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("shownWhole");

    const QString trip = QString::fromUtf8("Fail-safe: GPU at 85 °C");
    QTest::newRow("a mode change")
        << 600 << QList<int>{300} << QStringList{"Mode: G mode"} << QStringList{"Mode: G mode"};
    QTest::newRow("a trip and its mode change in one second")
        << 600 << QList<int>{120, 120} << QStringList{trip, "Mode: G mode"}
        << QStringList{trip, "Mode: G mode"};
    QTest::newRow("at the newest sample")
        << 600 << QList<int>{600} << QStringList{"Mode: Custom"} << QStringList{"Mode: Custom"};
    QTest::newRow("at the oldest sample")
        << 600 << QList<int>{0} << QStringList{"Mode: Custom"} << QStringList{"Mode: Custom"};
    // Two events share second 78 and so the same x, with another only 18 seconds before them. The
    // last event has the text of the first, so the list of whole labels cannot tell the two apart.
    QTest::newRow("the first minutes after the start")
        << 240 << QList<int>{0, 60, 78, 78, 210}
        << QStringList{"Mode: Balanced", "Mode: Custom", trip, "Mode: G mode", "Mode: Balanced"}
        << QStringList{"Mode: Balanced", "Mode: Custom", trip, "Mode: G mode"};
    QStringList burst;
    // Eleven events, as many as the seconds listed below, starting and ending with Balanced. They
    // span 50 seconds, about 1.4 % of an hour's axis, so there is little room between the marks
    // and just one text is required whole.
    for (int change = 0; change < 11; ++change)
        burst << (change % 2 ? "Mode: Custom" : "Mode: Balanced");
    QTest::newRow("changes seconds apart in an hour")
        << 3600 << QList<int>{1800, 1805, 1810, 1815, 1820, 1825, 1830, 1835, 1840, 1845, 1850}
        << burst << QStringList{"Mode: Balanced"};
}

void TestHistoryWindow::eventLabelsKeepClearOfTheMarks() {
    QFETCH(int, recorded);
    QFETCH(QList<int>, marked);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, shownWhole);
    History history;
    for (int second = 0; second <= recorded; ++second) {
        history.record(START + seconds(second), {50, 2000, 45, 2100});
        // All events of a second are marked after its sample, in the order of the row. The seconds
        // of a row must ascend, since the checks below use a label's `mark` as an index into
        // `marked` and `texts`.
        for (qsizetype index = 0; index < marked.size(); ++index) {
            if (marked[index] == second)
                history.mark(START + seconds(second), History::EventKind::ModeChange, texts[index]);
        }
    }
    ShownPlot shown(history);
    const HistoryPlot& plot = shown.plot;
    const auto xOfMark = [&](qsizetype index) { return plot.xOf(START + seconds(marked[index])); };
    const QList<EventLabels::Label> labels = plot.eventLabels();

    QStringList whole;
    for (const EventLabels::Label& label : labels) {
        const QString text = label.text;
        // The whole rectangle must lie in the band, so a label at the first or last sample may not
        // run over its edge.
        QVERIFY2(plot.labelBand().contains(label.rect), qPrintable(text));
        // The marks run through the band: none may cross a label.
        for (qsizetype index = 0; index < marked.size(); ++index)
            QVERIFY2(xOfMark(index) < label.rect.left() || xOfMark(index) > label.rect.right(),
                     qPrintable(text + " is crossed by the mark of " + texts[index]));
        // Beside its own mark, on either side.
        const double own = xOfMark(label.mark);
        QVERIFY2(std::min(std::abs(label.rect.left() - own), std::abs(label.rect.right() - own)) <=
                     EventLabels::GAP + 1,
                 qPrintable(text));
        // Labels are told apart by address, not by text, since two events may carry the same text
        // and their labels must still not overlap.
        for (const EventLabels::Label& other : labels) {
            if (&other != &label)
                QVERIFY2(!label.rect.intersects(other.rect), qPrintable(text + " / " + other.text));
        }
        // A shortened label differs from its event's text and is therefore not counted as whole,
        // though it had to pass the checks of position above.
        if (text == texts[label.mark])
            whole << text;
    }
    // One whole label with the text is enough, even where several events share it.
    for (const QString& text : shownWhole)
        QVERIFY2(whole.contains(text), qPrintable(text + " is not shown whole"));
}

void TestHistoryWindow::theReadoutShowsTheSampleUnderThePointer_data() {
    QTest::addColumn<double>("minute");
    QTest::addColumn<QString>("readout");

    QTest::newRow("on a sample") << 25.0
                                 << readoutOfMinute(25, QString::fromUtf8("GPU 55 °C, 2025 RPM\n"
                                                                          "CPU 46 °C, 3025 RPM"));
    // Minute 40.3 is 18 seconds past the sample. On the 45-minute axis that the forty recorded
    // minutes get, this is 1/150 of the width, near enough for the sample to be shown.
    QTest::newRow("a few pixels off a sample")
        << 40.3
        << readoutOfMinute(40, QString::fromUtf8("GPU 70 °C, 2040 RPM\nCPU 61 °C, 3040 RPM"));
    QTest::newRow("with missing readings")
        << 30.0 << readoutOfMinute(30, QString::fromUtf8("GPU -- °C, 2030 RPM\nCPU 51 °C, -- RPM"));
    QTest::newRow("on an event") << 45.0
                                 << readoutOfMinute(45,
                                                    QString::fromUtf8(
                                                        "GPU 75 °C, 2045 RPM\nCPU 66 °C, 3045 RPM\n"
                                                        "Mode: G_Mode"));
    QTest::newRow("the newest")
        << 60.0
        << readoutOfMinute(60, QString::fromUtf8("GPU 90 °C, 2060 RPM\nCPU 81 °C, 3060 RPM"));
    // The first sample is of minute 20, so this position lies left of it and no reading may be
    // made up.
    QTest::newRow("before the oldest sample") << 10.0 << QString();
    // Halfway between the samples of minutes 50 and 55, so 2.5 minutes from either, or 1/18 of the
    // axis: too far to show one of them.
    QTest::newRow("where samples are missing") << 52.5 << QString();
}

void TestHistoryWindow::theReadoutShowsTheSampleUnderThePointer() {
    QFETCH(double, minute);
    QFETCH(QString, readout);
    History history;
    recordMinutes(history);
    ShownPlot shown(history);
    HistoryPlot& plot = shown.plot;
    // The minute is rounded to whole milliseconds, then the position to a whole pixel, as a
    // pointer has it: minute 40.3 becomes 2,418,000 ms after START.
    const QPoint pointer(qRound(plot.xOf(START + milliseconds(qRound64(minute * 60'000)))),
                         qRound(plot.plotArea().center().y()));

    // Sent straight to the plot: on Windows' own platform QTest::mouseMove moves the system's
    // pointer, whose event comes later.
    QMouseEvent move(QEvent::MouseMove, pointer, plot.mapToGlobal(pointer), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // `sendEvent` returns after the plot has handled the event, so the readout can be compared at
    // once.
    QCoreApplication::sendEvent(&plot, &move);
    QCOMPARE(plot.readout(), readout);
    // Asking by position must agree with what the pointer's event has set.
    QCOMPARE(plot.readoutAt(pointer.x()), readout);

    // Once the pointer is gone the readout has to be emptied, or the last sample's readings would
    // stay up.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&plot, &leave);
    QCOMPARE(plot.readout(), QString());
}

// The same gap comes about in two ways: samples that hold no readings, and no samples at all. Both
// have to look alike in the plot.
void TestHistoryWindow::aGapIsLeftWhereReadingsAreMissing_data() {
    QTest::addColumn<bool>("recordedAsMissing");

    QTest::newRow("readings missing") << true;
    QTest::newRow("no samples while asleep") << false;
}

void TestHistoryWindow::aGapIsLeftWhereReadingsAreMissing() {
    QFETCH(bool, recordedAsMissing);
    // An hour of the GPU at 50 °C, with its middle third missing; nothing else is read.
    History history;
    // From 20 up to, but not including, 40 minutes after START.
    const auto inGap = [](int second) { return second >= 1200 && second < 2400; };
    for (int second = 0; second < History::CAPACITY; ++second) {
        if (inGap(second) && !recordedAsMissing)
            continue;
        // Readings start out as missing. With nothing but the GPU's temperature filled in, no
        // other line can add greenish pixels to the columns examined.
        History::Readings readings;
        if (!inGap(second))
            readings.gpuTemp = 50;
        history.record(START + std::chrono::seconds(second), readings);
    }
    ShownPlot shown(history);
    const QImage image = shown.plot.grab().toImage();
    const QRectF area = shown.plot.plotArea();
    const auto xOfSecond = [&shown](int second) {
        return shown.plot.xOf(START + std::chrono::seconds(second));
    };

    // The three columns are the middles of the thirds, at 10, 30 and 50 minutes. A line drawn
    // straight from one side of the gap to the other would cross the middle column, hence the
    // demand for exactly 0 there.
    QVERIFY(greenishPixelsAt(image, area, xOfSecond(600)) > 0);
    QCOMPARE(greenishPixelsAt(image, area, xOfSecond(1800)), 0);
    QVERIFY(greenishPixelsAt(image, area, xOfSecond(3000)) > 0);
}

// In the first row the hot second has neighbours at 50 °C, and a plot that averaged samples
// sharing a pixel would flatten it. In the second it has no neighbour to be joined to, so a line
// between samples alone would not show it.
void TestHistoryWindow::aReadingOfASecondIsDrawn_data() {
    QTest::addColumn<std::optional<int>>("otherwise");

    QTest::newRow("a spike") << std::optional<int>(50);
    QTest::newRow("between missing readings") << std::optional<int>();
}

void TestHistoryWindow::aReadingOfASecondIsDrawn() {
    QFETCH(std::optional<int>, otherwise);
    // An hour of the GPU at `otherwise`, but for one second at 90 °C.
    constexpr int HOT_SECOND = 1800;
    History history;
    for (int second = 0; second < History::CAPACITY; ++second) {
        History::Readings readings;
        readings.gpuTemp = second == HOT_SECOND ? 90 : otherwise;
        history.record(START + std::chrono::seconds(second), readings);
    }
    ShownPlot shown(history);
    const QImage image = shown.plot.grab().toImage();
    const QRectF area = shown.plot.plotArea();
    // Readings below 100 °C are drawn on an axis from 0 to 100 °C.
    const int hotY = qRound(area.bottom() - area.height() * 0.9);
    const int hotX = qRound(shown.plot.xOf(START + std::chrono::seconds(HOT_SECOND)));

    // A small window around the expected point, three columns by five rows, allows for rounding
    // and the pen's width. It stays clear of the line at 50 °C: in an area 200 pixels high that
    // runs 100 above the bottom, the spike 180.
    bool seen = false;
    for (int x = hotX - 1; x <= hotX + 1; ++x) {
        for (int y = hotY - 2; y <= hotY + 2; ++y)
            seen = seen || isGreenish(image.pixel(x, y));
    }
    QVERIFY(seen);
}

// A value of -1 turns a column's happening off. The seconds recorded run from 0 to `before` +
// `after` - 1, so 200 and 200 end with second 399.
void TestHistoryWindow::drawnSampleBySampleAsDrawnAfresh_data() {
    QTest::addColumn<int>("before");  // seconds recorded before the plot is shown
    QTest::addColumn<int>("after");   // seconds then recorded one at a time as it is shown
    QTest::addColumn<int>("missing"); // from this second on, for a minute, the GPU is not read
    QTest::addColumn<int>("asleep");  // from this second on, for a minute, nothing is recorded
    QTest::addColumn<int>("marked");  // an event at this second
    QTest::addColumn<int>("hot");     // from this second on, for a minute, the GPU is past 100 °C

    // Across the 5-minute pieces of the dashed lines too: START is 3 min 53 s before one.
    QTest::newRow("the first minutes") << 0 << 290 << 60 << -1 << 120 << -1;
    // The axis grows once more than 300 seconds are covered. Seconds 250 to 309 are not recorded,
    // so the step comes with the sample of second 310, straight after the gap.
    QTest::newRow("across a step of the time axis") << 200 << 200 << -1 << 250 << 320 << -1;
    // The GPU goes unread from second 3550 to 3609, so the hour starts to slide in the middle of
    // the gap.
    QTest::newRow("into the sliding hour") << 3500 << 200 << 3550 << -1 << 3610 << -1;
    QTest::newRow("in the sliding hour, asleep") << 5000 << 240 << -1 << 5050 << 5030 << -1;
    QTest::newRow("in the sliding hour, not read") << 5000 << 240 << 5100 << -1 << -1 << -1;
    QTest::newRow("a change of scale") << 100 << 100 << -1 << -1 << -1 << 150;
    QTest::newRow("a change of scale in the sliding hour") << 4000 << 120 << -1 << -1 << -1 << 4050;
    // The hot minute, seconds 30 to 89, is recorded before the plot is shown. The newest sample
    // ends at 3749, whose hour starts at 149, so the heat leaves the axis during the run and the
    // scale has to come back down.
    QTest::newRow("a scale that falls as the hour slides") << 3600 << 150 << -1 << -1 << -1 << 30;
}

void TestHistoryWindow::drawnSampleBySampleAsDrawnAfresh() {
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, missing);
    QFETCH(int, asleep);
    QFETCH(int, marked);
    QFETCH(int, hot);
    // The minute holds 60 seconds from `from` on, the first included: 150 covers 150 to 209. A
    // negative `from` matches no second.
    const auto inMinuteFrom = [](int second, int from) {
        return from >= 0 && second >= from && second < from + 60;
    };
    History history;
    // The order of the checks matters: a second asleep records neither sample nor event, and a hot
    // second overrides a missing one.
    const auto record = [&](int second) {
        if (inMinuteFrom(second, asleep))
            return;
        History::Readings readings = wavyReadings(second);
        if (inMinuteFrom(second, missing))
            readings.gpuTemp = std::nullopt;
        if (inMinuteFrom(second, hot))
            readings.gpuTemp = 120;
        history.record(START + seconds(second), readings);
        if (second == marked)
            history.mark(START + seconds(second), History::EventKind::ModeChange, "Mode: G mode");
    };
    for (int second = 0; second < before; ++second)
        record(second);
    ShownPlot drawnBySample(history);
    // Makes the plot draw what it has before the first new sample comes, so that the loop adds to
    // an existing picture.
    drawnBySample.plot.grab();
    // Events are processed after each sample so that a pending repaint can take place before the
    // next one. Recording them all first would let one repaint cover the lot, and the drawing in
    // steps would go untested.
    for (int second = before; second < before + after; ++second) {
        record(second);
        drawnBySample.plot.historyChanged();
        QCoreApplication::processEvents();
    }
    // Created after the last sample over the same history, so it has no earlier picture to build
    // on and serves as the standard for the other plot.
    ShownPlot drawnAfresh(history);

    const QImage bySample = drawnBySample.plot.grab().toImage();
    const QImage afresh = drawnAfresh.plot.grab().toImage();
    const QString differing = differences(bySample, afresh);
    // The pictures are saved before the check, which leaves the function when it fails. They go to
    // the temporary folder under fixed names, so a later failing row replaces them.
    if (!differing.isEmpty()) {
        bySample.save(QDir::temp().filePath("history-by-sample.png"));
        afresh.save(QDir::temp().filePath("history-afresh.png"));
    }
    QVERIFY2(differing.isEmpty(), qPrintable(differing));
}

void TestHistoryWindow::nothingIsDrawnWhileItCannotBeSeen_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("drawn");

    // The counterpart to the other rows: without a state that does paint, a counter that missed
    // paints would let them all pass.
    QTest::newRow("shown") << "shown" << true;
    QTest::newRow("never shown") << "never shown" << false;
    QTest::newRow("hidden") << "hidden" << false;
    QTest::newRow("minimized") << "minimized" << false;
}

void TestHistoryWindow::nothingIsDrawnWhileItCannotBeSeen() {
    QFETCH(QString, state);
    QFETCH(bool, drawn);
    History history;
    HistoryPlot plot(history);
    plot.resize(plot.sizeHint());
    // Declared after the plot and so destroyed before it, while the widget it watches still
    // exists.
    PaintCounter counter(&plot);
    if (state != "never shown") {
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
    }
    if (state == "hidden")
        plot.hide();
    if (state == "minimized")
        plot.showMinimized();
    // Showing, hiding and minimizing cause paints of their own. They are let through here and then
    // dropped from the count, so that what is counted below comes after the change of state.
    QCoreApplication::processEvents();
    counter.paints = 0;

    for (int second = 0; second < 10; ++second) {
        history.record(START + std::chrono::seconds(second), {50, 2000, 45, 2100});
        plot.historyChanged();
        QCoreApplication::processEvents();
    }
    // A shown plot may be painted a little later, so that case waits. The others have had their
    // events processed after each of ten samples, and a single paint fails them.
    if (drawn)
        QTRY_VERIFY(counter.paints > 0);
    else
        QCOMPARE(counter.paints, 0);
}

void TestHistoryWindow::theWindowOffersAFileNamedAfterTheNewestMinute() {
    History history;
    recordMinutes(history);
    HistoryWindow window(history);

    QCOMPARE(window.windowTitle(), QString::fromUtf8("Quorvent — history"));
    QVERIFY(window.isWindow());
    // The newest sample is of minute 60, the last that `recordMinutes` records, and the name gives
    // its local time to the minute, within the user's home folder.
    QCOMPARE(window.suggestedCsvPath(),
             QDir::home().filePath("quorvent-history-" +
                                   localTime(START + 60min, "yyyy-MM-dd-HHmm") + ".csv"));
}

// `chosen` is relative to the temporary folder, and empty if the user declines. `files` is all
// that the folder may hold afterwards: for the missing folder that is nothing, so it must not be
// created either.
void TestHistoryWindow::saveAsCsvWritesWhereTheUserSays_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("boxShown");

    QTest::newRow("a new file") << "history.csv" << false << QStringList{"history.csv"} << false;
    QTest::newRow("over an old file")
        << "history.csv" << true << QStringList{"history.csv"} << false;
    QTest::newRow("declined") << QString() << false << QStringList{} << false;
    QTest::newRow("in a missing folder") << "missing/history.csv" << false << QStringList{} << true;
}

void TestHistoryWindow::saveAsCsvWritesWhereTheUserSays() {
    QFETCH(QString, chosen);
    QFETCH(bool, oldFile);
    QFETCH(QStringList, files);
    QFETCH(bool, boxShown);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // An empty choice has to stay empty: joined to the folder it would no longer read as declined.
    const QString path = chosen.isEmpty() ? QString() : folder.filePath(chosen);
    // The old file is closed at the end of this block, before the window writes to the same path.
    if (oldFile) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("an old file") > 0);
    }
    History history;
    recordMinutes(history);
    HistoryWindow window(history);
    QString offered;
    // Stands in for the file dialog. It records the suggested path, and answers with the row's
    // path only if the window passes itself as the parent; otherwise the rows that expect a file
    // or a box fail.
    window.setPathChooser([&](QWidget* parent, const QString& suggested) {
        offered = suggested;
        return parent == &window ? path : QString();
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Has to exist before the click, since a failed save puts up its box in the course of it.
    ModalBoxWatcher watcher;

    auto* save = window.findChild<QPushButton*>();
    QVERIFY(save);
    QCOMPARE(save->text(), QString::fromUtf8("Save as CSV…"));
    save->click();

    QCOMPARE(offered, window.suggestedCsvPath());
    QCOMPARE(filesIn(folder), files);
    if (!files.isEmpty()) {
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Comparing the complete bytes also shows that nothing of an old file is left. The file is
        // read without text mode, so line ends count as they were written.
        QCOMPARE(saved.readAll(), history.toCsv().toUtf8());
    }
    QCOMPARE(watcher.seen.has_value(), boxShown);
    if (boxShown) {
        QString error;
        // The same save is tried again directly, to learn the error text for this path on this
        // system. The box must carry that very text.
        QVERIFY(!history.saveCsv(path, &error));
        QCOMPARE(watcher.seen->icon, QMessageBox::Warning);
        QVERIFY2(watcher.seen->text.contains(QDir::toNativeSeparators(path)),
                 qPrintable(watcher.seen->text));
        QCOMPARE(watcher.seen->informativeText, error);
    }
}

// Besides the two ways to close there is a plain W, which must leave the window open: the modifier
// has to matter.
void TestHistoryWindow::escapeAndCtrlWCloseTheWindow_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true;
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("W alone") << int(Qt::Key_W) << Qt::KeyboardModifiers() << false;
}

void TestHistoryWindow::escapeAndCtrlWCloseTheWindow() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, closes);
    History history;
    recordMinutes(history);
    HistoryWindow window(history);
    window.show();
    // Key shortcuts depend on the active window, so the test waits for activation and not just for
    // the window to appear.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Wherever the focus is in the window.
    auto* save = window.findChild<QPushButton*>();
    // With the focus on the button, the key reaches a child first, and the window must close all
    // the same.
    save->setFocus();

    QTest::keyClick(save, static_cast<Qt::Key>(key), modifiers);

    // Closing may take a moment and is waited for.
    if (closes)
        QTRY_VERIFY(!window.isVisible());
    else
        QVERIFY(window.isVisible());
}

// Creates the QApplication that widgets need. The include after it brings in the meta-object code
// for the class, which is declared in a source file and not in a header.
QTEST_MAIN(TestHistoryWindow)
#include "tst_HistoryWindow.moc"
