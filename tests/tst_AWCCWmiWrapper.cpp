/*
 * Pins down how the wrapper turns typed calls into WMI method calls and their output back into
 * values. Requests are compared as exact method and argument pairs, ids outside the range must
 * cause no call, and answers are scripted to show which outputs count as a reading, as success or
 * as nothing. Data-driven tests name the operation as text and go through one dispatcher, so a
 * single body serves several operations. The discovery tests script count and sensor queries and
 * check both the resulting table and the order in which the queries went out.
 */
#include "AWCCWmiWrapper.h"
#include "ScriptedWmiInstance.h"
#include "WmiError.h"

#include <QTest>

#include <stdexcept>

namespace {

using Mode = AWCCWmiWrapper::ThermalMode;
using Call = ScriptedWmiInstance::Call;

// One method serves several operations, told apart by the low byte of the argument. The byte above
// it holds a sensor id, fan id or mode, and the third a sensor index or boost: 0x3C3102 is
// operation 2 on fan 0x31 (49) with 0x3C (60).
const std::string INFO = "Thermal_Information";
const std::string SENSORS = "GetFanSensors";
const std::string CONTROL = "Thermal_Control";

// Runs one wrapper operation by name; settings come back as 1 (true) or 0 (false).
Reading runOperation(AWCCWmiWrapper& wrapper, const QString& operation, int a, int b) {
    // `b` matters just to GetFanRelatdSensorsById and SetAddonSpeedPercent; for the others it is
    // ignored.
    if (operation == "GetSensorTemperature")
        return wrapper.GetSensorTemperature(a);
    if (operation == "GetFanRPM")
        return wrapper.GetFanRPM(a);
    if (operation == "GetFanRPMPercent")
        return wrapper.GetFanRPMPercent(a);
    if (operation == "GetFanBoost")
        return wrapper.GetFanBoost(a);
    if (operation == "GetFanRelatedSensorsCountById")
        return wrapper.GetFanRelatedSensorsCountById(a);
    if (operation == "GetFanRelatdSensorsById")
        return wrapper.GetFanRelatdSensorsById(a, b);
    if (operation == "ApplyThermalMode")
        return wrapper.ApplyThermalMode(static_cast<Mode>(a));
    if (operation == "SetAddonSpeedPercent")
        return wrapper.SetAddonSpeedPercent(a, b);
    // Aborts the run, so a mistyped name in a data row cannot pass for a missing reading.
    qFatal("unknown operation %s", qPrintable(operation));
}

struct Fixture {
    Fixture()
        : instance(new ScriptedWmiInstance), wrapper(std::unique_ptr<WmiInstance>(instance)) {}
    // Has to be declared before `wrapper`: members are initialised in declaration order, and the
    // wrapper is built from this pointer.
    ScriptedWmiInstance* instance; // owned by the wrapper
    AWCCWmiWrapper wrapper;
};

} // namespace

class TestAWCCWmiWrapper : public QObject {
    Q_OBJECT

private slots:
    void packsEachRequest_data();
    void packsEachRequest();
    void outOfRangeIdsCallNothing_data();
    void outOfRangeIdsCallNothing();
    void decodesTheFirstOutputValue_data();
    void decodesTheFirstOutputValue();
    void temperatureAtOrBelowFreezingIsMissing_data();
    void temperatureAtOrBelowFreezingIsMissing();
    void controlSucceedsOnlyOnZero_data();
    void controlSucceedsOnlyOnZero();
    void missingMethodGivesNoValueWithoutInvoking();
    void rejectsAValueThatIsNoMode();
    void failureInsideWmiReachesTheCaller();
    void discoveryProbesEveryFanIdOnce();
    void discoveryKeepsFansWithSensorsAndDropsFailedSensorQueries();
    void discoveryWithoutFanSensorsMethodIsEmpty();
    void discoveryAsksEachAddressableSensorIndexOnce();
    void aFlaggedSensorIdReadsTheSensorOfItsLowByte_data();
    void aFlaggedSensorIdReadsTheSensorOfItsLowByte();
};

