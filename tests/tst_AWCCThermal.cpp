/*
 * Drives the thermal facade over a scripted WMI instance and checks both what it returns and which
 * WMI calls it makes. A fixture scripts the fans first, because the facade discovers them while it
 * is constructed, and then empties the call log, so that a test sees just the calls it caused. The
 * lookup tests pass in a client that fails at a chosen step instead, and compare the exception
 * type, its text and the line printed to standard output.
 */
#include "AWCCThermal.h"
#include "ScriptedWmiInstance.h"
#include "StdoutCapture.h"
#include "ThermalModeNames.h"
#include "WmiError.h"

#include <QTest>

#include <functional>

namespace {

using Call = ScriptedWmiInstance::Call;
using Mode = AWCCThermal::Mode;

const std::string INFO = "Thermal_Information";
const std::string CONTROL = "Thermal_Control";

using Fans = std::vector<std::pair<int, std::vector<int>>>;

// A facade over a scripted instance with the given fans and any further script; the calls of
// discovery are forgotten.
struct Fixture {
    explicit Fixture(const Fans& fans, const std::function<void(ScriptedWmiInstance&)>& script = {})
        : instance(new ScriptedWmiInstance) {
        for (const auto& [fanId, sensorIds] : fans)
            instance->addFan(fanId, sensorIds);
        if (script)
            script(*instance);
        // The raw pointer is handed over to the wrapper and through it to the facade, so
        // `instance` is valid for as long as `thermal` holds the facade and must not be deleted
        // here.
        thermal = std::make_unique<AWCCThermal>(
            std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(instance)));
        instance->clearCalls();
    }

    ScriptedWmiInstance* instance; // owned through the facade
    std::unique_ptr<AWCCThermal> thermal;
};

// A WMI service scripted to fail at one lookup step, or to hand out one instance.
class ScriptedWmiClient : public WmiClient {
public:
    enum class Outcome { NoClass, EnumerationFails, NoInstance, Found };

    explicit ScriptedWmiClient(Outcome outcome) : _outcome(outcome) {}

    std::unique_ptr<WmiClass> getClass(const std::string& wmiNamespace,
                                       const std::string& className) override {
        // Recorded ahead of the throw, so that the requested path can be checked even when the
        // class is missing.
        requested = wmiNamespace + ":" + className;
        if (_outcome == Outcome::NoClass)
            throw WmiError("GetObject(" + className + ") failed: 0x80041002 WBEM_E_NOT_FOUND");
        return std::make_unique<ScriptedClass>(_outcome);
    }

    std::string requested;

private:
    // Covers the lookup steps after the class was found. It carries its own copy of the outcome,
    // so it does not depend on the client staying alive.
    class ScriptedClass : public WmiClass {
    public:
        explicit ScriptedClass(Outcome outcome) : _outcome(outcome) {}
        std::unique_ptr<WmiInstance> firstInstance() override {
            if (_outcome == Outcome::EnumerationFails)
                throw WmiError("CreateInstanceEnum failed: 0x80041003 WBEM_E_ACCESS_DENIED");
            if (_outcome == Outcome::NoInstance)
                return nullptr;
            auto instance = std::make_unique<ScriptedWmiInstance>();
            instance->addFan(50, {1});
            instance->addFan(51, {6});
            return instance;
        }

    private:
        Outcome _outcome;
    };

    Outcome _outcome;
};

} // namespace

// Makes the enum usable in a test data column. The macro specialises a Qt template, so it has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(ScriptedWmiClient::Outcome)

class TestAWCCThermal : public QObject {
    Q_OBJECT

private slots:
    void derivesFanAndSensorIdsFromDiscovery();
    void readsAFansFirstSensor();
    void withOneFanTheGpuHasNothing();
    void withNoFanTheBulkOperationsAreEmpty();
    void setAllFanSpeedTriesEveryFan();
    void fanWithoutSensorsStillHasRpmAndBoost();
    void appliesModes();
    void lookupFailuresAreTypedAndLogged_data();
    void lookupFailuresAreTypedAndLogged();
    void lookupFindsTheFirstInstanceAndDiscoversItsFans();
    void withoutTheVendorInterfaceThePlatformClientReportsNoClass();
    void modeNamesRoundTrip();
};

// Sensor ids are joined in fan order and duplicates stay: {1, 2}, {3} and {2} become 1, 2, 3, 2.
// Temperatures line up with that list, so sensors 1 and 3, which have no scripted answer, leave
// gaps instead of shortening the result.
void TestAWCCThermal::derivesFanAndSensorIdsFromDiscovery() {
    Fixture fixture({{49, {1, 2}}, {50, {3}}, {52, {2}}});

    QCOMPARE(fixture.thermal->fanIds(), (std::vector<int>{49, 50, 52}));
    QCOMPARE(fixture.thermal->sensorIds(), (std::vector<int>{1, 2, 3, 2}));
    fixture.instance->setTemperature(2, 61);

    const std::vector<Reading> temps = fixture.thermal->getAllTemp();

    QCOMPARE(temps, (std::vector<Reading>{std::nullopt, 61, std::nullopt, 61}));
    // One query for each entry, so sensor 2, shared by fans 49 and 52, is read twice: 4 calls, not
    // 3.
    QCOMPARE(fixture.instance->callsSoFar().size(), 4u);
}

