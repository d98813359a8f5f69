#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

// Runs the calls to the hardware on a thread of their own, each within a bound, so that a call
// that never comes back (a firmware or a driver that hangs) stops nothing else: it counts as
// failed, its thread is left to it, and the next call gets a new thread. While STUCK_LIMIT threads
// hang, no more are started and every call fails at once.
class HardwareCalls {
public:
    static constexpr int STUCK_LIMIT = 4;

    explicit HardwareCalls(std::chrono::milliseconds bound);
    ~HardwareCalls();
    HardwareCalls(const HardwareCalls&) = delete;
    HardwareCalls& operator=(const HardwareCalls&) = delete;

    // The call's result, or nothing when it has not come back within the bound. What it throws
    // is thrown here.
    template <typename Result> std::optional<Result> run(const std::function<Result()>& call);

    // Whether a call left hanging has not come back yet: what it uses must outlive it. Safe from
    // any thread.
    bool anyHanging() const { return _hanging->load() > 0; }
    // Whether the last call came back in time.
    bool lastAnswered() const { return _lastAnswered; }

private:
    class Worker;

    // Hands `job` to the worker: false, and nothing run, while too many calls hang.
    bool post(std::function<void()> job);
    // Takes note of whether the call posted last came back in time; its worker is left to it if
    // not. Returns `answered`.
    bool settle(bool answered);

    std::chrono::milliseconds _bound;
    std::shared_ptr<Worker> _worker;
    // Shared with the threads left hanging, which count themselves out when they end.
    std::shared_ptr<std::atomic<int>> _hanging = std::make_shared<std::atomic<int>>(0);
    bool _lastAnswered = true;
};

template <typename Result>
std::optional<Result> HardwareCalls::run(const std::function<Result()>& call) {
    // Shared with the job, which may outlive this wait.
    auto task = std::make_shared<std::packaged_task<Result()>>(call);
    std::future<Result> result = task->get_future();
    if (!post([task] { (*task)(); }) ||
        !settle(result.wait_for(_bound) == std::future_status::ready))
        return std::nullopt;
    return result.get();
}
