/*
 * Checks how the thermal facade reads and drives the alienware-wmi driver's files, each case over
 * a fake sysfs tree in a temporary folder. A test shapes or damages the tree, calls the facade,
 * then compares its answers with the tree or reads back what was written. The facade is built at
 * its first use, so what is changed before that is met while it looks for the driver, and what is
 * changed later is met as on a running program. Cases about rights run as another user, and the
 * last ones start quorvent-probe as a process of its own, pointed at the tree through its
 * environment.
 */
#include "AWCCThermal.h"
#include "AsAnotherUser.h"
#include "DriverAccess.h"
#include "FakeSysfs.h"
#include "FileDescriptor.h"
#include "StdoutCapture.h"
#include "SysfsWmiClient.h"
#include "WmiError.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <list>
#include <optional>

using Mode = AWCCThermal::Mode;
using Layout = FakeSysfs::Layout;
// QTest keeps the values of its columns in QVariant, which must know these types. The macro
// specialises a Qt template, so it stands at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(AWCCWmiWrapper::FanTable)

namespace {

// A fake tree of the driver's files in a folder of its own, and the facade over it.
struct Laptop {
    // Only the tree and the client are made here. The facade waits for thermal(), so that a test
    // can first change files, start a capture or switch user.
    explicit Laptop(Layout layout = {})
        : sysfs(folder.path().toStdString(), layout), client(sysfs.root()) {}

    // Builds the facade at the first call and returns the same one afterwards. When the driver's
    // files are missing, the exception comes out of this call and the optional stays empty.
    AWCCThermal& thermal() {
        if (!_thermal)
            _thermal.emplace(client);
        return *_thermal;
    }

    // The order of these members matters: the folder must exist before the tree is written in it,
    // and the tree before the client is given its root. Destruction runs backwards, so the folder
    // is deleted last.
    QTemporaryDir folder;
    FakeSysfs sysfs;
    SysfsWmiClient client;

private:
    // Declared after the client it is built over, and so destroyed before it.
    std::optional<AWCCThermal> _thermal;
};

// Puts a folder where the file was: opening it for reading or writing fails.
void makeUnusable(const std::filesystem::path& file) {
    // The file has to go first, as a folder cannot be created over it. A folder also stops a test
    // that runs as root, whom permission bits would not.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
}

// Puts something else where the file was, as another program could: `kind` is "fifo", whose
// opening would wait for a writer (or a reader) for ever, or "symlink", to a file with a believable
// value.
void replaceBy(const std::filesystem::path& file, const QString& kind) {
    // Neither a FIFO nor a symlink can be created while the name is taken.
    std::filesystem::remove(file);
    if (kind == "fifo") {
        QVERIFY(::mkfifo(file.c_str(), 0644) == 0);
        return;
    }
    // The target lies beside the link and can be read and written. A client that followed the link
    // would succeed, with 52 °C for a temperature, which is what the tree's GPU file gives anyway:
    // only a missing reading or a refused write shows that the link was not followed.
    const std::filesystem::path planted = file.string() + ".planted";
    FakeSysfs::write(planted, "52000\n");
    std::filesystem::create_symlink(planted, file);
}

// Puts a FIFO where the file was whose writer has put a believable value in it, as another program
// could: read as if it were the file, it would give 52. The writer stays in `writers`.
void replaceByHeldFifo(const std::filesystem::path& file, std::list<FileDescriptor>& writers) {
    // A plain FIFO would only show that the client does not wait. This one has data ready, so it
    // also shows that the client does not take a value from something that is no regular file.
    replaceBy(file, "fifo");
    // Opened for reading too, so that the open does not wait for a reader.
    const FileDescriptor& writer = writers.emplace_back(::open(file.c_str(), O_RDWR | O_NONBLOCK));
    QVERIFY(writer.get() >= 0);
    // Six bytes are the five digits and the newline. A pipe loses what it holds when its last
    // descriptor closes, so the writer has to outlive this function, in the caller's list.
    QCOMPARE(::write(writer.get(), "52000\n", 6), ssize_t{6});
}

// One run of quorvent-probe over the fake tree under `root`.
struct ProbeRun {
    // Runs the probe to its end and keeps its exit code and standard output for the test to
    // compare.
    explicit ProbeRun(const QString& root) {
        QProcess probe;
        // Setting a process's environment replaces all of it, so the test's own is copied and the
        // root added to it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUORVENT_SYSFS_ROOT", root);
        probe.setProcessEnvironment(environment);
        probe.start(QUORVENT_PROBE_SYSFS);
        // An exit code means something only after a normal exit. A probe that did not start,
        // crashed or ran out of time gives -1, which is none of the codes the tests expect (0, 2
        // and 5).
        status = probe.waitForFinished() && probe.exitStatus() == QProcess::NormalExit
                     ? probe.exitCode()
                     : -1;
        output = probe.readAllStandardOutput();
    }

