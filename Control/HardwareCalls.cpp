/*
 * Runs calls on a worker thread so that the caller can stop waiting once the bound has passed.
 * Usually one worker is reused: the job is queued, the caller waits on its future, and the outcome
 * is noted. When the wait runs out, that worker is abandoned together with the part it occupies,
 * and the next call to another part starts a fresh one. The set of hanging parts is shared with
 * the abandoned threads, so it outlives whichever side goes first.
 */
#include "HardwareCalls.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

// The parts whose calls hang, each held by the thread left to its call.
class HardwareCalls::HangingParts {
public:
    void add(int part) {
        const std::lock_guard locked(_lock);
        _parts.insert(part);
    }
    void remove(int part) {
        const std::lock_guard locked(_lock);
        _parts.erase(part);
    }
    bool contains(int part) const {
        const std::lock_guard locked(_lock);
        return _parts.contains(part);
    }
    bool any() const {
        const std::lock_guard locked(_lock);
        return !_parts.empty();
    }

private:
    mutable std::mutex _lock;
    std::set<int> _parts;
};

// One thread that runs jobs in order. Left hanging, it finishes its job and ends by itself.
class HardwareCalls::Worker : public std::enable_shared_from_this<HardwareCalls::Worker> {
public:
    void start() {
        // The thread holds a share of its worker, so the lock and the queue stay alive after
        // settle() has let go of it. Being detached, it can only be waited for through join()
        // below. shared_from_this() needs the worker to be held by a shared_ptr already.
        std::thread([self = shared_from_this()] { self->serve(); }).detach();
    }

    void post(std::function<void()> job) {
        {
            const std::lock_guard locked(_lock);
            _jobs.push_back(std::move(job));
        }
        _wake.notify_one();
    }

    void finish() {
        {
            const std::lock_guard locked(_lock);
            _finishing = true;
        }
        _wake.notify_one();
    }

    // Leaves the thread to its job: it holds `part` among the hanging ones until it ends.
    void abandon(std::shared_ptr<HangingParts> hanging, int part) {
        {
            const std::lock_guard locked(_lock);
            _finishing = true;
            // Checked under the lock that serve() holds when it ends, so a part is added only
            // while the thread can still take it out again. Otherwise it would count as hanging
            // for good.
            if (!_hasEnded) {
                hanging->add(part);
                _hanging = std::move(hanging);
                _heldPart = part;
            }
        }
        // A call may have come back just after the bound, with the thread already waiting for
        // work: this wakes it, so that it ends and frees the part.
        _wake.notify_one();
    }

    // Waits for the thread to have ended.
    void join() {
        std::unique_lock locked(_lock);
        _ended.wait(locked, [this] { return _hasEnded; });
    }

private:
    void serve() {
        std::unique_lock locked(_lock);
        for (;;) {
            _wake.wait(locked, [this] { return _finishing || !_jobs.empty(); });
            // Asked to finish, the thread still runs the jobs left in the queue and ends only once
            // it is empty.
            if (_jobs.empty())
                break;
            std::function<void()> job = std::move(_jobs.front());
            _jobs.pop_front();
            // The lock is released while the job runs, or post(), finish() and abandon() would
            // block behind a call that hangs.
            locked.unlock();
            job();
            locked.lock();
        }
        _hasEnded = true;
        // The parts' lock is taken inside the worker's own, the same order as in abandon(), so the
        // two cannot deadlock.
        if (_hanging)
            _hanging->remove(_heldPart);
        _ended.notify_all();
    }

    std::mutex _lock;
    std::condition_variable _wake;
    std::condition_variable _ended;
    std::deque<std::function<void()>> _jobs;
    bool _finishing = false;
    bool _hasEnded = false;
    std::shared_ptr<HangingParts> _hanging;
    int _heldPart = 0;
};

HardwareCalls::HardwareCalls(std::chrono::milliseconds bound)
    : _bound(bound), _hanging(std::make_shared<HangingParts>()) {}

// Waits only for the current worker. Abandoned threads are not waited for, and there is no worker
// if none was started or the last one was abandoned.
HardwareCalls::~HardwareCalls() {
    if (!_worker)
        return;
    _worker->finish();
    _worker->join();
}

bool HardwareCalls::anyHanging() const {
    return _hanging->any();
}

bool HardwareCalls::hangs(int part) const {
    return _hanging->contains(part);
}

bool HardwareCalls::post(int part, std::function<void()> job) {
    // run() does not reach settle() after a false from here, so both flags are set here: not
    // answered, yet not timed out either.
    if (hangs(part)) {
        _lastAnswered = false;
        _lastTimedOut = false;
        return false;
    }
    if (!_worker) {
        _worker = std::make_shared<Worker>();
        _worker->start();
    }
    _worker->post(std::move(job));
    return true;
}

bool HardwareCalls::settle(int part, bool answered) {
    _lastAnswered = answered;
    _lastTimedOut = !answered;
    if (!answered) {
        // Whatever it is waiting for, the next call does not wait behind it.
        _worker->abandon(_hanging, part);
        _worker.reset();
    }
    return answered;
}
