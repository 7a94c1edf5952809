#include "server/RateLimit.h"

namespace HighscoreServer {

RateLimit::RateLimit(int perMinute) : perMinute_(perMinute) {}

bool RateLimit::Allow(const std::string& client, Clock::time_point now) {
    if (perMinute_ <= 0)
        return true;
    const std::lock_guard<std::mutex> lock(mutex_);
    ForgetQuietClients(now);
    auto& times = recent_[client];
    while (!times.empty() && now - times.front() >= Window)
        times.pop_front();
    if (times.size() >= static_cast<size_t>(perMinute_))
        return false;
    times.push_back(now);
    return true;
}

// Once a minute at most: the memory stays in proportion to the clients of
// the last minute.
void RateLimit::ForgetQuietClients(Clock::time_point now) {
    if (now - lastSweep_ < Window)
        return;
    lastSweep_ = now;
    for (auto it = recent_.begin(); it != recent_.end();) {
        if (it->second.empty() || now - it->second.back() >= Window)
            it = recent_.erase(it);
        else
            ++it;
    }
}

} // namespace HighscoreServer