    int status;
    QString output;
};

} // namespace

// Each slot runs as a test; one with a twin ending in _data runs once for every row that the twin
// adds.
class TestSysfsWmiClient : public QObject {
    Q_OBJECT

private slots:
    void findsBothFansOnEveryKernel_data();
    void findsBothFansOnEveryKernel();
    void modesWriteTheirProfile_data();
    void modesWriteTheirProfile();
    void customIsRefusedWhereTheDriverDoesNotOfferIt();
    void boostsGoToTheirOwnFanCapped();
    void missingDriverFilesAreNamed_data();
    void missingDriverFilesAreNamed();
    void untrustworthyReadingsAreMissing_data();
    void untrustworthyReadingsAreMissing();
    void failedWritesAreRefusals_data();
    void failedWritesAreRefusals();
    void writeWithoutRightsSaysWhatToDo();
    void controlDeniedNamesASettingTheUserMayNotWrite_data();
    void controlDeniedNamesASettingTheUserMayNotWrite();
    void adviceFitsTheUsersGroups_data();
    void adviceFitsTheUsersGroups();
    void probeReportsFilesFansAndReadings();
    void probeWithoutFansSaysSoAndExitsFive();
    void probeWithoutDriverExitsTwo();
};

// The `Follows` numbers are bit masks of temperature channels: 1 is temp1 (the CPU's), 2 is temp2
// (the GPU's), 3 is both and 4 is a third channel. The expected table gives the sensors by their
// IDs instead, 1 for the CPU and 6 for the GPU, with the fan's own unit first: a mask of 3 gives
// {1, 6} for fan 0x32 but {6, 1} for fan 0x33.
void TestSysfsWmiClient::findsBothFansOnEveryKernel_data() {
    using Labels = FakeSysfs::FanLabels;
    using Table = AWCCWmiWrapper::FanTable;
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<Table>("fans");
    // Fan 0x32 is the CPU's and 0x33 the GPU's, each paired with the sensor of the unit it cools.
    const Table ownUnits = {{0x32, {1}}, {0x33, {6}}};
    QTest::newRow("Linux 6.17") << Layout{} << ownUnits;
    QTest::newRow("Linux 6.17, each fan following its unit")
        << Layout{.cpuFanFollows = 1, .gpuFanFollows = 2} << ownUnits;
    QTest::newRow("Linux 6.16, one sensor a fan")
        << Layout{.fanLabels = Labels::OneSensor, .cpuFanFollows = 1, .gpuFanFollows = 2}
        << ownUnits;
    // The labels tell the fans apart here, so the order of the files must not change the table.
    QTest::newRow("GPU fan listed first") << Layout{.gpuFanFirst = true} << ownUnits;
    // Unnamed fans come in the firmware's order, the CPU's first; each follows both sensors.
    QTest::newRow("Linux 6.15, two sensors a fan")
        << Layout{.fanLabels = Labels::Shared, .cpuFanFollows = 3, .gpuFanFollows = 3}
        << Table{{0x32, {1, 6}}, {0x33, {6, 1}}};
    // A fan that follows no sensor is paired with its own unit, which it cools.
    QTest::newRow("Linux 6.15, no sensor a fan")
        << Layout{.fanLabels = Labels::Independent, .cpuFanFollows = 0, .gpuFanFollows = 0}
        << ownUnits;
    // With no mask to go by, each fan falls back on its own unit, as it does with a mask of 0.
    QTest::newRow("labels of another kernel, no word on sensors")
        << Layout{.fanLabels = Labels::Shared} << ownUnits;
    // Whatever a fan is paired with, each unit's reading is the temperature labelled with it.
    QTest::newRow("both fans paired with the GPU alone")
        << Layout{.cpuFanFollows = 2, .gpuFanFollows = 2} << Table{{0x32, {6}}, {0x33, {6}}};
    QTest::newRow("each fan paired with the other unit")
        << Layout{.cpuFanFollows = 2, .gpuFanFollows = 1} << Table{{0x32, {6}}, {0x33, {1}}};
    // A channel that is neither unit's: the fan still cools its own, and is not lost.
    QTest::newRow("the CPU fan paired with another channel alone")
        << Layout{.cpuFanFollows = 4, .gpuFanFollows = 2} << ownUnits;
}

