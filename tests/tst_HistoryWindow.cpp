// The history window as a person uses it: the readings under the pointer, the gaps where readings
// are missing, no drawing while it cannot be seen, and the hour saved as CSV where the user says.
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

namespace {

// 2026-12-15T22:41:07Z
constexpr milliseconds START{1'797'374'467'000};

QString localTime(milliseconds at, const QString& format) {
    return QDateTime::fromMSecsSinceEpoch(at.count()).toString(format);
}

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A plot shown at its usual size.
struct ShownPlot {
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
    for (int minute = 20; minute <= 60; ++minute) {
        if (minute > 50 && minute < 55)
            continue;
        History::Readings readings{minute + 30, 2000 + minute, minute + 21, 3000 + minute};
        if (minute == 30)
            readings.gpuTemp = readings.cpuRpm = std::nullopt;
        history.record(START + std::chrono::minutes(minute), readings);
        if (minute == 45)
            history.mark(START + std::chrono::minutes(minute), History::EventKind::ModeChange,
                         "Mode: G_Mode");
    }
}

QString readoutOfMinute(int minute, const QString& readings) {
    return localTime(START + std::chrono::minutes(minute), "HH:mm:ss") + "\n" + readings;
}

bool isGreenish(QRgb pixel) {
    return qGreen(pixel) - std::max(qRed(pixel), qBlue(pixel)) > 30;
}

// How many pixels of the column at `x` within the plot look like the GPU's colour.
int greenishPixelsAt(const QImage& image, const QRectF& area, double x) {
    int count = 0;
    for (int y = qCeil(area.top()); y < qFloor(area.bottom()); ++y)
        count += isGreenish(image.pixel(qRound(x), y));
    return count;
}

QStringList filesIn(const QTemporaryDir& folder) {
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    void theReadoutShowsTheSampleUnderThePointer_data();
    void theReadoutShowsTheSampleUnderThePointer();
    void aGapIsLeftWhereReadingsAreMissing_data();
    void aGapIsLeftWhereReadingsAreMissing();
    void aReadingOfASecondIsDrawn_data();
    void aReadingOfASecondIsDrawn();
    void nothingIsDrawnWhileItCannotBeSeen_data();
    void nothingIsDrawnWhileItCannotBeSeen();
    void theWindowOffersAFileNamedAfterTheNewestMinute();
    void saveAsCsvWritesWhereTheUserSays_data();
    void saveAsCsvWritesWhereTheUserSays();
};

void TestHistoryWindow::theReadoutShowsTheSampleUnderThePointer_data() {
    QTest::addColumn<double>("minute");
    QTest::addColumn<QString>("readout");

    QTest::newRow("on a sample") << 25.0
                                 << readoutOfMinute(25, QString::fromUtf8("GPU 55 °C, 2025 RPM\n"
                                                                          "CPU 46 °C, 3025 RPM"));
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
    QTest::newRow("before the oldest sample") << 10.0 << QString();
    QTest::newRow("where samples are missing") << 52.5 << QString();
}

void TestHistoryWindow::theReadoutShowsTheSampleUnderThePointer() {
    QFETCH(double, minute);
    QFETCH(QString, readout);
    History history;
    recordMinutes(history);
    ShownPlot shown(history);
    HistoryPlot& plot = shown.plot;
    const QPoint pointer(qRound(plot.xOf(START + milliseconds(qRound64(minute * 60'000)))),
                         qRound(plot.plotArea().center().y()));

    // Sent straight to the plot: on Windows' own platform QTest::mouseMove moves the system's
    // pointer, whose event comes later.
    QMouseEvent move(QEvent::MouseMove, pointer, plot.mapToGlobal(pointer), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&plot, &move);
    QCOMPARE(plot.readout(), readout);
    QCOMPARE(plot.readoutAt(pointer.x()), readout);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&plot, &leave);
    QCOMPARE(plot.readout(), QString());
}

void TestHistoryWindow::aGapIsLeftWhereReadingsAreMissing_data() {
    QTest::addColumn<bool>("recordedAsMissing");

    QTest::newRow("readings missing") << true;
    QTest::newRow("no samples while asleep") << false;
}

void TestHistoryWindow::aGapIsLeftWhereReadingsAreMissing() {
    QFETCH(bool, recordedAsMissing);
    // An hour of the GPU at 50 °C, with its middle third missing; nothing else is read.
    History history;
    const auto inGap = [](int second) { return second >= 1200 && second < 2400; };
    for (int second = 0; second < History::CAPACITY; ++second) {
        if (inGap(second) && !recordedAsMissing)
            continue;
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

    QVERIFY(greenishPixelsAt(image, area, xOfSecond(600)) > 0);
    QCOMPARE(greenishPixelsAt(image, area, xOfSecond(1800)), 0);
    QVERIFY(greenishPixelsAt(image, area, xOfSecond(3000)) > 0);
}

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

    bool seen = false;
    for (int x = hotX - 1; x <= hotX + 1; ++x) {
        for (int y = hotY - 2; y <= hotY + 2; ++y)
            seen = seen || isGreenish(image.pixel(x, y));
    }
    QVERIFY(seen);
}

void TestHistoryWindow::nothingIsDrawnWhileItCannotBeSeen_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("drawn");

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
    PaintCounter counter(&plot);
    if (state != "never shown") {
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
    }
    if (state == "hidden")
        plot.hide();
    if (state == "minimized")
        plot.showMinimized();
    QCoreApplication::processEvents();
    counter.paints = 0;

    for (int second = 0; second < 10; ++second) {
        history.record(START + std::chrono::seconds(second), {50, 2000, 45, 2100});
        plot.historyChanged();
        QCoreApplication::processEvents();
    }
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
    QCOMPARE(window.suggestedCsvPath(),
             QDir::home().filePath("quorvent-history-" +
                                   localTime(START + 60min, "yyyy-MM-dd-HHmm") + ".csv"));
}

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
    const QString path = chosen.isEmpty() ? QString() : folder.filePath(chosen);
    if (oldFile) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("an old file") > 0);
    }
    History history;
    recordMinutes(history);
    HistoryWindow window(history);
    QString offered;
    window.setPathChooser([&](QWidget* parent, const QString& suggested) {
        offered = suggested;
        return parent == &window ? path : QString();
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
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
        QCOMPARE(saved.readAll(), history.toCsv().toUtf8());
    }
    QCOMPARE(watcher.seen.has_value(), boxShown);
    if (boxShown) {
        QString error;
        QVERIFY(!history.saveCsv(path, &error));
        QCOMPARE(watcher.seen->icon, QMessageBox::Warning);
        QVERIFY2(watcher.seen->text.contains(QDir::toNativeSeparators(path)),
                 qPrintable(watcher.seen->text));
        QCOMPARE(watcher.seen->informativeText, error);
    }
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_HistoryWindow.moc"
