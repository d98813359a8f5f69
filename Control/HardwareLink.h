#pragma once

#include "AWCCThermal.h"
#include "HardwareCalls.h"
#include "Reading.h"

#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

// The policy's way to the hardware: each request runs within ANSWER_BOUND and holds, while it
// runs, the part of the hardware it asks (on Linux one of the driver's files, on Windows the
// vendor's one instance), so that a part that hangs fails at once and holds nothing else back.
// What a reading cycle reads goes to the hardware as one request (readAll); what the cycle's
// parts then read of it is answered from there, unless written since.
class HardwareLink {
public:
    // How long a request to the hardware may take before it counts as failed: a reading as
    // missing, so that the fail-safe acts.
    static constexpr std::chrono::milliseconds ANSWER_BOUND{2000};
    static inline const QString NO_ANSWER = "The hardware does not answer.";

    // What a request asks: the mode (the platform profile), what the hardware offers (asked at
    // start), or one fan's temperature, speed or boost.
    enum class Kind { Mode, Offers, Temperature, Rpm, Boost };
    struct Part {
        Kind kind;
        int fanIdx = 0;
        bool operator==(const Part&) const = default;
    };

    // `answeringChanged` is told each time the hardware stops or starts answering in time.
    HardwareLink(AWCCThermal& awcc, std::function<void(bool)> answeringChanged);

    // The request's answer, or nothing when it failed inside the WMI layer, its part hangs or it
    // did not come back in time, with why in `why`. The request may change the part: what
    // readAll() took of it no longer holds.
    template <typename Result>
    std::optional<Result> ask(Part part, const std::function<Result(AWCCThermal&)>& request,
                              QString* why = nullptr);
    // Reads each of `parts` (a temperature, a speed, a boost, the mode) in one hand-off, each
    // within ANSWER_BOUND; once one has been waited for in vain, those left are not waited for.
    // What failed, or was not waited for, is missing. Each answer is kept for one read() of its
    // part.
    std::vector<Reading> readAll(const std::vector<Part>& parts);
    // The part's reading: as readAll() took it, if that has not been read yet nor the part been
    // written since, or else asked now.
    Reading read(Part part);
    // Whether the last request was waited for in vain, rather than failing at once.
    bool lastTimedOut() const { return _calls.lastTimedOut(); }
    // Whether a request left hanging has not come back yet: what it uses must outlive it. Safe
    // from any thread.
    bool anyHanging() const { return _calls.anyHanging(); }
    // The hardware answers again once no request of its is left hanging.
    void noticeHanging() { noticeAnswer(!_calls.anyHanging()); }
    // The name of the firmware's mode of `code`, as the platform calls it.
    QString modeName(int code) const { return QString::fromStdString(_awcc.modeName(code)); }
    // Whether the hardware keeps the fans' boosts when a mode other than Custom is put into force.
    bool keepsBoostsOutsideCustom() const { return _keepsBoostsOutsideCustom; }

private:
    int laneOf(Part part) const;
    // What a request to `part` changes: a read of it taken by readAll() no longer holds.
    void noticeWrite(Part part);
    template <typename Result>
    std::optional<Result> run(Part part, const std::function<Result(AWCCThermal&)>& request,
                              QString* why);
    void noticeAnswer(bool answered);

    AWCCThermal& _awcc;
    const bool _partsAnswerApart;
    const bool _keepsBoostsOutsideCustom;
    HardwareCalls _calls;
    bool _answering = true;
    // What readAll() took that no read() has had yet.
    std::vector<std::pair<Part, Reading>> _taken;
    std::function<void(bool)> _answeringChanged;
};

template <typename Result>
std::optional<Result>
HardwareLink::ask(Part part, const std::function<Result(AWCCThermal&)>& request, QString* why) {
    noticeWrite(part);
    return run(part, request, why);
}

template <typename Result>
std::optional<Result>
HardwareLink::run(Part part, const std::function<Result(AWCCThermal&)>& request, QString* why) {
    try {
        const std::optional<Result> answer =
            _calls.run<Result>(laneOf(part), [&awcc = _awcc, request] { return request(awcc); });
        if (!answer) {
            noticeAnswer(false);
            if (why)
                *why = NO_ANSWER;
        }
        return answer;
    } catch (const std::exception& failure) {
        if (why)
            *why = QString::fromStdString(failure.what());
    } catch (...) {
    }
    return std::nullopt;
}
