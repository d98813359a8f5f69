// Each fan's setup kept between runs, and what is done with a value that cannot be used.
#include "FanSettings.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The settings of one run, in a file of their own.
struct Kept {
    Kept() : settings(folder.filePath("quorvent.conf"), QSettings::IniFormat) {}

    // The order of these two matters. The folder must exist before the settings get their path in
    // it, and as members are destroyed in reverse, the settings are finished with their file
    // before the folder is removed.
    QTemporaryDir folder;
    QSettings settings;
};

} // namespace

class TestFanSettings : public QObject {
    Q_OBJECT

private slots:
    void nothingKeptGivesTheDefaultsSilently();
    void aSetupRoundTrips();
    void theDocumentedKeysAreRead();
    void aBadValueGivesItsDefaultAndIsKept_data();
    void aBadValueGivesItsDefaultAndIsKept();
    void aCeilingIsTakenOnlyUnderItsUnitsFailsafeLimit_data();
    void aCeilingIsTakenOnlyUnderItsUnitsFailsafeLimit();
};

void TestFanSettings::nothingKeptGivesTheDefaultsSilently() {
    Kept kept;
    QStringList rejections;
    // A key that is absent is not a rejected one: the defaults come back and the list stays empty.
    QCOMPARE(FanSettings(kept.settings).load("GPU", rejections), FanSetup());
    QVERIFY(rejections.isEmpty());
}

void TestFanSettings::aSetupRoundTrips() {
    Kept kept;
    FanSetup gpu;
    gpu.control = FanSetup::Control::Curve;
    // 0 here and 120 for the CPU are the two ends of the range, and 0 must not be taken for a
    // boost that was not set.
    gpu.boost = 0;
    gpu.curve = FanCurve({{30, 10}, {90, 120}});
    gpu.followsHotter = true;
    // Kept while the curve is followed, for when the ceiling is chosen again.
    gpu.ceiling = 62;
    // Unlike the GPU's in each field set above, so the test fails if the two units share a key.
    FanSetup cpu;
    cpu.boost = 120;
    FanSettings(kept.settings).save("GPU", gpu);
    FanSettings(kept.settings).save("CPU", cpu);
    // Writes the values out to the file before a second QSettings object opens it.
    kept.settings.sync();

    QSettings reread(kept.settings.fileName(), QSettings::IniFormat);
    QStringList rejections;
    QCOMPARE(FanSettings(reread).load("GPU", rejections), gpu);
    QCOMPARE(FanSettings(reread).load("CPU", rejections), cpu);
    QVERIFY(rejections.isEmpty());
}

void TestFanSettings::theDocumentedKeysAreRead() {
    Kept kept;
    // Numbers are given as text, the form they have in a settings file. The curve is written as
    // temperature:boost pairs with a space between them.
    kept.settings.setValue("GPU/control", "curve");
    kept.settings.setValue("GPU/boost", "17");
    kept.settings.setValue("GPU/curve", "50:0 70:40 85:120");
    kept.settings.setValue("GPU/follows", "hotter");
    kept.settings.setValue("GPU/ceiling", "70");
    QStringList rejections;

    const FanSetup gpu = FanSettings(kept.settings).load("GPU", rejections);

    QCOMPARE(gpu.control, FanSetup::Control::Curve);
    QCOMPARE(gpu.boost, 17);
    QCOMPARE(gpu.curve, FanCurve::standard());
    QVERIFY(gpu.followsHotter);
    QCOMPARE(gpu.ceiling, 70);
    // The GPU's keys must not reach the CPU, which has none of its own and so gets the defaults.
    QCOMPARE(FanSettings(kept.settings).load("CPU", rejections), FanSetup());
}

