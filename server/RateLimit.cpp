#include "server/RateLimit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>

namespace HighscoreServer {

RateLimit::RateLimit(int perMinute) : perMinute_(perMinute) {}

std::string RateLimit::ClientOf(const std::string& address) {
    std::array<unsigned char, 16> bytes{};
    if (::inet_pton(AF_INET, address.c_str(), bytes.data()) == 1)
        return '4' + std::string(bytes.begin(), bytes.begin() + 4);
    // No address is longer than an IPv6 address written out in full.
    if (::inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1)
        return address.substr(0, INET6_ADDRSTRLEN);
    constexpr std::array<unsigned char, 12> MappedIpv4 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(MappedIpv4.begin(), MappedIpv4.end(), bytes.begin()))
        return '4' + std::string(bytes.begin() + 12, bytes.end());
    return '6' + std::string(bytes.begin(), bytes.begin() + 8);
}

bool RateLimit::Allow(const std::string& address, Clock::time_point now) {
    if (perMinute_ <= 0)
        return true;
    const std::string key = ClientOf(address);
    const std::lock_guard<std::mutex> lock(mutex_);
    Forget(now);
    auto [found, made] = clients_.try_emplace(key);
    Client& client = found->second;
    if (made) {
        client.age = heard_.insert(heard_.end(), key);
        // As many times as it may count, no more (for a limit of the usual size).
        client.times.reserve(std::min<size_t>(static_cast<size_t>(perMinute_), 64));
    } else {
        heard_.splice(heard_.end(), heard_, client.age);
    }
    const auto recent = std::find_if(client.times.begin(), client.times.end(),
                                     [now](Clock::time_point t) { return now - t < Window; });
    client.times.erase(client.times.begin(), recent);
    if (client.times.size() >= static_cast<size_t>(perMinute_))
        return false;
    client.times.push_back(now);
    if (clients_.size() > MaxClients) {
        clients_.erase(heard_.front());
        heard_.pop_front();
    }
    return true;
}

size_t RateLimit::Clients() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return clients_.size();
}

// The clients heard from longest ago stand first: those quiet for a minute
// have nothing left to count.
void RateLimit::Forget(Clock::time_point now) {
    while (!heard_.empty()) {
        const auto oldest = clients_.find(heard_.front());
        if (!oldest->second.times.empty() && now - oldest->second.times.back() < Window)
            return;
        clients_.erase(oldest);
        heard_.pop_front();
    }
}

} // namespace HighscoreServer
