/*
 * Turns each request for a part of the hardware into a call on a numbered lane and keeps what a
 * cycle's bulk read returned. readAll() fills `_taken`, read() hands each entry out once and
 * otherwise asks through run(), and a write drops the entries it may have made stale. A call
 * waited for in vain reaches noticeAnswer(), which tells the owner only when the state flips.
 */
#include "HardwareLink.h"

#include <algorithm>
#include <memory>

namespace {

// Each fan has parts of its own: a temperature, a speed and a boost.
constexpr int FANS = 2;

Reading readingOf(AWCCThermal& awcc, HardwareLink::Part part) {
    switch (part.kind) {
    case HardwareLink::Kind::Temperature:
        return awcc.getFanRelatedTemp(part.fanIdx);
    case HardwareLink::Kind::Rpm:
        return awcc.getFanRPM(part.fanIdx);
    case HardwareLink::Kind::Boost:
        return awcc.getFanBoost(part.fanIdx);
    case HardwareLink::Kind::Mode:
        return awcc.getModeCode();
    case HardwareLink::Kind::Offers:
        break;
    }
    return std::nullopt;
}

} // namespace

HardwareLink::HardwareLink(AWCCThermal& awcc, std::function<void(bool)> answeringChanged)
    : _awcc(awcc), _partsAnswerApart(awcc.partsAnswerApart()),
      _keepsBoostsOutsideCustom(awcc.keepsBoostsOutsideCustom()), _calls(ANSWER_BOUND),
      _answeringChanged(std::move(answeringChanged)) {}

int HardwareLink::laneOf(Part part) const {
    if (!_partsAnswerApart)
        return 0;
    // Two lanes a kind: the mode gets 0 and the speed of fan 1 gets 3 * 2 + 1 = 7. Lanes stay
    // distinct only while `fanIdx` is below FANS.
    return static_cast<int>(part.kind) * FANS + part.fanIdx;
}

void HardwareLink::noticeAnswer(bool answered) {
    if (answered == _answering)
        return;
    _answering = answered;
    _answeringChanged(answered);
}

std::vector<Reading> HardwareLink::readAll(const std::vector<Part>& parts) {
    struct Taking {
        std::vector<Part> parts;
        std::vector<Reading> readings;
    };
    // Shared with the steps, one of which may be left hanging.
    auto taking = std::make_shared<Taking>(Taking{parts, std::vector<Reading>(parts.size())});
    std::vector<int> lanes;
    lanes.reserve(parts.size());
    for (const Part& part : parts)
        lanes.push_back(laneOf(part));
    const std::vector<bool> answered =
        _calls.runEach(lanes, [taking, &awcc = _awcc](std::size_t i) {
            try {
                taking->readings[i] = readingOf(awcc, taking->parts[i]);
            } catch (...) {
                // A reading that fails inside the hardware layer is missing.
            }
        });
    std::vector<Reading> readings(parts.size());
    // Entries no read() came for go too, so that read() cannot serve one from an earlier cycle.
    _taken.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A step left hanging may still write its own.
        if (answered[i])
            readings[i] = taking->readings[i];
        _taken.emplace_back(parts[i], readings[i]);
    }
    // Nothing here reports the way back: a later success does not, only noticeHanging() does.
    if (std::find(answered.begin(), answered.end(), false) != answered.end())
        noticeAnswer(false);
    return readings;
}

Reading HardwareLink::read(Part part) {
    const auto taken = std::find_if(_taken.begin(), _taken.end(),
                                    [part](const auto& entry) { return entry.first == part; });
    if (taken != _taken.end()) {
        const Reading reading = taken->second;
        _taken.erase(taken);
        return reading;
    }
    // Not through ask(), which counts as a write: asking for the mode that way would empty
    // `_taken`. A failed call and an absent reading both come out as a missing reading.
    return run<Reading>(
               part, [part](AWCCThermal& awcc) { return readingOf(awcc, part); }, nullptr)
        .value_or(std::nullopt);
}

void HardwareLink::noticeWrite(Part part) {
    // A mode put into force may change everything else the hardware holds.
    std::erase_if(_taken, [part](const auto& entry) {
        return part.kind == Kind::Mode || entry.first == part;
    });
}
