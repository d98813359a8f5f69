// libFuzzer target: fan discovery, readings, modes and boosts through the real facade and wrapper,
// over a WMI instance whose every answer the fuzzer makes up (any value kind, any count, missing
// methods, failures inside WMI). Beyond crashes and sanitizer reports it checks the protocol:
// each request packed as the vendor's provider expects it, nothing sent where nothing may be, and
// each answer decoded as it should be.
#include "AWCCThermal.h"
#include "WmiError.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

const std::string INFO = "Thermal_Information";
const std::string SENSORS = "GetFanSensors";
const std::string CONTROL = "Thermal_Control";

// Answers are 64-bit, so the same 32-bit error can arrive sign-extended as -1 or zero-extended as
// 4294967295. Both forms of both codes count as errors.
constexpr std::int64_t FIRMWARE_ERRORS[] = {-1, -2, 0xFFFFFFFF, 0xFFFFFFFE};
// Besides the error codes these sit on the edges that the checks below draw: 48 and 49 between
// sensor and fan ids, 99 and 100 at the last fan id, 255 and 256 at the end of a one-byte index.
constexpr std::int64_t INTERESTING[] = {0,
                                        1,
                                        2,
                                        6,
                                        48,
                                        49,
                                        50,
                                        51,
                                        99,
                                        100,
                                        255,
                                        256,
                                        -1,
                                        -2,
                                        0xFFFFFFFF,
                                        0xFFFFFFFE,
                                        85,
                                        0x7FFFFFFF,
                                        std::numeric_limits<std::int64_t>::max(),
                                        std::numeric_limits<std::int64_t>::min()};

// One invocation as the instance saw it. The answer stays empty when the call threw.
struct Call {
    std::string method;
    std::uint32_t arg;
    std::vector<WmiValue> answer;
    bool threw;
};

// Answers as the fuzzer says; once its data runs out, every method exists and answers 0.
class FuzzedWmiInstance : public WmiInstance {
public:
    // The fuzzer's data is shared with runOperation(), so answers and operations are drawn from
    // one stream and the order of requests decides what each one gets. The provider must outlive
    // the instance.
    explicit FuzzedWmiInstance(FuzzedDataProvider& data) : _data(data) {}

    bool hasMethod(const std::string&) const override {
        ++methodQueries;
        // One draw in sixteen reports the method missing. An exhausted provider returns the lowest
        // value of a range, here 0, which means found.
        lastMethodFound = _data.ConsumeIntegralInRange<int>(0, 15) != 15;
        return lastMethodFound;
    }

    std::vector<WmiValue> invoke(const std::string& method, std::uint32_t arg) override {
        // Logged before the throw below, so the handler in LLVMFuzzerTestOneInput() can tell that
        // the exception came from this call.
        calls.push_back({method, arg, {}, false});
        if (_data.ConsumeIntegralInRange<int>(0, 31) == 31) {
            calls.back().threw = true;
            throw WmiError("ExecMethod failed: fuzzed");
        }
        std::vector<WmiValue> answer(valueCount());
        for (WmiValue& value : answer)
            value = this->value();
        calls.back().answer = answer;
        return answer;
    }

    // Resets the log between operations. lastMethodFound may keep its old value, because
    // checkOneRequest() reads it only after it has seen exactly one new query.
    void forget() {
        calls.clear();
        methodQueries = 0;
    }

    std::vector<Call> calls;
    mutable int methodQueries = 0;
    mutable bool lastMethodFound = false;

private:
    // Mostly one, as the vendor's methods answer; sometimes none or more.
    std::size_t valueCount() {
        switch (_data.ConsumeIntegralInRange<int>(0, 7)) {
        case 6:
            return 0;
        case 7:
            // The bool counts as 0 or 1, giving two or three values.
            return 2 + _data.ConsumeBool();
        default:
            return 1;
        }
    }

    // Draws the kind first: nothing, a short string, an arbitrary integer, an edge value, or by
    // default a plausible number from 0 to 120. Kind 0 falls to the default, so exhausted data
    // ends in the integer 0.
    WmiValue value() {
        switch (_data.ConsumeIntegralInRange<int>(0, 4)) {
        case 1:
            return std::monostate{};
        case 2:
            return _data.ConsumeRandomLengthString(8);
        case 3:
            return _data.ConsumeIntegral<std::int64_t>();
        case 4:
            return _data.PickValueInArray(INTERESTING);
        default:
            return std::int64_t{_data.ConsumeIntegralInRange<std::int64_t>(0, 120)};
        }
    }