void TestAWCCWmiWrapper::packsEachRequest_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("method");
    QTest::addColumn<uint>("arg");

    QTest::newRow("temperature of sensor 1")
        << "GetSensorTemperature" << 1 << 0 << "Thermal_Information" << 0x104u;
    // 48 is the highest sensor id accepted, and 49 and 99 below are the lowest and highest fan
    // ids.
    QTest::newRow("temperature of sensor 48")
        << "GetSensorTemperature" << 48 << 0 << "Thermal_Information" << 0x3004u;
    QTest::newRow("rpm of fan 49") << "GetFanRPM" << 49 << 0 << "Thermal_Information" << 0x3105u;
    QTest::newRow("rpm of fan 99") << "GetFanRPM" << 99 << 0 << "Thermal_Information" << 0x6305u;
    QTest::newRow("rpm percent of fan 49")
        << "GetFanRPMPercent" << 49 << 0 << "Thermal_Information" << 0x3106u;
    QTest::newRow("boost held by fan 51")
        << "GetFanBoost" << 51 << 0 << "Thermal_Information" << 0x330Cu;
    QTest::newRow("sensor count of fan 49")
        << "GetFanRelatedSensorsCountById" << 49 << 0 << "GetFanSensors" << 0x3101u;
    QTest::newRow("sensor 1 of fan 49")
        << "GetFanRelatdSensorsById" << 49 << 1 << "GetFanSensors" << 0x13102u;
    // The index has a single byte, so 257 is cut to 257 - 256 = 1 and gives the same argument as
    // the row above.
    QTest::newRow("sensor index wraps to a byte")
        << "GetFanRelatdSensorsById" << 49 << 257 << "GetFanSensors" << 0x13102u;
    QTest::newRow("Balanced") << "ApplyThermalMode" << 151 << 0 << "Thermal_Control" << 0x9701u;
    QTest::newRow("G mode") << "ApplyThermalMode" << 171 << 0 << "Thermal_Control" << 0xAB01u;
    QTest::newRow("Custom") << "ApplyThermalMode" << 0 << 0 << "Thermal_Control" << 0x1u;
    QTest::newRow("boost 60 on fan 49")
        << "SetAddonSpeedPercent" << 49 << 60 << "Thermal_Control" << 0x3C3102u;
    QTest::newRow("boost 255 is kept")
        << "SetAddonSpeedPercent" << 50 << 255 << "Thermal_Control" << 0xFF3202u;
    // A boost is capped, not cut like the index: keeping the low byte of 300 would ask for 44.
    QTest::newRow("boost 300 is capped")
        << "SetAddonSpeedPercent" << 50 << 300 << "Thermal_Control" << 0xFF3202u;
}

void TestAWCCWmiWrapper::packsEachRequest() {
    QFETCH(QString, operation);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, method);
    QFETCH(uint, arg);
    Fixture fixture;

    // The result is dropped because no answer is scripted; the request is logged regardless.
    runOperation(fixture.wrapper, operation, a, b);

    const std::vector<Call> expected{{method.toStdString(), arg}};
    QVERIFY(fixture.instance->callsSoFar() == expected);
}

// Rows sit outside the accepted ranges, 1 to 48 for sensors and 49 to 99 for fans.
void TestAWCCWmiWrapper::outOfRangeIdsCallNothing_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");

    QTest::newRow("sensor 0") << "GetSensorTemperature" << 0 << 0;
    QTest::newRow("sensor 49") << "GetSensorTemperature" << 49 << 0;
    QTest::newRow("rpm of fan 48") << "GetFanRPM" << 48 << 0;
    QTest::newRow("rpm of fan 100") << "GetFanRPM" << 100 << 0;
    QTest::newRow("rpm percent of fan 100") << "GetFanRPMPercent" << 100 << 0;
    QTest::newRow("boost held by fan 48") << "GetFanBoost" << 48 << 0;
    QTest::newRow("sensor count of fan 48") << "GetFanRelatedSensorsCountById" << 48 << 0;
    QTest::newRow("sensor id of fan 100") << "GetFanRelatdSensorsById" << 100 << 0;
    QTest::newRow("boost on fan 48") << "SetAddonSpeedPercent" << 48 << 10;
    // The low byte of -207 is 49 (-207 + 256), a valid fan id, so the range has to be checked
    // before the id is packed.
    QTest::newRow("boost on a negative fan id") << "SetAddonSpeedPercent" << -207 << 10;
}

void TestAWCCWmiWrapper::outOfRangeIdsCallNothing() {
    QFETCH(QString, operation);
    QFETCH(int, a);
    QFETCH(int, b);
    Fixture fixture;
    // All three methods would answer here, so an empty result can only come from the range check
    // and not from a lack of script.
    fixture.instance->answerByDefault(INFO, {std::int64_t{40}});
    fixture.instance->answerByDefault(SENSORS, {std::int64_t{1}});
    fixture.instance->acceptAllControl();

    const Reading result = runOperation(fixture.wrapper, operation, a, b);

    const Reading expected = operation == "SetAddonSpeedPercent" ? Reading(0) : std::nullopt;
    QCOMPARE(result, expected);
    QVERIFY(fixture.instance->callsSoFar().empty());
}