// The table differs from row to row, while the readings below must be the same in all of them.
void TestSysfsWmiClient::findsBothFansOnEveryKernel() {
    QFETCH(Layout, layout);
    QFETCH(AWCCWmiWrapper::FanTable, fans);
    Laptop laptop(layout);
    AWCCThermal& thermal = laptop.thermal();

    QCOMPARE(thermal.fanTable(), fans);
    // The temperature goes by the unit and not by the fan's pairing. In the row where both fans
    // are paired with sensor 6 alone, the CPU still reads 45 and not the GPU's 52.
    QCOMPARE(thermal.getFanRelatedTemp(AWCCThermal::CPUFanIdx), 45);
    QCOMPARE(thermal.getFanRelatedTemp(AWCCThermal::GPUFanIdx), 52);
    QCOMPARE(thermal.getFanRPM(AWCCThermal::CPUFanIdx), 2100);
    QCOMPARE(thermal.getFanRPM(AWCCThermal::GPUFanIdx), 2400);

    // The layer under the facade, asked directly: here fans and sensors go by their IDs, not by
    // the facade's indexes.
    AWCCWmiWrapper wrapper(
        laptop.client.getClass("root\\WMI", "AWCCWmiMethodFunction")->firstInstance());
    QCOMPARE(wrapper.GetFanRPMPercent(0x32), 42); // 2100 of 5000
    // 2400 × 100 / 5500 is 43.6: the percentage is cut down to 43, not rounded to 44.
    QCOMPARE(wrapper.GetFanRPMPercent(0x33), 43); // 2400 of 5500
    // 2 is the number of the GPU's temperature channel but not a sensor's ID, so it must give no
    // reading, rather than the 52 of temp2.
    QCOMPARE(wrapper.GetSensorTemperature(2), std::nullopt);
}

void TestSysfsWmiClient::modesWriteTheirProfile_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("gpuBoostAfter");
    // The driver gives every non-zero boost back after a sleep, whatever the profile: outside
    // Custom none is left behind.
    QTest::newRow("Balanced") << Mode::Balanced << "balanced"
                              << "0";
    QTest::newRow("G mode") << Mode::G_Mode << "performance"
                            << "0";
    // Custom is the mode in which boosts count, so the 120 set before the change must survive it.
    QTest::newRow("Custom") << Mode::Custom << "custom"
                            << "120";
}

void TestSysfsWmiClient::modesWriteTheirProfile() {
    QFETCH(Mode, mode);
    QFETCH(QString, profile);
    QFETCH(QString, gpuBoostAfter);
    Laptop laptop;
    // The starting profile is one that no row expects, so a match below can only come from a
    // write. The two boosts start at different values, so that mixing up the fans would show.
    FakeSysfs::write(laptop.sysfs.profile(), "quiet");
    FakeSysfs::write(laptop.sysfs.gpuFan("boost"), "120");
    FakeSysfs::write(laptop.sysfs.cpuFan("boost"), "60");

    QVERIFY(laptop.thermal().setMode(mode));
    QCOMPARE(FakeSysfs::read(laptop.sysfs.profile()), profile.toStdString());
    QCOMPARE(FakeSysfs::read(laptop.sysfs.gpuFan("boost")), gpuBoostAfter.toStdString());
    // The CPU's boost started at 60: Custom keeps it, and the other modes clear it like the GPU's.
    QCOMPARE(FakeSysfs::read(laptop.sysfs.cpuFan("boost")), mode == Mode::Custom ? "60" : "0");
}

