#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Runs the calls to the hardware on a thread of their own, each within a bound, so that a call
// that never comes back (a firmware or a driver that hangs) stops nothing else: it counts as
// failed and its thread is left to it. Each call names the part of the hardware it occupies (one
// of the driver's files, or the one vendor instance): while a call to a part hangs, the next calls
// to that part fail at once without being tried, and calls to the other parts go on through a new
// thread. A part is tried again once its call has come back. So at most one thread hangs for each
// part, and the threads are one more than the parts at the most. The calls of a reading cycle go
// to the thread as one job, so that the cycle costs one hand-off rather than one a call.
class HardwareCalls {
public:
    explicit HardwareCalls(std::chrono::milliseconds bound);
    ~HardwareCalls();
    HardwareCalls(const HardwareCalls&) = delete;
    HardwareCalls& operator=(const HardwareCalls&) = delete;

    // The call's result, or nothing when `part` hangs or the call has not come back within the
    // bound. What it throws is thrown here.
    template <typename Result>
    std::optional<Result> run(int part, const std::function<Result()>& call);

    // Runs `step(i)` for each of `parts`, in their order, as one job: each step within the bound
    // from its own start, one whose part hangs not tried. Once a step has been waited for in vain,
    // the steps left are not waited for: a stuck part costs one bound, not one for each step
    // behind it. Whether each step came back in time. A step left hanging runs on, so what
    // `step` uses must be shared with it.
    std::vector<bool> runEach(const std::vector<int>& parts,
                              const std::function<void(std::size_t)>& step);

    // Whether a call left hanging has not come back yet: what it uses must outlive it. Safe from
    // any thread.
    bool anyHanging() const;
    // Whether a call to `part` hangs, so that the next ones fail at once.
    bool hangs(int part) const;
    // Whether the last call came back in time.
    bool lastAnswered() const { return _lastAnswered; }
    // Whether the last call was tried and did not come back in time, rather than failing at once
    // because its part hangs.
    bool lastTimedOut() const { return _lastTimedOut; }

private:
    class Worker;
    class HangingParts;
    class Job;

    Worker& worker();
    // Leaves the worker to the step of `part` that it is stuck in: the next calls do not wait
    // behind it.
    void abandonWorker(int part);

    std::chrono::milliseconds _bound;
    std::shared_ptr<Worker> _worker;
    // Shared with the threads left hanging, which take their part out when they end.
    std::shared_ptr<HangingParts> _hanging;
    bool _lastAnswered = true;
    bool _lastTimedOut = false;
};

template <typename Result>
std::optional<Result> HardwareCalls::run(int part, const std::function<Result()>& call) {
    struct Outcome {
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    // Shared with the step, which may outlive this wait.
    auto outcome = std::make_shared<Outcome>();
    const bool answered = runEach({part}, [outcome, call](std::size_t) {
                              try {
                                  outcome->result = call();
                              } catch (...) {
                                  outcome->failure = std::current_exception();
                              }
                          }).front();
    if (!answered)
        return std::nullopt;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return outcome->result;
}