void TestAWCCThermal::readsAFansFirstSensor() {
    Fixture fixture({{49, {1, 2}}, {50, {3}}});
    fixture.instance->setTemperature(1, 55);
    fixture.instance->setTemperature(3, 71);
    fixture.instance->setRpm(50, 3100);

    QCOMPARE(fixture.thermal->getFanRelatedTemp(AWCCThermal::CPUFanIdx), 55);
    QCOMPARE(fixture.thermal->getFanRelatedTemp(AWCCThermal::GPUFanIdx), 71);
    QCOMPARE(fixture.thermal->getFanRPM(AWCCThermal::GPUFanIdx), 3100);
    // The id sits above the operation byte: 0x104 is sensor 1, the first of fan 49, 0x304 is
    // sensor 3, and 0x3205 is fan 50 (0x32). Sensor 2 is not asked.
    const std::vector<Call> expected{{INFO, 0x104}, {INFO, 0x304}, {INFO, 0x3205}};
    QVERIFY(fixture.instance->callsSoFar() == expected);
}

void TestAWCCThermal::withOneFanTheGpuHasNothing() {
    Fixture fixture({{50, {1}}});
    // Control is accepted for all requests, so the false for the GPU fan comes from the index
    // lying outside the fan list and not from a refusal. The index -1 is turned away likewise,
    // before any WMI call.
    fixture.instance->acceptAllControl();

    QCOMPARE(fixture.thermal->getFanRelatedTemp(AWCCThermal::GPUFanIdx), std::nullopt);
    QCOMPARE(fixture.thermal->getFanRPM(AWCCThermal::GPUFanIdx), std::nullopt);
    QCOMPARE(fixture.thermal->setFanSpeed(AWCCThermal::GPUFanIdx, 60), false);
    QCOMPARE(fixture.thermal->getFanRPM(-1), std::nullopt);
    QVERIFY(fixture.instance->callsSoFar().empty());
    QCOMPARE(fixture.thermal->setFanSpeed(AWCCThermal::CPUFanIdx, 60), true);
}

void TestAWCCThermal::withNoFanTheBulkOperationsAreEmpty() {
    Fixture fixture({});

    QVERIFY(fixture.thermal->getAllTemp().empty());
    QVERIFY(fixture.thermal->getAllFanRPM().empty());
    // With no fan to refuse, setting them all counts as success.
    QCOMPARE(fixture.thermal->setAllFanSpeed(60), true);
    QVERIFY(fixture.instance->callsSoFar().empty());
}

void TestAWCCThermal::setAllFanSpeedTriesEveryFan() {
    Fixture fixture({{50, {1}}, {51, {6}}});
    fixture.instance->acceptAllControl();
    // Fan 50 answers 1, a refusal. Fan 51 has to be tried all the same, and the overall result
    // still has to be false.
    fixture.instance->answer(CONTROL, ScriptedWmiInstance::pack(2, 50, 30), {std::int64_t{1}});

    QCOMPARE(fixture.thermal->setAllFanSpeed(30), false);

    const std::vector<Call> expected{{CONTROL, ScriptedWmiInstance::pack(2, 50, 30)},
                                     {CONTROL, ScriptedWmiInstance::pack(2, 51, 30)}};
    QVERIFY(fixture.instance->callsSoFar() == expected);
    QCOMPARE(fixture.thermal->getAllFanRPM(), (std::vector<Reading>{std::nullopt, std::nullopt}));
}

void TestAWCCThermal::fanWithoutSensorsStillHasRpmAndBoost() {
    // fan 51 claims a sensor, but the query for its id fails
    Fixture fixture({{50, {1}}}, [](ScriptedWmiInstance& wmi) {
        // The count query says one sensor, but nothing answers pack(2, 51, 0), the query for its
        // id. Discovery therefore keeps the fan with an empty sensor list, and its temperature is
        // missing without a further call.
        wmi.answer("GetFanSensors", ScriptedWmiInstance::pack(1, 51), {std::int64_t{1}});
        wmi.setRpm(51, 2400);
        wmi.acceptAllControl();
    });

    QCOMPARE(fixture.thermal->fanIds(), (std::vector<int>{50, 51}));
    QCOMPARE(fixture.thermal->getFanRelatedTemp(AWCCThermal::GPUFanIdx), std::nullopt);
    QVERIFY(fixture.instance->callsSoFar().empty());
    QCOMPARE(fixture.thermal->getFanRPM(AWCCThermal::GPUFanIdx), 2400);
    QCOMPARE(fixture.thermal->setFanSpeed(AWCCThermal::GPUFanIdx, 90), true);
}