void TestFanSettings::aBadValueGivesItsDefaultAndIsKept_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("unknown control") << "control"
                                     << "auto";
    QTest::newRow("control in capitals") << "control"
                                         << "CURVE";
    QTest::newRow("boost too high") << "boost"
                                    << "121";
    QTest::newRow("boost below zero") << "boost"
                                      << "-1";
    QTest::newRow("boost not a number") << "boost"
                                        << "sixty";
    // The key is there but holds nothing, which counts as a bad value and not as an absent one.
    QTest::newRow("boost empty") << "boost"
                                 << "";
    QTest::newRow("curve of one point") << "curve"
                                        << "50:0";
    QTest::newRow("curve out of range") << "curve"
                                        << "50:0 200:120";
    QTest::newRow("curve malformed") << "curve"
                                     << "50-0 85-120";
    // Two points at 50 °C are refused: each point needs a temperature of its own, as in the
    // editor.
    QTest::newRow("curve with a twin") << "curve"
                                       << "50:0 50:120";
    QTest::newRow("unknown temperature to follow") << "follows"
                                                   << "coldest";
}

void TestFanSettings::aBadValueGivesItsDefaultAndIsKept() {
    QFETCH(QString, key);
    QFETCH(QString, text);
    Kept kept;
    kept.settings.setValue("CPU/" + key, text);
    // In the other rows a good control stands beside the bad value, to show that just the bad one
    // falls back. In the control rows this writes the same bad text again.
    kept.settings.setValue("CPU/control", key == "control" ? text : "curve");
    QStringList rejections;

    const FanSetup cpu = FanSettings(kept.settings).load("CPU", rejections);

    FanSetup expected;
    expected.control = key == "control" ? FanSetup::Control::Manual : FanSetup::Control::Curve;
    QCOMPARE(cpu, expected);
    QCOMPARE(rejections.size(), 1);
    QVERIFY2(rejections.first().startsWith("Setting CPU/" + key + " rejected ("),
             qPrintable(rejections.first()));
    // The refused text is kept under a key of its own, such as CPU/boost/rejected holding "121",
    // so what the user wrote is not lost.
    QCOMPARE(kept.settings.value("CPU/" + key + "/rejected").toString(), text);
}

void TestFanSettings::aCeilingIsTakenOnlyUnderItsUnitsFailsafeLimit_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");

    // The range is 50 to 84 for the GPU and 50 to 94 for the CPU. Each end is tried from both
    // sides, except the CPU's lowest.
    QTest::newRow("GPU, lowest") << "GPU"
                                 << "50" << true;
    QTest::newRow("GPU, too low") << "GPU"
                                  << "49" << false;
    QTest::newRow("GPU, under its limit") << "GPU"
                                          << "84" << true;
    QTest::newRow("GPU, at its limit") << "GPU"
                                       << "85" << false;
    QTest::newRow("CPU, under its limit") << "CPU"
                                          << "94" << true;
    QTest::newRow("CPU, at its limit") << "CPU"
                                       << "95" << false;
    QTest::newRow("not a number") << "GPU"
                                  << "hot" << false;
    // The whole text has to be a number: the leading 70 of "70C" is not enough.
    QTest::newRow("with a unit") << "CPU"
                                 << "70C" << false;
}

void TestFanSettings::aCeilingIsTakenOnlyUnderItsUnitsFailsafeLimit() {
    QFETCH(QString, unit);
    QFETCH(QString, text);
    QFETCH(bool, taken);
    Kept kept;
    kept.settings.setValue(unit + "/control", "ceiling");
    kept.settings.setValue(unit + "/ceiling", text);
    QStringList rejections;

    const FanSetup setup = FanSettings(kept.settings).load(unit, rejections);

    // A refused ceiling does not change the control: the fan is still held to a ceiling, the
    // default one.
    QCOMPARE(setup.control, FanSetup::Control::Ceiling);
    QCOMPARE(setup.ceiling, taken ? text.toInt() : FanSetup::DEFAULT_CEILING);
    QCOMPARE(rejections.size(), taken ? 0 : 1);
    // Guarded because the list is empty when the ceiling was taken, and first() needs at least one
    // entry.
    if (!taken) {
        QVERIFY2(rejections.first().startsWith("Setting " + unit + "/ceiling rejected ("),
                 qPrintable(rejections.first()));
        QCOMPARE(kept.settings.value(unit + "/ceiling/rejected").toString(), text);
    }
}

QTEST_GUILESS_MAIN(TestFanSettings)
#include "tst_FanSettings.moc"
