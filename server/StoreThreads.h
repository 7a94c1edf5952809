#pragma once
// A few threads that do slow work for the HTTP threads (the database's, each
// waiting for its answer; the replay of a game's record), while the
// connections they serve rest.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace HighscoreServer {

class StoreThreads {
public:
    explicit StoreThreads(int count);
    // Ends once the work begun is done; work not yet begun is dropped (every
    // request still waiting for it has had its answer by then).
    ~StoreThreads();
    StoreThreads(const StoreThreads&) = delete;
    StoreThreads& operator=(const StoreThreads&) = delete;

    // From any thread; `work` runs on one of the store threads.
    void Post(std::function<void()> work);
    // The same, unless `mostWaiting` pieces of work wait already: false then,
    // and `work` is dropped.
    bool Offer(std::function<void()> work, size_t mostWaiting);
    // Work handed over that no thread has taken yet.
    size_t Waiting();

private:
    void Serve();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> work_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

} // namespace HighscoreServer