// A reading is missing when the first output is -1 or -2, or either of them as an unsigned 32-bit
// number, and when it is no integer. Where `present` is false, `value` is a filler that goes
// unchecked.
void TestAWCCWmiWrapper::decodesTheFirstOutputValue_data() {
    QTest::addColumn<QList<QVariant>>("outputs");
    QTest::addColumn<bool>("present");
    QTest::addColumn<qlonglong>("value");

    QTest::newRow("a speed") << QList<QVariant>{qlonglong(2400)} << true << 2400ll;
    QTest::newRow("a stopped fan") << QList<QVariant>{qlonglong(0)} << true << 0ll;
    QTest::newRow("only the first value counts")
        << QList<QVariant>{qlonglong(3), qlonglong(9)} << true << 3ll;
    QTest::newRow("just below the unsigned failures")
        << QList<QVariant>{qlonglong(4294967293)} << true << 4294967293ll;
    QTest::newRow("signed failure") << QList<QVariant>{qlonglong(-1)} << false << 0ll;
    QTest::newRow("unsigned failure") << QList<QVariant>{qlonglong(4294967295)} << false << 0ll;
    QTest::newRow("signed second failure code") << QList<QVariant>{qlonglong(-2)} << false << 0ll;
    QTest::newRow("unsigned second failure code")
        << QList<QVariant>{qlonglong(4294967294)} << false << 0ll;
    QTest::newRow("text") << QList<QVariant>{QString("47")} << false << 0ll;
    QTest::newRow("empty value") << QList<QVariant>{QVariant()} << false << 0ll;
    // An empty first output is not skipped in favour of the next one.
    QTest::newRow("empty first, integer second")
        << QList<QVariant>{QVariant(), qlonglong(5)} << false << 0ll;
    QTest::newRow("no output at all") << QList<QVariant>{} << false << 0ll;
}

void TestAWCCWmiWrapper::decodesTheFirstOutputValue() {
    QFETCH(QList<QVariant>, outputs);
    QFETCH(bool, present);
    QFETCH(qlonglong, value);
    std::vector<WmiValue> values;
    for (const QVariant& output : outputs) {
        // Checked first because toLongLong() turns an empty variant into 0, which would pass as a
        // stopped fan.
        if (!output.isValid())
            values.emplace_back(std::monostate{});
        else if (output.typeId() == QMetaType::QString)
            values.emplace_back(output.toString().toStdString());
        else
            values.emplace_back(std::int64_t(output.toLongLong()));
    }
    Fixture fixture;
    fixture.instance->answer(INFO, 0x3205, values);

    const Reading reading = fixture.wrapper.GetFanRPM(50);

    QCOMPARE(reading.has_value(), present);
    if (present)
        QCOMPARE(*reading, value);
}

// Unlike a fan speed, a temperature of zero counts as missing, and so does a negative one that is
// no failure code, as -40 shows. 1 is the lowest temperature let through.
void TestAWCCWmiWrapper::temperatureAtOrBelowFreezingIsMissing_data() {
    QTest::addColumn<qlonglong>("answer");
    QTest::addColumn<Reading>("expected");

    QTest::newRow("1 C") << 1ll << Reading(1);
    QTest::newRow("47 C") << 47ll << Reading(47);
    QTest::newRow("0 C") << 0ll << Reading();
    QTest::newRow("-40 C") << -40ll << Reading();
    QTest::newRow("second failure code") << -2ll << Reading();
}

void TestAWCCWmiWrapper::temperatureAtOrBelowFreezingIsMissing() {
    QFETCH(qlonglong, answer);
    QFETCH(Reading, expected);
    Fixture fixture;
    fixture.instance->answer(INFO, 0x104, {std::int64_t{answer}});

    QCOMPARE(fixture.wrapper.GetSensorTemperature(1), expected);
}

void TestAWCCWmiWrapper::controlSucceedsOnlyOnZero_data() {
    QTest::addColumn<QList<QVariant>>("outputs");
    QTest::addColumn<bool>("success");

    QTest::newRow("0") << QList<QVariant>{qlonglong(0)} << true;
    QTest::newRow("1") << QList<QVariant>{qlonglong(1)} << false;
    QTest::newRow("-1") << QList<QVariant>{qlonglong(-1)} << false;
    QTest::newRow("4294967295") << QList<QVariant>{qlonglong(4294967295)} << false;
    QTest::newRow("-2") << QList<QVariant>{qlonglong(-2)} << false;
    QTest::newRow("empty value") << QList<QVariant>{QVariant()} << false;
    QTest::newRow("no output") << QList<QVariant>{} << false;
}