    FuzzedDataProvider& _data;
};

// Aborts rather than throws, so that libFuzzer reports the input as a crash and no handler for
// WmiError can swallow a broken rule.
void require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "protocol rule broken: %s\n", what);
    std::abort();
}

// The expected packing, worked out here apart from the wrapper's, so that a mistake there shows up
// as a difference. pack(2, 50, 255) gives 0xFF3202. Each operand is cut to one byte.
std::uint32_t pack(int operation, int operand1, int operand2 = 0) {
    return static_cast<std::uint32_t>(operand2 & 0xFF) << 16 |
           static_cast<std::uint32_t>(operand1 & 0xFF) << 8 | static_cast<std::uint32_t>(operation);
}

// What the protocol makes of an answer: its first value, when that is an integer and no error.
Reading decoded(const std::vector<WmiValue>& answer) {
    if (answer.empty())
        return std::nullopt;
    // Only the first value counts: {5, 7} decodes to 5, while a string or an empty value in front
    // makes the reading missing even if an integer follows.
    const auto* value = std::get_if<std::int64_t>(&answer.front());
    if (!value || std::ranges::find(FIRMWARE_ERRORS, *value) != std::end(FIRMWARE_ERRORS))
        return std::nullopt;
    return *value;
}

// A request that may be sent: one method query, then one call packed as `arg` if the method exists.
// Returns the decoded answer (empty when nothing was called).
Reading checkOneRequest(const FuzzedWmiInstance& awcc, const std::string& method,
                        std::uint32_t arg) {
    // This has to hold before lastMethodFound is used below, since only then does that flag belong
    // to the present request.
    require(awcc.methodQueries == 1, "a request asks for its method once");
    require(awcc.calls.size() == (awcc.lastMethodFound ? 1u : 0u),
            "a request invokes only a method that exists, once");
    if (awcc.calls.empty())
        return std::nullopt;
    require(awcc.calls[0].method == method, "a request goes to its method");
    require(awcc.calls[0].arg == arg, "a request is packed as the protocol says");
    return decoded(awcc.calls[0].answer);
}

void checkNothingSent(const FuzzedWmiInstance& awcc) {
    require(awcc.methodQueries == 0 && awcc.calls.empty(), "an invalid request sends nothing");
}

void checkDiscovery(const FuzzedWmiInstance& awcc, const AWCCThermal& thermal) {
    // Fan ids 49 to 99 are 51 ids: one count request each, plus up to 256 sensor requests each,
    // 13107 in all.
    constexpr std::size_t MOST_PROBES = 51 + 51 * 256;
    require(awcc.calls.size() <= MOST_PROBES, "discovery asks at most 256 sensors per fan");
    int lastCountedFan = 0;
    // Starts below every real probe, so the first sensor request passes whichever fan it is for.
    std::pair<int, int> lastSensorProbe{0, -1};
    bool countingDone = false;
    for (const Call& call : awcc.calls) {
        require(call.method == SENSORS, "discovery only asks for fan sensors");
        const int operation = call.arg & 0xFF;
        const int fan = call.arg >> 8 & 0xFF;
        // Left unmasked, unlike the two fields before it, so that an index beyond one byte is
        // caught below instead of being cut down to a valid one.
        const int index = static_cast<int>(call.arg >> 16);
        require(fan >= 49 && fan <= 99, "discovery asks only fan ids");
        if (operation == 1) {
            require(!countingDone && index == 0 && fan > lastCountedFan,
                    "sensor counts are asked once per fan id, in order, before any sensor id");
            lastCountedFan = fan;
            continue;
        }
        require(operation == 2 && index < 256, "a sensor id is asked by a one-byte index");
        // From the first sensor request on, a further count request breaks the rule above.
        countingDone = true;
        // A sensor whose method was reported missing is skipped, never asked twice.
        const bool next = fan == lastSensorProbe.first ? index > lastSensorProbe.second
                                                       : fan > lastSensorProbe.first;
        // After fan 50, index 3, both fan 50, index 4 and fan 51, index 0 pass; fan 50, index 3
        // again or fan 49 fails.
        require(next, "sensor ids are asked fan by fan, in index order");
        lastSensorProbe = {fan, index};
    }
    int lastFan = 0;
    for (const auto& [fanId, sensorIds] : thermal.fanTable()) {
        require(fanId > lastFan && fanId <= 99, "the fan table is in ascending fan id order");
        require(sensorIds.size() <= 256, "a fan has at most 256 sensors");
        lastFan = fanId;
    }
}

