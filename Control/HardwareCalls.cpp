#include "HardwareCalls.h"

#include <algorithm>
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

// The steps of one runEach, shared by the worker that runs them and the caller that waits: the
// step the worker is in, or is to begin with, and since when.
class HardwareCalls::Job {
public:
    using Clock = std::chrono::steady_clock;

    Job(std::vector<bool> tried, std::function<void(std::size_t)> step)
        : _tried(std::move(tried)), _step(std::move(step)),
          _current(static_cast<std::size_t>(std::find(_tried.begin(), _tried.end(), true) -
                                            _tried.begin())),
          _since(Clock::now()) {}

    // On the worker: each step tried, in order, unless the caller has stopped waiting.
    void run() {
        for (std::size_t i = _current; i < _tried.size(); ++i) {
            if (!_tried[i])
                continue;
            {
                const std::lock_guard locked(_lock);
                if (_givenUp)
                    return;
                _current = i;
                _since = Clock::now();
            }
            _step(i);
        }
        {
            const std::lock_guard locked(_lock);
            _done = true;
        }
        _finished.notify_one();
    }

    // On the caller: nothing once all steps are done, or the step it gave up waiting for. Each
    // step has `bound` from its own start, and the caller wakes once for the whole job.
    std::optional<std::size_t> wait(std::chrono::milliseconds bound) {
        std::unique_lock locked(_lock);
        for (;;) {
            if (_finished.wait_until(locked, _since + bound, [this] { return _done; }))
                return std::nullopt;
            if (Clock::now() >= _since + bound) {
                _givenUp = true;
                return _current;
            }
        }
    }

private:
    const std::vector<bool> _tried;
    const std::function<void(std::size_t)> _step;
    std::mutex _lock;
    std::condition_variable _finished;
    std::size_t _current;
    Clock::time_point _since;
    bool _done = false;
    bool _givenUp = false;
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

HardwareCalls::Worker& HardwareCalls::worker() {
    if (!_worker) {
        _worker = std::make_shared<Worker>();
        _worker->start();
    }
    return *_worker;
}

void HardwareCalls::abandonWorker(int part) {
    _worker->abandon(_hanging, part);
    _worker.reset();
}

std::vector<bool> HardwareCalls::runEach(const std::vector<int>& parts,
                                         const std::function<void(std::size_t)>& step) {
    std::vector<bool> tried(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
        tried[i] = !hangs(parts[i]);
    _lastTimedOut = false;
    _lastAnswered = std::find(tried.begin(), tried.end(), false) == tried.end();
    if (std::find(tried.begin(), tried.end(), true) == tried.end())
        return tried;

    auto job = std::make_shared<Job>(tried, step);
    worker().post([job] { job->run(); });
    const std::optional<std::size_t> stuck = job->wait(_bound);
    if (!stuck)
        return tried;
    abandonWorker(parts[*stuck]);
    std::fill(tried.begin() + static_cast<std::ptrdiff_t>(*stuck), tried.end(), false);
    _lastAnswered = false;
    _lastTimedOut = true;
    return tried;
}