void TestAWCCWmiWrapper::controlSucceedsOnlyOnZero() {
    QFETCH(QList<QVariant>, outputs);
    QFETCH(bool, success);
    std::vector<WmiValue> values;
    for (const QVariant& output : outputs) {
        if (output.isValid())
            values.emplace_back(std::int64_t(output.toLongLong()));
        else
            values.emplace_back(std::monostate{});
    }
    Fixture fixture;
    // A default answer is needed since the two settings send different arguments: 0xAB01 for the
    // mode and 0x3C3302 for 60 on fan 51.
    fixture.instance->answerByDefault(CONTROL, values);

    QCOMPARE(fixture.wrapper.ApplyThermalMode(Mode::G_Mode), success);
    QCOMPARE(fixture.wrapper.SetAddonSpeedPercent(51, 60), success);
}

void TestAWCCWmiWrapper::missingMethodGivesNoValueWithoutInvoking() {
    Fixture fixture;
    // The wrapper has to notice the missing method before invoking it: results are empty or false,
    // no exception is thrown and the call log stays empty, even though sensor 1 has a scripted
    // temperature.
    fixture.instance->removeMethod(INFO);
    fixture.instance->removeMethod(CONTROL);
    fixture.instance->setTemperature(1, 50);

    QCOMPARE(fixture.wrapper.GetSensorTemperature(1), std::nullopt);
    QCOMPARE(fixture.wrapper.GetFanRPM(50), std::nullopt);
    QCOMPARE(fixture.wrapper.ApplyThermalMode(Mode::Balanced), false);
    QCOMPARE(fixture.wrapper.SetAddonSpeedPercent(50, 10), false);
    QVERIFY(fixture.instance->callsSoFar().empty());
}

void TestAWCCWmiWrapper::rejectsAValueThatIsNoMode() {
    Fixture fixture;
    fixture.instance->acceptAllControl();

    try {
        // The cast lets 152, one above Balanced, into the enum type unchecked. It must be rejected
        // by an exception and not by a false, which would look like a refusal by WMI.
        fixture.wrapper.ApplyThermalMode(static_cast<Mode>(152));
        QFAIL("a value that is no mode was accepted");
    } catch (const std::invalid_argument& error) {
        QCOMPARE(error.what(), "Invalid argument: mode is not instance of ThermalMode");
    }
    QVERIFY(fixture.instance->callsSoFar().empty());
}

void TestAWCCWmiWrapper::failureInsideWmiReachesTheCaller() {
    Fixture fixture;
    // 0x3305 is the speed request for fan 51 (0x33). An exception from WMI passes through the
    // wrapper, unlike a failure code in the output, which becomes a missing reading.
    fixture.instance->failWith(INFO, 0x3305, "ExecMethod failed: 0x80041003");

    QVERIFY_THROWS_EXCEPTION(WmiError, fixture.wrapper.GetFanRPM(51));
}

// The probe runs through all 51 ids from 49 to 99 in ascending order and does not stop at the
// first one without an answer or after finding a fan.
void TestAWCCWmiWrapper::discoveryProbesEveryFanIdOnce() {
    Fixture fixture;
    fixture.instance->addFan(50, {1});

    const std::vector<std::pair<int, int>> counts =
        fixture.wrapper.GetFanIdsAndRelatedSensorsCount();

    // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
    QVERIFY((counts == std::vector<std::pair<int, int>>{{50, 1}}));
    std::vector<Call> expected;
    for (int fanId = 49; fanId <= 99; ++fanId)
        expected.push_back({SENSORS, ScriptedWmiInstance::pack(1, fanId)});
    QVERIFY(fixture.instance->callsSoFar() == expected);
}

