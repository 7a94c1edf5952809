#pragma once
// How many submissions one client address may send a minute. Kept in memory
// only, per server instance; an address leaves it a minute after its last try.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace HighscoreServer {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds Window{60};

    // 0 lets every submission through.
    explicit RateLimit(int perMinute);

    // Whether `client` may submit now; counts the submission when it may.
    bool Allow(const std::string& client, Clock::time_point now = Clock::now());

private:
    void ForgetQuietClients(Clock::time_point now);

    const int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
    Clock::time_point lastSweep_;
};

} // namespace HighscoreServer
