#include "HardwareLink.h"

namespace {

// Each fan has parts of its own: a temperature, a speed and a boost.
constexpr int FANS = 2;

} // namespace

HardwareLink::HardwareLink(AWCCThermal& awcc, std::function<void(bool)> answeringChanged)
    : _awcc(awcc), _partsAnswerApart(awcc.partsAnswerApart()),
      _keepsBoostsOutsideCustom(awcc.keepsBoostsOutsideCustom()), _calls(ANSWER_BOUND),
      _answeringChanged(std::move(answeringChanged)) {}

int HardwareLink::laneOf(Part part) const {
    if (!_partsAnswerApart)
        return 0;
    return static_cast<int>(part.kind) * FANS + part.fanIdx;
}

void HardwareLink::noticeAnswer(bool answered) {
    if (answered == _answering)
        return;
    _answering = answered;
    _answeringChanged(answered);
}