// Whether a fan is kept depends on its count alone. Fan 52 reports 3 sensors, loses index 1 and
// keeps {4, 7}; fan 60 reports 2, loses both and stays with an empty list; fan 49 reports 0 and is
// dropped.
void TestAWCCWmiWrapper::discoveryKeepsFansWithSensorsAndDropsFailedSensorQueries() {
    Fixture fixture;
    fixture.instance->addFan(49, {});        // count 0: absent
    fixture.instance->addFan(52, {4, 5, 7}); // index 1 fails below
    fixture.instance->answer(SENSORS, ScriptedWmiInstance::pack(2, 52, 1), {std::int64_t(-1)});
    fixture.instance->answer(SENSORS, ScriptedWmiInstance::pack(1, 60), {std::int64_t{2}});
    fixture.instance->addFan(61, {3});
    // fan 60's two sensor queries fail, and so does every other fan's count query

    const AWCCWmiWrapper::FanTable table = fixture.wrapper.GetFanIdsAndRelatedSensorsIds();

    const AWCCWmiWrapper::FanTable expected{{52, {4, 7}}, {60, {}}, {61, {3}}};
    QVERIFY(table == expected);
    const std::vector<Call> calls = fixture.instance->callsSoFar();
    // All 51 count queries come before the first sensor query, so skipping them leaves the sensor
    // queries.
    const std::vector<Call> sensorQueries(calls.begin() + 51, calls.end());
    const std::vector<Call> expectedQueries{{SENSORS, ScriptedWmiInstance::pack(2, 52, 0)},
                                            {SENSORS, ScriptedWmiInstance::pack(2, 52, 1)},
                                            {SENSORS, ScriptedWmiInstance::pack(2, 52, 2)},
                                            {SENSORS, ScriptedWmiInstance::pack(2, 60, 0)},
                                            {SENSORS, ScriptedWmiInstance::pack(2, 60, 1)},
                                            {SENSORS, ScriptedWmiInstance::pack(2, 61, 0)}};
    QVERIFY(sensorQueries == expectedQueries);
}

void TestAWCCWmiWrapper::discoveryWithoutFanSensorsMethodIsEmpty() {
    Fixture fixture;
    fixture.instance->addFan(50, {1});
    fixture.instance->removeMethod(SENSORS);

    QVERIFY(fixture.wrapper.GetFanIdsAndRelatedSensorsIds().empty());
    QVERIFY(fixture.instance->callsSoFar().empty());
}

void TestAWCCWmiWrapper::discoveryAsksEachAddressableSensorIndexOnce() {
    Fixture fixture;
    // The index is one byte wide, so a count of 0x7FFFFFFF has to stop at 256 queries, indexes 0
    // to 255. Together with the 51 count queries that makes 307 calls. None of the sensor queries
    // is answered, yet the fan stays in the table.
    fixture.instance->answer(SENSORS, ScriptedWmiInstance::pack(1, 50), {std::int64_t{0x7FFFFFFF}});

    const AWCCWmiWrapper::FanTable table = fixture.wrapper.GetFanIdsAndRelatedSensorsIds();

    QCOMPARE(table.size(), 1u);
    QCOMPARE(fixture.instance->callsSoFar().size(), 51u + 256u);
    QCOMPARE(fixture.instance->callsSoFar().back().arg, ScriptedWmiInstance::pack(2, 50, 255));
}

// Only the low byte of an answered id is kept: 0x106 and 0x7FFF0006 both give 6. 0x100 leaves 0,
// which lies below the first valid sensor id, so the temperature is missing.
void TestAWCCWmiWrapper::aFlaggedSensorIdReadsTheSensorOfItsLowByte_data() {
    QTest::addColumn<qlonglong>("answered");
    QTest::addColumn<int>("sensorId");
    QTest::addColumn<Reading>("temperature");

    QTest::newRow("sensor 6") << 0x6ll << 6 << Reading(52);
    QTest::newRow("sensor 6 flagged with 0x100") << 0x106ll << 6 << Reading(52);
    QTest::newRow("sensor 1 flagged with 0x100") << 0x101ll << 1 << Reading(45);
    QTest::newRow("sensor 6 under high flags") << 0x7FFF0006ll << 6 << Reading(52);
    // A flag and no id: no sensor, so no temperature, which trips the fail-safe.
    QTest::newRow("a flag alone") << 0x100ll << 0 << Reading();
}

void TestAWCCWmiWrapper::aFlaggedSensorIdReadsTheSensorOfItsLowByte() {
    QFETCH(qlonglong, answered);
    QFETCH(int, sensorId);
    QFETCH(Reading, temperature);
    Fixture fixture;
    fixture.instance->answer(SENSORS, ScriptedWmiInstance::pack(1, 51), {std::int64_t{1}});
    fixture.instance->answer(SENSORS, ScriptedWmiInstance::pack(2, 51, 0),
                             {std::int64_t{answered}});
    fixture.instance->setTemperature(1, 45);
    fixture.instance->setTemperature(6, 52);

    const AWCCWmiWrapper::FanTable table = fixture.wrapper.GetFanIdsAndRelatedSensorsIds();

    QVERIFY((table == AWCCWmiWrapper::FanTable{{51, {sensorId}}}));
    // The check above ends the test on a mismatch, so both front() calls find an element.
    QCOMPARE(fixture.wrapper.GetSensorTemperature(table.front().second.front()), temperature);
}

QTEST_APPLESS_MAIN(TestAWCCWmiWrapper)
#include "tst_AWCCWmiWrapper.moc"