void TestAWCCThermal::appliesModes() {
    Fixture fixture({{50, {1}}}, [](ScriptedWmiInstance& wmi) {
        // Only 0xAB, the value of G_Mode, gets an answer of 0. Balanced (0x97) goes out too but
        // has no scripted answer, which counts as failure.
        wmi.answer(CONTROL, ScriptedWmiInstance::pack(1, 0xAB), {std::int64_t{0}});
    });

    QCOMPARE(fixture.thermal->setMode(Mode::G_Mode), true);
    QCOMPARE(fixture.thermal->setMode(Mode::Balanced), false);
    const std::vector<Call> expected{{CONTROL, 0xAB01}, {CONTROL, 0x9701}};
    QVERIFY(fixture.instance->callsSoFar() == expected);
}

// `error` is the text of the exception, `logged` the cause printed to standard output. The last
// two rows share their exception text, so only the printed line tells them apart.
void TestAWCCThermal::lookupFailuresAreTypedAndLogged_data() {
    QTest::addColumn<ScriptedWmiClient::Outcome>("outcome");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logged");

    QTest::newRow("class missing")
        << ScriptedWmiClient::Outcome::NoClass << "AWCC WMI class not found in the system"
        << "GetObject(AWCCWmiMethodFunction) failed: 0x80041002 WBEM_E_NOT_FOUND\n";
    QTest::newRow("enumeration fails")
        << ScriptedWmiClient::Outcome::EnumerationFails << "Couldn't instantiate AWCC WMI class"
        << "CreateInstanceEnum failed: 0x80041003 WBEM_E_ACCESS_DENIED\n";
    QTest::newRow("no instance") << ScriptedWmiClient::Outcome::NoInstance
                                 << "Couldn't instantiate AWCC WMI class"
                                 << "No instance of AWCCWmiMethodFunction exists\n";
}

void TestAWCCThermal::lookupFailuresAreTypedAndLogged() {
    QFETCH(ScriptedWmiClient::Outcome, outcome);
    QFETCH(QString, error);
    QFETCH(QString, logged);
    ScriptedWmiClient client(outcome);
    StdoutCapture capture;

    try {
        AWCCThermal thermal(client);
        QFAIL("the lookup succeeded");
    } catch (const NoAWCCWMIClass& failure) {
        QCOMPARE(outcome, ScriptedWmiClient::Outcome::NoClass);
        QCOMPARE(QString(failure.what()), error);
    } catch (const CannotInstAWCCWMI& failure) {
        QVERIFY(outcome != ScriptedWmiClient::Outcome::NoClass);
        QCOMPARE(QString(failure.what()), error);
    }
    QCOMPARE(QString::fromStdString(capture.text()), logged);
    QCOMPARE(client.requested, std::string("root\\WMI:AWCCWmiMethodFunction"));
}

void TestAWCCThermal::lookupFindsTheFirstInstanceAndDiscoversItsFans() {
    ScriptedWmiClient client(ScriptedWmiClient::Outcome::Found);
    StdoutCapture capture;

    AWCCThermal thermal(client);

    QCOMPARE(thermal.fanIds(), (std::vector<int>{50, 51}));
    QCOMPARE(thermal.sensorIds(), (std::vector<int>{1, 6}));
    QCOMPARE(capture.text(), std::string());
}

// Counts on a machine without the vendor interface: where it exists, construction succeeds and
// QFAIL ends the test.
void TestAWCCThermal::withoutTheVendorInterfaceThePlatformClientReportsNoClass() {
#ifdef _WIN32
    const std::string missing = "AWCCWmiMethodFunction";
#else
    const std::string missing = "alienware_wmi";
#endif
    StdoutCapture capture;
    std::string cause;

    try {
        AWCCThermal thermal;
        QFAIL("the vendor interface was found");
    } catch (const NoAWCCWMIClass& failure) {
        cause = failure.cause();
    }

    QVERIFY2(cause.find(missing) != std::string::npos, cause.c_str());
    QCOMPARE(capture.text(), cause + "\n");
}

void TestAWCCThermal::modeNamesRoundTrip() {
    for (const Mode mode : {Mode::Balanced, Mode::G_Mode, Mode::Custom})
        QCOMPARE(thermalModeFromName(thermalModeName(mode)), mode);
    QCOMPARE(thermalModeName(Mode::G_Mode), "G_Mode");
    // Names match exactly, so a space in place of the underscore finds no mode. A value that is no
    // mode gives an empty name.
    QCOMPARE(thermalModeFromName("G mode"), std::nullopt);
    QCOMPARE(thermalModeName(static_cast<Mode>(7)), "");
}

QTEST_APPLESS_MAIN(TestAWCCThermal)
#include "tst_AWCCThermal.moc"
