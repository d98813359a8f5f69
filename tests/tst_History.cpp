// The last hour's history: a ring of samples that keeps the newest hour in memory taken once, the
// events marked meanwhile, and the CSV that a bug report takes.
#include "History.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdint>

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using Kind = History::EventKind;

// Lets the readings be a column type of the test tables, for addColumn and QFETCH. It has to stand
// at global scope, outside the unnamed namespace, and before the first use.
Q_DECLARE_METATYPE(History::Readings)

namespace {

// 2026-12-15T22:41:07Z
constexpr milliseconds START{1'797'374'467'000};
// Ends in its line break, so that the tests append the expected lines directly. Each of those has
// the same six fields, hence five commas even when nothing was read.
const QString HEADER = "time,gpu_temp_c,gpu_fan_rpm,cpu_temp_c,cpu_fan_rpm,event\n";

// Distinct readings for the `index`th sample, so that each sample can be told from the others.
History::Readings readingsOf(int index) {
    // Sample 5 gives 5, 2005, 6 and 3005. The order is that of the CSV columns: GPU temperature
    // and fan, then CPU temperature and fan.
    return {index, 2000 + index, index + 1, 3000 + index};
}

// Samples a second apart from START on, each half a second into its second.
void recordSeconds(History& history, int from, int to) {
    // The second `to` is left out, so calls can follow on from each other: 0 to 1 and then 1 to 10
    // record the seconds 0 to 9 once each.
    for (int second = from; second < to; ++second)
        history.record(START + milliseconds(second * 1000 + 500), readingsOf(second));
}

QStringList eventTexts(const History& history) {
    QStringList texts;
    for (int index = 0; index < history.eventCount(); ++index)
        texts << history.event(index).text;
    return texts;
}

// A file that cannot be opened reads as empty. That cannot pass for a saved history, whose CSV has
// at least its header.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs a slot once for each row of its _data twin. The class holds no state and each run
// builds its own History, so neither rows nor tests depend on their order.
class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void theNewestSamplesAreKeptOldestFirst_data();
    void theNewestSamplesAreKeptOldestFirst();
    void theStorageIsTakenOnceAndNeverMoves();
    void eachReadingIsKeptOrMissing_data();
    void eachReadingIsKeptOrMissing();
    void eventsGoOnceOlderThanTheOldestSample_data();
    void eventsGoOnceOlderThanTheOldestSample();
    void aMarkBeforeTheOldestSamplesSecondIsNotKept();
    void itSpansItsOldestToItsNewestSampleOrEvent_data();
    void itSpansItsOldestToItsNewestSampleOrEvent();
    void eventsAreBoundedToTheNewest();
    void csvHasALinePerSecondWithItsEvents();
    void csvQuotesAFieldOnlyWhenItMustBe_data();
    void csvQuotesAFieldOnlyWhenItMustBe();
    void savingReplacesTheFileWhole_data();
    void savingReplacesTheFileWhole();
    void aFailedSaveSaysWhyAndLeavesNoFile_data();
    void aFailedSaveSaysWhyAndLeavesNoFile();
};

// The counts lie on both sides of the point where the ring is full and starts to overwrite its
// oldest sample, and past a second time round.
void TestHistory::theNewestSamplesAreKeptOldestFirst_data() {
    QTest::addColumn<int>("recorded");

    QTest::newRow("one") << 1;
    QTest::newRow("a few") << 5;
    QTest::newRow("one short of an hour") << History::CAPACITY - 1;
    QTest::newRow("an hour") << History::CAPACITY;
    QTest::newRow("one past an hour") << History::CAPACITY + 1;
    QTest::newRow("twice round and more") << 2 * History::CAPACITY + 7;
}

