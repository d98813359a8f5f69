#include "HardwareCalls.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// One thread that runs jobs in order. Left hanging, it finishes its job and ends by itself.
class HardwareCalls::Worker : public std::enable_shared_from_this<HardwareCalls::Worker> {
public:
    void start() {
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

    // Leaves the thread to its job: it counts itself in `hanging` until it ends.
    void abandon(std::shared_ptr<std::atomic<int>> hanging) {
        {
            const std::lock_guard locked(_lock);
            _finishing = true;
            if (!_hasEnded) {
                ++*hanging;
                _hanging = std::move(hanging);
            }
        }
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
            if (_jobs.empty())
                break;
            std::function<void()> job = std::move(_jobs.front());
            _jobs.pop_front();
            locked.unlock();
            job();
            locked.lock();
        }
        _hasEnded = true;
        if (_hanging)
            --*_hanging;
        _ended.notify_all();
    }

    std::mutex _lock;
    std::condition_variable _wake;
    std::condition_variable _ended;
    std::deque<std::function<void()>> _jobs;
    bool _finishing = false;
    bool _hasEnded = false;
    std::shared_ptr<std::atomic<int>> _hanging;
};

HardwareCalls::HardwareCalls(std::chrono::milliseconds bound) : _bound(bound) {}

HardwareCalls::~HardwareCalls() {
    if (!_worker)
        return;
    _worker->finish();
    _worker->join();
}

bool HardwareCalls::post(std::function<void()> job) {
    if (_hanging->load() >= STUCK_LIMIT) {
        _lastAnswered = false;
        return false;
    }
    if (!_worker) {
        _worker = std::make_shared<Worker>();
        _worker->start();
    }
    _worker->post(std::move(job));
    return true;
}

bool HardwareCalls::settle(bool answered) {
    _lastAnswered = answered;
    if (!answered) {
        // Whatever it is waiting for, the next call does not wait behind it.
        _worker->abandon(_hanging);
        _worker.reset();
    }
    return answered;
}