void TestSysfsWmiClient::customIsRefusedWhereTheDriverDoesNotOfferIt() {
    Laptop laptop(Layout{.customOffered = false});

    QVERIFY(!laptop.thermal().offersMode(Mode::Custom));
    QVERIFY(laptop.thermal().offersMode(Mode::Balanced));
    QVERIFY(laptop.thermal().offersMode(Mode::G_Mode));
    QVERIFY(!laptop.thermal().setMode(Mode::Custom));
    // The tree starts in performance: the refused mode must leave the profile as it was.
    QCOMPARE(FakeSysfs::read(laptop.sysfs.profile()), "performance");
    // A refusal must not stand in the way of the next mode, which is offered.
    QVERIFY(laptop.thermal().setMode(Mode::Balanced));
    QCOMPARE(FakeSysfs::read(laptop.sysfs.profile()), "balanced");
}

// With the GPU's fan listed first, a client that went by the position of the files would write to
// the wrong fan.
void TestSysfsWmiClient::boostsGoToTheirOwnFanCapped() {
    Laptop laptop(Layout{.gpuFanFirst = true});

    QVERIFY(laptop.thermal().setFanSpeed(AWCCThermal::CPUFanIdx, 60));
    QCOMPARE(FakeSysfs::read(laptop.sysfs.cpuFan("boost")), "60");
    QCOMPARE(FakeSysfs::read(laptop.sysfs.gpuFan("boost")), "0");
    QCOMPARE(laptop.thermal().getFanBoost(AWCCThermal::CPUFanIdx), 60);
    QCOMPARE(laptop.thermal().getFanBoost(AWCCThermal::GPUFanIdx), 0);

    // 300 is over the 255 that a boost can hold. It has to be capped: kept in one byte it would
    // wrap to 44 and slow the fan that was asked to run fastest.
    QVERIFY(laptop.thermal().setFanSpeed(AWCCThermal::GPUFanIdx, 300));
    QCOMPARE(FakeSysfs::read(laptop.sysfs.gpuFan("boost")), "255");
    QCOMPARE(FakeSysfs::read(laptop.sysfs.cpuFan("boost")), "60");
}

// %1 is the root of the tree, known only once the test has made its folder.
void TestSysfsWmiClient::missingDriverFilesAreNamed_data() {
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("missing");
    QTest::newRow("no hwmon device")
        << Layout{.hwmonDevice = false} << "No hwmon device named alienware_wmi in %1/class/hwmon.";
    QTest::newRow("no platform profile")
        << Layout{.platformProfile = false}
        << "No platform profile named alienware-wmi in %1/class/platform-profile.";
}

void TestSysfsWmiClient::missingDriverFilesAreNamed() {
    QFETCH(Layout, layout);
    QFETCH(QString, missing);
    Laptop laptop(layout);
    // Started before thermal() is called, since the message is printed while the facade is being
    // built.
    StdoutCapture capture;

    QVERIFY_THROWS_EXCEPTION(NoAWCCWMIClass, laptop.thermal());

    const QString expected =
        missing.arg(laptop.folder.path()) +
        " Quorvent needs Linux 6.15 or later with the alienware-wmi driver loaded.\n";
    // The whole output is compared, so the message must come once and with nothing around it.
    QCOMPARE(QString::fromStdString(capture.text()), expected);
}

void TestSysfsWmiClient::untrustworthyReadingsAreMissing_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("the file is gone") << "remove";
    QTest::newRow("the read fails") << "unreadable";
    QTest::newRow("not a number") << "garbage";
    // Reading only the leading digits would give 52, a believable value: the content has to be
    // refused as a whole.
    QTest::newRow("a number and more") << "trailing";
    QTest::newRow("below zero") << "negative";
    // No branch of the loop in the test matches this row; the hwmon folder is removed after it.
    QTest::newRow("the driver is unloaded") << "unload";
    QTest::newRow("a FIFO in its place") << "fifo";
    QTest::newRow("a FIFO with a writer in its place") << "held fifo";
    QTest::newRow("a symlink in its place") << "symlink";
}