void TestHistory::theNewestSamplesAreKeptOldestFirst() {
    QFETCH(int, recorded);
    History history;
    QVERIFY(history.isEmpty());
    recordSeconds(history, 0, recorded);

    const int kept = std::min(recorded, History::CAPACITY);
    QCOMPARE(history.size(), kept);
    // Number of the oldest sample still kept. With one recorded past the capacity it is 1, so
    // sample(0) must be the one at START + 1500 ms.
    const int oldest = recorded - kept;
    for (int index = 0; index < kept; ++index) {
        const History::Sample& sample = history.sample(index);
        QCOMPARE(sample.at, START + milliseconds((oldest + index) * 1000 + 500));
        QCOMPARE(sample.readings, readingsOf(oldest + index));
    }
    QCOMPARE(history.newest().readings, readingsOf(recorded - 1));
    QCOMPARE(history.storageCapacity(), std::size_t{History::CAPACITY});
}

// Fills the ring, notes the range of addresses its samples take up, then records on and checks
// that every sample still lies within that range.
void TestHistory::theStorageIsTakenOnceAndNeverMoves() {
    History history;
    QCOMPARE(history.storageCapacity(), std::size_t{History::CAPACITY});
    recordSeconds(history, 0, History::CAPACITY);
    // Compared as integers, because the order of pointers that do not belong to one array is
    // unspecified.
    const auto addressOf = [&history](int index) {
        return reinterpret_cast<std::uintptr_t>(&history.sample(index));
    };
    std::uintptr_t lowest = addressOf(0);
    std::uintptr_t highest = lowest;
    for (int index = 1; index < history.size(); ++index) {
        lowest = std::min(lowest, addressOf(index));
        highest = std::max(highest, addressOf(index));
    }

    // Two more rounds and 11 samples over, so the oldest sample need not lie where it lay before.
    // That is why the loop below checks against the range and not for the same address at each
    // index.
    recordSeconds(history, History::CAPACITY, 3 * History::CAPACITY + 11);

    for (int index = 0; index < history.size(); ++index)
        QVERIFY2(addressOf(index) >= lowest && addressOf(index) <= highest,
                 qPrintable(QString("sample %1 has moved").arg(index)));
    QCOMPARE(history.storageCapacity(), std::size_t{History::CAPACITY});
}

