/*
 * Runs queued functions on a fixed set of threads. Post and Offer append to one queue under the
 * mutex and wake a thread; each thread loops in Serve and takes from the front, so work begins in
 * the order it was queued.
 */
#include "server/StoreThreads.h"

#include <algorithm>

namespace HighscoreServer {

StoreThreads::StoreThreads(int count) {
    // A count of 0 or less still gives one thread, or posted work would never run.
    for (int i = 0; i < std::max(1, count); ++i)
        threads_.emplace_back([this] { Serve(); });
}

StoreThreads::~StoreThreads() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so a thread about to sleep in Serve cannot miss the wake-up.
        ending_ = true;
        work_.clear();
    }
    ready_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void StoreThreads::Post(std::function<void()> work) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        work_.push_back(std::move(work));
    }
    ready_.notify_one();
}

bool StoreThreads::Offer(std::function<void()> work, size_t mostWaiting) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (work_.size() >= mostWaiting)
            return false;
        work_.push_back(std::move(work));
    }
    ready_.notify_one();
    return true;
}

void StoreThreads::Serve() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return ending_ || !work_.empty(); });
            if (ending_ || work_.empty())
                return;
            work = std::move(work_.front());
            work_.pop_front();
        }
        // Runs with the mutex released, so other threads can queue and take work meanwhile.
        work();
    }
}

size_t StoreThreads::Waiting() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return work_.size();
}

} // namespace HighscoreServer