void TestSysfsWmiClient::untrustworthyReadingsAreMissing() {
    QFETCH(QString, damage);
    Laptop laptop;
    // Built while the tree is whole, so that the files are found first and fail later, as they
    // would under a running program.
    AWCCThermal& thermal = laptop.thermal();
    const FakeSysfs& sysfs = laptop.sysfs;
    // Must live until the readings below are taken: without their writers the FIFOs would be
    // empty, and the row would no longer test a value that is ready to be read.
    std::list<FileDescriptor> writers;

    // Only the GPU's files are damaged, so that the CPU's temperature can show that one bad file
    // does not cost the other readings.
    for (const auto& file : {sysfs.gpuTemp(), sysfs.gpuFan("input")}) {
        if (damage == "remove")
            std::filesystem::remove(file);
        else if (damage == "unreadable")
            makeUnusable(file);
        else if (damage == "garbage")
            FakeSysfs::write(file, "n/a\n");
        else if (damage == "trailing")
            FakeSysfs::write(file, "52000 x\n");
        else if (damage == "negative")
            FakeSysfs::write(file, "-5000\n");
        else if (damage == "fifo" || damage == "symlink")
            replaceBy(file, damage);
        else if (damage == "held fifo")
            replaceByHeldFifo(file, writers);
    }
    if (damage == "unload")
        std::filesystem::remove_all(sysfs.hwmon());

    // A failed reading must be missing, not 0 or the last good value, either of which could pass
    // for a cool GPU. In the FIFO rows this also shows that the call returns at all.
    QCOMPARE(thermal.getFanRelatedTemp(AWCCThermal::GPUFanIdx), std::nullopt);
    QCOMPARE(thermal.getFanRPM(AWCCThermal::GPUFanIdx), std::nullopt);
    // Unloading the driver takes the CPU's file away too; in the other rows it still reads 45.
    const Reading cpuTemp = damage == "unload" ? std::nullopt : Reading(45);
    QCOMPARE(thermal.getFanRelatedTemp(AWCCThermal::CPUFanIdx), cpuTemp);
}

// The two flags say which file is left intact and are also the results expected of the two calls.
// An empty third column means a folder in the file's place.
void TestSysfsWmiClient::failedWritesAreRefusals_data() {
    QTest::addColumn<bool>("profileUsable");
    QTest::addColumn<bool>("boostUsable");
    QTest::addColumn<QString>("inItsPlace");
    QTest::newRow("the profile cannot be written") << false << true << "";
    QTest::newRow("the boost cannot be written") << true << false << "";
    QTest::newRow("a FIFO in place of the profile") << false << true << "fifo";
    QTest::newRow("a FIFO in place of the boost") << true << false << "fifo";
    QTest::newRow("a symlink in place of the boost") << true << false << "symlink";
}

void TestSysfsWmiClient::failedWritesAreRefusals() {
    QFETCH(bool, profileUsable);
    QFETCH(bool, boostUsable);
    QFETCH(QString, inItsPlace);
    Laptop laptop;
    AWCCThermal& thermal = laptop.thermal();
    const auto damage = [&inItsPlace](const std::filesystem::path& file) {
        if (inItsPlace.isEmpty())
            makeUnusable(file);
        else
            replaceBy(file, inItsPlace);
    };
    if (!profileUsable)
        damage(laptop.sysfs.profile());
    if (!boostUsable)
        damage(laptop.sysfs.cpuFan("boost"));

    // Each call answers for its own file: Balanced is still set when the CPU's boost cannot be
    // written, and the boost is still taken when the profile cannot.
    QCOMPARE(thermal.setMode(Mode::Balanced), profileUsable);
    QCOMPARE(thermal.setFanSpeed(AWCCThermal::CPUFanIdx, 60), boostUsable);
    // The GPU's boost is damaged in no row, so it must be taken whatever happened to the other
    // two.
    QVERIFY(thermal.setFanSpeed(AWCCThermal::GPUFanIdx, 60));
}

void TestSysfsWmiClient::writeWithoutRightsSaysWhatToDo() {
    Laptop laptop;
    const std::filesystem::path profile = laptop.sysfs.profile();
    // QTemporaryDir makes its folder for its owner alone. The other user must be able to reach the
    // files, or finding them would fail before the write is refused.
    laptop.sysfs.openToEveryone();

    // The facade is built inside the call, so the files are both looked up and written with the
    // other user's rights. The outcome comes back as text, "taken" standing for a write that went
    // through.
    const std::string said = asUser(NOBODY, NOBODY, [&laptop] {
        try {
            // A write the user has no right to make throws, with the advice as its message,
            // whereas the unusable files of failedWritesAreRefusals make setMode return false.
            laptop.thermal().setMode(Mode::Balanced);
            return std::string("taken");
        } catch (const WmiError& refusal) {
            return std::string(refusal.what());
        }
    });

    QVERIFY2(said.starts_with("Cannot write " + profile.string() + ": Permission denied. "),
             said.c_str());
    // Only the frame of the message is checked, as its advice depends on the groups of the machine
    // that runs the test; adviceFitsTheUsersGroups checks the wording.
    QVERIFY2(said.find(" To get control: ") != std::string::npos, said.c_str());
    QCOMPARE(FakeSysfs::read(profile), "performance");
}