// Runs one random operation on the facade and compares its result with what the logged request and
// answer imply. If WMI throws, the checks after the call are skipped and the caller judges the
// exception.
void runOperation(FuzzedDataProvider& data, FuzzedWmiInstance& awcc, AWCCThermal& thermal) {
    // Reaches past both ends on purpose: -1 is never a fan, and 3 is one only if discovery found
    // at least four.
    const int fanIdx = data.ConsumeIntegralInRange<int>(-1, 3);
    const bool validFan = fanIdx >= 0 && static_cast<std::size_t>(fanIdx) < thermal.fanIds().size();
    // The 0 is a mere placeholder; the cases use fanId only after they have dealt with an invalid
    // fan.
    const int fanId = validFan ? thermal.fanIds()[fanIdx] : 0;
    awcc.forget();
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
        const Reading temp = thermal.getFanRelatedTemp(fanIdx);
        const std::vector<int> sensors =
            validFan ? thermal.fanTable()[fanIdx].second : std::vector<int>{};
        // Sensor ids come from fuzzed discovery answers, so the first may be 0 or 99. Outside 1 to
        // 48 no request may go out at all.
        if (sensors.empty() || sensors.front() < 1 || sensors.front() > 48) {
            checkNothingSent(awcc);
            require(!temp, "a temperature without a sensor is missing");
            break;
        }
        const Reading answer = checkOneRequest(awcc, INFO, pack(4, sensors.front()));
        // An answer of 60 must come back as 60, while 0, -5 and the error codes must all come back
        // as missing.
        require(temp == (answer && *answer > 0 ? answer : std::nullopt),
                "a temperature is the answer, unless it is an error or at or below 0 C");
        break;
    }
    case 1: {
        const Reading rpm = thermal.getFanRPM(fanIdx);
        if (!validFan) {
            checkNothingSent(awcc);
            require(!rpm, "a speed of no fan is missing");
            break;
        }
        // Unlike a temperature, a speed of 0 is a proper reading and is passed on.
        require(rpm == checkOneRequest(awcc, INFO, pack(5, fanId)), "a speed is the answer");
        break;
    }
    case 2: {
        const int speed = data.ConsumeIntegralInRange<int>(0, 1000);
        const bool set = thermal.setFanSpeed(fanIdx, speed);
        if (!validFan) {
            checkNothingSent(awcc);
            require(!set, "a boost for no fan fails");
            break;
        }
        // Speeds above 255 must be sent as 255. Masking alone would turn 1000 into 232, so the
        // limit is applied before packing.
        const Reading answer = checkOneRequest(awcc, CONTROL, pack(2, fanId, std::min(speed, 255)));
        // A missing reading does not equal 0, so a missing method, an error or an answer that is
        // no integer must all make the call return false.
        require(set == (answer == 0), "a boost succeeds exactly when the answer is 0");
        break;
    }
    default: {
        using Mode = AWCCThermal::Mode;
        const Mode mode = data.PickValueInArray({Mode::Custom, Mode::Balanced, Mode::G_Mode});
        const bool set = thermal.setMode(mode);
        // A mode belongs to no fan, so this request goes out whatever fanIdx was drawn.
        const Reading answer = checkOneRequest(awcc, CONTROL, pack(1, static_cast<int>(mode)));
        require(set == (answer == 0), "a mode is set exactly when the answer is 0");
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    // The facade takes ownership through the wrapper; this pointer only observes and is valid as
    // long as thermal lives. If construction throws, the instance is gone and must not be touched.
    auto* awcc = new FuzzedWmiInstance(data);
    std::unique_ptr<AWCCThermal> thermal;
    try {
        thermal = std::make_unique<AWCCThermal>(
            std::make_unique<AWCCWmiWrapper>(std::unique_ptr<WmiInstance>(awcc)));
    } catch (const WmiError&) {
        return 0; // a failure inside WMI during discovery reaches the caller as itself
    }
    checkDiscovery(*awcc, *thermal);
    // Each operation draws at least one byte for its fan index, so the loop ends with the data.
    while (data.remaining_bytes() > 0) {
        try {
            runOperation(data, *awcc, *thermal);
        } catch (const WmiError&) {
            // The failing call must also be the last one logged: nothing may be sent after a
            // failure within the same operation.
            require(!awcc->calls.empty() && awcc->calls.back().threw,
                    "only a failing WMI call throws");
        }
    }
    return 0;
}