// The second column is the stretch of the CSV line between the time and the event. A missing
// reading leaves its field empty but keeps its comma, so the later ones stay in their columns.
void TestHistory::eachReadingIsKeptOrMissing_data() {
    QTest::addColumn<History::Readings>("readings");
    QTest::addColumn<QString>("fields");

    QTest::newRow("all four") << History::Readings{71, 2400, 65, 1800} << "71,2400,65,1800";
    QTest::newRow("no GPU temperature")
        << History::Readings{std::nullopt, 2400, 65, 1800} << ",2400,65,1800";
    QTest::newRow("no GPU fan") << History::Readings{71, std::nullopt, 65, 1800} << "71,,65,1800";
    QTest::newRow("no CPU temperature")
        << History::Readings{71, 2400, std::nullopt, 1800} << "71,2400,,1800";
    QTest::newRow("no CPU fan") << History::Readings{71, 2400, 65, std::nullopt} << "71,2400,65,";
    QTest::newRow("none") << History::Readings{} << ",,,";
    // A fan at 0 rpm has been read: it must come out as 0, not as the empty field of a missing
    // reading.
    QTest::newRow("stopped fans are readings") << History::Readings{40, 0, 38, 0} << "40,0,38,0";
    // 5'000'000'000 does not fit in 32 bits, so a fan reading narrowed to such an int on its way
    // to the CSV would show here.
    QTest::newRow("beyond an int")
        << History::Readings{-40, 5'000'000'000, 150, 0} << "-40,5000000000,150,0";
}

void TestHistory::eachReadingIsKeptOrMissing() {
    QFETCH(History::Readings, readings);
    QFETCH(QString, fields);
    History history;
    // The last millisecond of the second: the sample keeps it, while the CSV cuts the time down to
    // 22:41:07 instead of rounding it up to 22:41:08.
    history.record(START + 999ms, readings);

    QCOMPARE(history.sample(0).at, START + 999ms);
    QCOMPARE(history.sample(0).readings, readings);
    QCOMPARE(history.toCsv(), HEADER + "2026-12-15T22:41:07Z," + fields + ",\n");
}

void TestHistory::eventsGoOnceOlderThanTheOldestSample_data() {
    QTest::addColumn<int>("afterAnHour");
    QTest::addColumn<QStringList>("kept");

    // The events fall in the first hour's seconds 0, 1 and 10.
    QTest::newRow("an hour") << 0
                             << QStringList{"in the oldest second", "a second on",
                                            "ten seconds on"};
    // The oldest sample is now the one at 1500 ms. The event at 1000 ms is earlier but in the same
    // second, so it stays; the one at 100 ms goes.
    QTest::newRow("a second more") << 1 << QStringList{"a second on", "ten seconds on"};
    QTest::newRow("ten seconds more") << 10 << QStringList{"ten seconds on"};
    QTest::newRow("eleven seconds more") << 11 << QStringList{};
}

void TestHistory::eventsGoOnceOlderThanTheOldestSample() {
    QFETCH(int, afterAnHour);
    QFETCH(QStringList, kept);
    History history;
    // Earlier in its second than the sample of that second.
    history.mark(START + 100ms, Kind::ModeChange, "in the oldest second");
    // Recorded in stretches, so that each mark is made while the history has reached about its
    // time, long before the ring is full.
    recordSeconds(history, 0, 1);
    history.mark(START + 1000ms, Kind::Failsafe, "a second on");
    recordSeconds(history, 1, 10);
    // The last millisecond of second 10, so the event must outlast the seconds before it and go
    // only when the oldest sample is that of second 11.
    history.mark(START + 10'999ms, Kind::ModeChange, "ten seconds on");
    recordSeconds(history, 10, History::CAPACITY + afterAnHour);
    QCOMPARE(eventTexts(history), kept);
}

// Age is judged by whole seconds. START is a full second and the sample lies 500 ms into it, so a
// mark at START is kept although it is earlier than the sample, and one a millisecond before START
// is not.
void TestHistory::aMarkBeforeTheOldestSamplesSecondIsNotKept() {
    History history;
    history.record(START + 500ms, {});
    history.mark(START - 1ms, Kind::Failsafe, "a second before");
    history.mark(START, Kind::ModeChange, "earlier in the same second");
    QCOMPARE(eventTexts(history), QStringList{"earlier in the same second"});
}

void TestHistory::itSpansItsOldestToItsNewestSampleOrEvent_data() {
    QTest::addColumn<int>("samples");
    QTest::addColumn<QList<int>>("marksMs");
    QTest::addColumn<int>("firstMs");
    QTest::addColumn<int>("lastMs");

    // Samples half a second into each second from START on; marks at the given milliseconds.
    QTest::newRow("samples only") << 11 << QList<int>{} << 500 << 10'500;
    // The mark at 100 ms comes before the first sample at 500 ms, so the span starts at the mark.
    QTest::newRow("a mark early in the oldest sample's second")
        << 11 << QList<int>{100, 4000} << 100 << 10'500;
    QTest::newRow("a mark after the newest sample")
        << 11 << QList<int>{4000, 10'900} << 500 << 10'900;
    // Without a single sample the marks alone give the span, and none of them counts as too old.
    QTest::newRow("marks only") << 0 << QList<int>{2000, 7000} << 2000 << 7000;
    // The samples of seconds 0 to 59 have been overwritten, so the span starts with that of second
    // 60, at 60'500 ms.
    QTest::newRow("past the hour, from the oldest sample kept")
        << History::CAPACITY + 60 << QList<int>{} << 60'500
        << (History::CAPACITY + 59) * 1000 + 500;
}

void TestHistory::itSpansItsOldestToItsNewestSampleOrEvent() {
    QFETCH(int, samples);
    QFETCH(QList<int>, marksMs);
    QFETCH(int, firstMs);
    QFETCH(int, lastMs);
    History history;
    // In the order they happened, as the window records them.
    for (int second = 0, mark = 0; second < samples || mark < marksMs.size();) {
        // Merges the two sequences by time, one step a turn. With marks at 100 and 4000 ms, the
        // first mark goes in before any sample, then the samples of seconds 0 to 3, then the
        // second mark, as 4000 is less than 4500. Once one sequence runs out, the rest of the
        // other follows.
        const milliseconds sampleAt(second * 1000 + 500);
        if (mark < marksMs.size() && (second >= samples || marksMs[mark] < sampleAt.count()))
            history.mark(START + milliseconds(marksMs[mark++]), Kind::ModeChange, "Mode: G_Mode");
        else
            history.record(START + sampleAt, readingsOf(second++));
    }

    QCOMPARE(history.firstAt(), START + milliseconds(firstMs));
    QCOMPARE(history.lastAt(), START + milliseconds(lastMs));
}

void TestHistory::eventsAreBoundedToTheNewest() {
    History history;
    // All marks below are at or after this sample, so none is dropped for its age and only the
    // bound on their number is at work.
    history.record(START, {});
    const int marked = History::EVENT_CAPACITY + 10;
    for (int index = 0; index < marked; ++index)
        history.mark(START + milliseconds(index), index % 2 ? Kind::Failsafe : Kind::ModeChange,
                     QString::number(index));

    QCOMPARE(history.eventCount(), History::EVENT_CAPACITY);
    for (int index = 0; index < History::EVENT_CAPACITY; ++index) {
        // The first ten marks have made way, so event(0) must be the one with the text "10". Time,
        // kind and text are each derived from this number, which shows that they stay together.
        const int marking = marked - History::EVENT_CAPACITY + index;
        const History::Event& event = history.event(index);
        QCOMPARE(event.at, START + milliseconds(marking));
        QCOMPARE(event.kind, marking % 2 ? Kind::Failsafe : Kind::ModeChange);
        QCOMPARE(event.text, QString::number(marking));
    }
}

void TestHistory::csvHasALinePerSecondWithItsEvents() {
    History history;
    history.record(START + 250ms, {71, 2400, 65, 1800});
    history.mark(START + 600ms, Kind::Failsafe, "Fail-safe: GPU at 85 °C");
    history.record(START + 1250ms, {std::nullopt, 2500, 66, std::nullopt});
    history.mark(START + 1900ms, Kind::ModeChange, "Mode: G_Mode");
    // Shares its second with the mark before, so both texts go into one field, joined by a
    // semicolon and a space. The quotes and the comma in this one put the whole field in quotes,
    // with its own quotes doubled.
    history.mark(START + 1950ms, Kind::ModeChange, "Mode: \"Custom\", by hand");
    // No sample falls in the next second or the one after the last.
    history.mark(START + 2500ms, Kind::ModeChange, "Mode: Balanced");
    // A sample without any reading: its line looks like that of a second that has only an event.
    history.record(START + 3100ms, {});
    history.mark(START + 3900ms, Kind::Failsafe, "Fail-safe: CPU unreadable");
    // Second 4 has neither sample nor event and gets no line at all, so the times expected below
    // go from 22:41:10 straight to 22:41:12.
    history.mark(START + 5000ms, Kind::ModeChange, "Mode: G_Mode");

    QCOMPARE(history.toCsv(),
             HEADER +
                 QString::fromUtf8("2026-12-15T22:41:07Z,71,2400,65,1800,Fail-safe: GPU at 85 °C\n"
                                   "2026-12-15T22:41:08Z,,2500,66,,\"Mode: G_Mode; Mode: "
                                   "\"\"Custom\"\", by hand\"\n"
                                   "2026-12-15T22:41:09Z,,,,,Mode: Balanced\n"
                                   "2026-12-15T22:41:10Z,,,,,Fail-safe: CPU unreadable\n"
                                   "2026-12-15T22:41:12Z,,,,,Mode: G_Mode\n"));
}

// A comma, a quote or either kind of line break puts the field in quotes; spaces, colons and
// characters beyond ASCII do not. Quotes inside are doubled, or a reader would take the first of
// them for the end of the field.
void TestHistory::csvQuotesAFieldOnlyWhenItMustBe_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain") << "Mode: G_Mode"
                           << "Mode: G_Mode";
    QTest::newRow("beyond ASCII") << QString::fromUtf8("GPU at 85 °C")
                                  << QString::fromUtf8("GPU at 85 °C");
    QTest::newRow("a comma") << "Mode: Custom, by hand"
                             << "\"Mode: Custom, by hand\"";
    QTest::newRow("quotes") << "Mode: \"G\""
                            << "\"Mode: \"\"G\"\"\"";
    QTest::newRow("a line break") << "two\nlines"
                                  << "\"two\nlines\"";
    QTest::newRow("a carriage return") << "two\rlines"
                                       << "\"two\rlines\"";
}

void TestHistory::csvQuotesAFieldOnlyWhenItMustBe() {
    QFETCH(QString, text);
    QFETCH(QString, field);
    History history;
    history.record(START, {});
    history.mark(START, Kind::ModeChange, text);
    // The five commas enclose the four readings missing from the empty sample, so the event lands
    // in the sixth column.
    QCOMPARE(history.toCsv(), HEADER + "2026-12-15T22:41:07Z,,,,," + field + "\n");
}

void TestHistory::savingReplacesTheFileWhole_data() {
    QTest::addColumn<QByteArray>("before");

    QTest::newRow("a new file") << QByteArray();
    // Far longer than the CSV of 30 samples, so any of the old content left behind the new would
    // show in the comparison.
    QTest::newRow("over a longer file") << QByteArray(100'000, 'x');
}

void TestHistory::savingReplacesTheFileWhole() {
    QFETCH(QByteArray, before);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("history.csv");
    if (!before.isEmpty()) {
        // Lives only in this block, so the old content is written out and the file closed before
        // the save replaces it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(before) == before.size());
    }
    History history;
    recordSeconds(history, 0, 30);
    history.mark(START + 5s, Kind::Failsafe, QString::fromUtf8("Fail-safe: GPU at 85 °C"));

    QString error;
    QVERIFY2(history.saveCsv(path, &error), qPrintable(error));
    // Compared as bytes, which also checks that the file is in UTF-8: the degree sign takes two
    // bytes there.
    QCOMPARE(contentsOf(path), history.toCsv().toUtf8());
    // No temporary file is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"history.csv"});
}

void TestHistory::aFailedSaveSaysWhyAndLeavesNoFile_data() {
    QTest::addColumn<QString>("name");

    QTest::newRow("in a missing folder") << "missing/history.csv";
    // The path leads through the plain file created below, where no folder can be, so the save
    // fails for another reason than a missing folder.
    QTest::newRow("in a file taken for a folder") << "file/history.csv";
}

void TestHistory::aFailedSaveSaysWhyAndLeavesNoFile() {
    QFETCH(QString, name);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = folder.filePath(name);
    // What the system says to a plain attempt at writing there.
    QFile attempt(path);
    // Fails without creating anything and leaves the reason in the object. The save is held to
    // that same text below, as its wording depends on the system and so cannot be written out
    // here.
    QVERIFY(!attempt.open(QIODevice::WriteOnly));
    History history;
    recordSeconds(history, 0, 3);

    QString error;
    QVERIFY(!history.saveCsv(path, &error));
    QCOMPARE(error, attempt.errorString());
    QVERIFY(!QFileInfo::exists(path));
    // The plain file is still alone: the failed save has neither left a temporary file nor created
    // the missing folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"file"});
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_History.moc"
