#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

// Runs the calls to the hardware on a thread of their own, each within a bound, so that a call
// that never comes back (a firmware or a driver that hangs) stops nothing else: it counts as
// failed and its thread is left to it. Each call names the part of the hardware it occupies (one
// of the driver's files, or the one vendor instance): while a call to a part hangs, the next calls
// to that part fail at once without being tried, and calls to the other parts go on through a new
// thread. A part is tried again once its call has come back. So at most one thread hangs for each
// part, and the threads are one more than the parts at the most.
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

    // Hands `job` to the worker: false, and nothing run, while `part` hangs.
    bool post(int part, std::function<void()> job);
    // Takes note of whether the call posted last came back in time; its worker is left to it,
    // holding `part`, if not. Returns `answered`.
    bool settle(int part, bool answered);

    std::chrono::milliseconds _bound;
    std::shared_ptr<Worker> _worker;
    // Shared with the threads left hanging, which take their part out when they end.
    std::shared_ptr<HangingParts> _hanging;
    bool _lastAnswered = true;
    bool _lastTimedOut = false;
};

template <typename Result>
std::optional<Result> HardwareCalls::run(int part, const std::function<Result()>& call) {
    // Shared with the job, which may outlive this wait.
    auto task = std::make_shared<std::packaged_task<Result()>>(call);
    std::future<Result> result = task->get_future();
    if (!post(part, [task] { (*task)(); }) ||
        !settle(part, result.wait_for(_bound) == std::future_status::ready))
        return std::nullopt;
    return result.get();
}
