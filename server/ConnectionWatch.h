#pragma once
// The clock of every connection, beside libmicrohttpd's own idle time-out:
// a request head must be whole within the head bound of its first byte, a
// body within the body bound of its head; past it the connection is
// answered 408 and closed, whether the client is silent or trickling. The
// time a kept-alive connection waits for its next request's first byte never
// counts. At the connection limit, unfinished heads give way, oldest first.
//
// libmicrohttpd calls back only once a head is whole, so the first byte is
// seen from the kernel's count of bytes received on the connection's socket,
// looked at a few times a second by a thread of its own.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

namespace HighscoreServer {

class ConnectionWatch {
public:
    using Clock = std::chrono::steady_clock;
    struct Bounds {
        std::chrono::milliseconds head{5000};
        std::chrono::milliseconds body{5000};
        // Open connections at which unfinished heads start to give way.
        unsigned connections = 1000;
    };
    // How often the watch looks: the bounds hold to within this.
    static constexpr std::chrono::milliseconds Every{100};

    struct Watched;

    explicit ConnectionWatch(Bounds bounds);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // From libmicrohttpd's threads, in this order per connection:
    // a connection began on `socket`;
    Watched* Started(int socket);
    // its request's head is whole (the handler's first call): when its
    // first byte was seen, or now when it was not seen yet;
    Clock::time_point HeadArrived(Watched* watched);
    // its body is whole, or none is read any more: no bound of this watch
    // holds it now. False when the watch has cut it already (answered 408):
    // then it must not be served;
    bool BodyArrived(Watched* watched);
    // its answer is sent: it waits for the next request;
    void Finished(Watched* watched);
    // it is closed, before its socket is.
    void Closed(Watched* watched);

private:
    enum class Phase { Waiting, Head, Body, Serving };
    void Run();
    void Check(Clock::time_point now);
    void Cut(Watched& watched, bool answer);
    static uint64_t BytesReceived(int socket);

    const Bounds bounds_;
    std::mutex mutex_;
    std::condition_variable ending_;
    bool stopping_ = false;
    std::set<Watched*> watched_;
    std::thread thread_;
};

} // namespace HighscoreServer
