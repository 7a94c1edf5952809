#include "server/ConnectionWatch.h"

#include <algorithm>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

namespace HighscoreServer {

namespace {
constexpr char TooLate[] = "HTTP/1.1 408 Request Timeout\r\n"
                           "Connection: close\r\n"
                           "Content-Type: text/plain; charset=utf-8\r\n"
                           "Content-Length: 34\r\n"
                           "\r\n"
                           "the request did not arrive in time";
} // namespace

struct ConnectionWatch::Watched {
    int socket = -1;
    Phase phase = Phase::Waiting;
    Clock::time_point since = Clock::now(); // of the phase
    uint64_t bytesBefore = 0;               // received before the request now awaited
    bool cut = false;                       // answered 408 or shut: its reading side goes next
    bool shut = false;
};

ConnectionWatch::ConnectionWatch(Bounds bounds) : bounds_(bounds), thread_([this] { Run(); }) {}

ConnectionWatch::~ConnectionWatch() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    ending_.notify_one();
    thread_.join();
    for (Watched* watched : watched_)
        delete watched;
}

ConnectionWatch::Watched* ConnectionWatch::Started(int socket) {
    auto* watched = new Watched;
    watched->socket = socket;
    const std::lock_guard<std::mutex> lock(mutex_);
    watched_.insert(watched);
    return watched;
}

ConnectionWatch::Clock::time_point ConnectionWatch::HeadArrived(Watched* watched) {
    const Clock::time_point now = Clock::now();
    const std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point began = watched->phase == Phase::Head ? watched->since : now;
    watched->phase = Phase::Body;
    watched->since = now;
    return began;
}

bool ConnectionWatch::BodyArrived(Watched* watched) {
    const std::lock_guard<std::mutex> lock(mutex_);
    watched->phase = Phase::Serving;
    return !watched->cut;
}

void ConnectionWatch::Finished(Watched* watched) {
    const uint64_t received = BytesReceived(watched->socket);
    const std::lock_guard<std::mutex> lock(mutex_);
    watched->phase = Phase::Waiting;
    watched->since = Clock::now();
    watched->bytesBefore = received;
}

void ConnectionWatch::Closed(Watched* watched) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        watched_.erase(watched);
    }
    delete watched;
}

uint64_t ConnectionWatch::BytesReceived(int socket) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return 0;
    return info.tcpi_bytes_received;
}

// Answers 408 when asked (nothing of an answer has been written yet: the
// head or body is still coming) and ends the sending side; the reading side
// follows at the next look, so the client can read the answer first, and
// libmicrohttpd, reading the end, closes the connection.
void ConnectionWatch::Cut(Watched& watched, bool answer) {
    if (answer)
        ::send(watched.socket, TooLate, sizeof TooLate - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(watched.socket, SHUT_WR);
    watched.cut = true;
}

void ConnectionWatch::Check(Clock::time_point now) {
    std::vector<Watched*> unfinished; // heads not whole, the oldest first once sorted
    for (Watched* watched : watched_) {
        if (watched->cut) {
            if (!watched->shut)
                ::shutdown(watched->socket, SHUT_RD);
            watched->shut = true;
            continue;
        }
        if (watched->phase == Phase::Waiting &&
            BytesReceived(watched->socket) > watched->bytesBefore) {
            watched->phase = Phase::Head;
            watched->since = now;
        }
        if (watched->phase == Phase::Head && now - watched->since > bounds_.head) {
            Cut(*watched, true);
            continue;
        }
        if (watched->phase == Phase::Body && now - watched->since > bounds_.body) {
            Cut(*watched, true);
            continue;
        }
        if (watched->phase == Phase::Waiting || watched->phase == Phase::Head)
            unfinished.push_back(watched);
    }
    // At the limit: room for a connection waiting to be taken, from the
    // connections that have not yet said what they want.
    if (watched_.size() < bounds_.connections || unfinished.empty())
        return;
    const size_t room = std::max<size_t>(1, bounds_.connections / 50);
    const size_t count = std::min(room, unfinished.size());
    std::partial_sort(unfinished.begin(), unfinished.begin() + static_cast<std::ptrdiff_t>(count),
                      unfinished.end(),
                      [](const Watched* a, const Watched* b) { return a->since < b->since; });
    for (size_t i = 0; i < count; ++i)
        Cut(*unfinished[i], unfinished[i]->phase == Phase::Head);
}

void ConnectionWatch::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        Check(Clock::now());
        ending_.wait_for(lock, Every);
    }
}

} // namespace HighscoreServer
