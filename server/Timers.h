#pragma once
// One thread that runs each callback handed to it once its time has come:
// the bounds on what the HTTP side waits for.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace HighscoreServer {

class Timers {
public:
    using Clock = std::chrono::steady_clock;

    Timers();
    // Callbacks whose time has not come are dropped, not run.
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // From any thread; `callback` runs on the timers' thread.
    void At(Clock::time_point when, std::function<void()> callback);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, std::function<void()>> due_;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace HighscoreServer