// One setting is named even when several are refused: the profile comes before the boosts, and the
// CPU's boost before the GPU's.
void TestSysfsWmiClient::controlDeniedNamesASettingTheUserMayNotWrite_data() {
    QTest::addColumn<bool>("profileWritable");
    QTest::addColumn<bool>("boostsWritable");
    QTest::addColumn<QString>("named");

    QTest::newRow("as the driver makes them") << false << false << "profile";
    QTest::newRow("only the profile is the user's") << true << false << "cpu boost";
    QTest::newRow("all the user's") << true << true << "";
}

void TestSysfsWmiClient::controlDeniedNamesASettingTheUserMayNotWrite() {
    QFETCH(bool, profileWritable);
    QFETCH(bool, boostsWritable);
    QFETCH(QString, named);
    Laptop laptop;
    laptop.sysfs.openToEveryone();
    // Adds the write bit for others to the bits already there, so the file can still be read.
    const auto allowWrites = [](const std::filesystem::path& file) {
        std::filesystem::permissions(file, std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::add);
    };
    if (profileWritable)
        allowWrites(laptop.sysfs.profile());
    if (boostsWritable) {
        allowWrites(laptop.sysfs.cpuFan("boost"));
        allowWrites(laptop.sysfs.gpuFan("boost"));
    }

    // No denial comes back as "none", so that both outcomes fit in the one string returned.
    const std::string said = asUser(
        NOBODY, NOBODY, [&laptop] { return laptop.thermal().controlDenied().value_or("none"); });

    if (named.isEmpty()) {
        QCOMPARE(said, "none");
        return;
    }
    const std::filesystem::path file =
        named == "profile" ? laptop.sysfs.profile() : laptop.sysfs.cpuFan("boost");
    QVERIFY2(said.starts_with("Cannot write " + file.string() + ": Permission denied. "),
             said.c_str());
}

// Each row is a state of the group, the user and the file that calls for its own advice. The gid
// is the group the process runs with, which can differ from what the account database says of the
// user.
void TestSysfsWmiClient::adviceFitsTheUsersGroups_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<uid_t>("uid");
    QTest::addColumn<gid_t>("gid");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("advice");

    // The system's root group stands in for the package's: root is in it by the account
    // database, nobody is not; a process's own groups are what its login gave it.
    QTest::newRow("package not installed")
        << "quorvent-test-no-such-group" << NOBODY << NOBODY << 0644
        << "The quorvent package, whose udev rule lets the quorvent-test-no-such-group group write "
           "the alienware-wmi driver's files, is not installed. To get control: sudo apt install "
           "./quorvent_" QUORVENT_VERSION "_*.deb && sudo adduser nobody "
           "quorvent-test-no-such-group, then log in again.";
    QTest::newRow("not in the group")
        << "root" << NOBODY << NOBODY << 0644
        << "nobody is not in the root group, which may write the alienware-wmi driver's files. To "
           "get control: sudo adduser nobody root, then log out and log in again.";
    // The account database has root in the group, but the process runs with nobody's: only a new
    // login would give it the group.
    QTest::newRow("joined after this session began")
        << "root" << uid_t(0) << NOBODY << 0644
        << "root joined the root group after this session began. To get control: log out and log "
           "in again.";
    // The process is in the group, but mode 0644 gives the group no write bit, so it is the file
    // that needs changing and not the user.
    QTest::newRow("in the group, files not yet the group's")
        << "root" << NOBODY << gid_t(0) << 0644
        << "The package's udev rule has not yet given the driver's files to the root group. To get "
           "control: sudo udevadm trigger --action=change --subsystem-match=hwmon "
           "--subsystem-match=platform-profile";
    // With 0664 neither the group nor the file explains the refusal, so running as root is the
    // advice left.
    QTest::newRow("in the group, refused all the same")
        << "root" << NOBODY << gid_t(0) << 0664
        << "The system refuses it although the root group may write it. To get control: run "
           "Quorvent as root.";
}

