#pragma once
// How many submissions one client may send a minute. Kept in memory only, per
// server instance. A client is an IPv4 address, or an IPv6 /64 (one line of a
// provider hands out a whole /64). The table is bounded: past MaxClients the
// client that was heard from longest ago goes first, and one quiet for a
// minute goes anyway.

#include <chrono>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace HighscoreServer {

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds Window{60};
    // Enough for every player of a busy evening; the memory per client is in
    // server/README.md.
    static constexpr size_t MaxClients = 50000;

    // 0 lets every submission through.
    explicit RateLimit(int perMinute);

    // Whether `address` may submit now; counts the submission when it may.
    bool Allow(const std::string& address, Clock::time_point now = Clock::now());
    // Clients in the table now.
    size_t Clients();

    // The client an address counts for: "4" and its four bytes, "6" and the
    // first eight; an IPv4 address written as IPv6 (::ffff:a.b.c.d) counts as
    // IPv4. Anything that is no address counts as its own text, cut to the
    // length of the longest address.
    static std::string ClientOf(const std::string& address);

private:
    struct Client {
        std::vector<Clock::time_point> times; // of its counted submissions, oldest first
        std::list<std::string>::iterator age; // its place in heard_
    };
    void Forget(Clock::time_point now);

    const int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Client> clients_;
    std::list<std::string> heard_; // the clients, the one heard from longest ago first
};

} // namespace HighscoreServer
