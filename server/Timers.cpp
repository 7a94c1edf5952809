#include "server/Timers.h"

namespace HighscoreServer {

Timers::Timers() : thread_([this] { Run(); }) {}

Timers::~Timers() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void Timers::At(Clock::time_point when, std::function<void()> callback) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        due_.emplace(when, std::move(callback));
    }
    changed_.notify_one();
}

void Timers::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ending_) {
        if (due_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const auto next = due_.begin();
        if (next->first > Clock::now()) {
            changed_.wait_until(lock, next->first);
            continue;
        }
        std::function<void()> callback = std::move(next->second);
        due_.erase(next);
        lock.unlock();
        callback();
        lock.lock();
    }
}

} // namespace HighscoreServer