void TestSysfsWmiClient::adviceFitsTheUsersGroups() {
    QFETCH(QString, group);
    QFETCH(uid_t, uid);
    QFETCH(gid_t, gid);
    QFETCH(int, fileMode);
    QFETCH(QString, advice);
    QTemporaryDir folder;
    // Lets the other user reach the file, whose mode decides between the last two rows.
    QCOMPARE(::chmod(folder.path().toLocal8Bit().constData(), 0755), 0);
    const std::filesystem::path file = folder.path().toStdString() + "/profile";
    FakeSysfs::write(file, "balanced\n");
    // Set explicitly, since the mode of a newly created file depends on the umask.
    QCOMPARE(::chmod(file.c_str(), static_cast<mode_t>(fileMode)), 0);

    // No write is tried: the error is handed in as EACCES, so the last row can describe a refusal
    // that its file mode would not cause.
    const std::string said = asUser(uid, gid, [&group, &file] {
        return DriverAccess(group.toStdString()).advice(file, EACCES);
    });

    QCOMPARE(QString::fromStdString(said), "Cannot write " + QString::fromStdString(file.string()) +
                                               ": Permission denied. " + advice);
}

void TestSysfsWmiClient::probeReportsFilesFansAndReadings() {
    Laptop laptop;
    const ProbeRun probe(laptop.folder.path());

    QCOMPARE(probe.status, 0);
    const QString root = laptop.folder.path();
    // Compared as a whole, so the order of the lines counts too. The probe prints the fans' IDs in
    // decimal: 50 is 0x32, the CPU's, and 51 is 0x33, the GPU's.
    QCOMPARE(probe.output, "hwmon device: " + root +
                               "/class/hwmon/hwmon3\n"
                               "  fan1_label: CPU Fan\n"
                               "  fan2_label: GPU Fan\n"
                               "  temp1_label: CPU\n"
                               "  temp2_label: GPU\n"
                               "platform profile: " +
                               root +
                               "/class/platform-profile/platform-profile-1\n"
                               "  choices: quiet balanced balanced-performance performance custom\n"
                               "  profile: performance\n"
                               "Fans: 2\n"
                               "  fan 50, sensors: 1\n"
                               "  fan 51, sensors: 6\n"
                               "Sensor 1: 45 C\n"
                               "Sensor 6: 52 C\n"
                               "Fan 50: 2100 RPM\n"
                               "Fan 51: 2400 RPM\n");
}

// A driver that lists no fan (a kernel whose files this client does not know): the probe shows
// what it found and fails, instead of a window whose fail-safe would hold G mode for good.
void TestSysfsWmiClient::probeWithoutFansSaysSoAndExitsFive() {
    Laptop laptop(Layout{.fans = false});
    const ProbeRun probe(laptop.folder.path());

    // Not the 2 of a missing driver: here the hwmon device was found, and its temperature labels
    // are still listed.
    QCOMPARE(probe.status, 5);
    QVERIFY2(probe.output.contains("  temp2_label: GPU\n"), qPrintable(probe.output));
    QVERIFY2(probe.output.endsWith("Fans: 0\nNo fan was found: Quorvent would have nothing to "
                                   "watch or cool.\n"),
             qPrintable(probe.output));
}

void TestSysfsWmiClient::probeWithoutDriverExitsTwo() {
    Laptop laptop(Layout{.hwmonDevice = false});
    const ProbeRun probe(laptop.folder.path());

    QCOMPARE(probe.status, 2);
    const QString& output = probe.output;
    QVERIFY2(output.startsWith("hwmon device: none named alienware_wmi in " + laptop.folder.path() +
                               "/class/hwmon\n"),
             qPrintable(output));
    // The advice on the kernel comes first and the probe's own verdict last; what lies between the
    // checked start and end is left open.
    QVERIFY2(output.endsWith(" Quorvent needs Linux 6.15 or later with the alienware-wmi driver "
                             "loaded.\nalienware-wmi driver not found in the system\n"),
             qPrintable(output));
}

// QProcess needs an application object but no display, which is what this main provides.
QTEST_GUILESS_MAIN(TestSysfsWmiClient)
#include "tst_SysfsWmiClient.moc"
