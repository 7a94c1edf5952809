#pragma once
// A TCP proxy of the tests' own between the highscore server and a
// PostgreSQL, on a free local port: it passes every byte on both ways, and
// while told to, cuts each connection right after PostgreSQL's answer to the
// first INSERT on it has been passed on, so the entry is committed but its
// sender never hears whether.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class PostgresProxy {
public:
    // To PostgreSQL on 127.0.0.1:targetPort; Port() is 0 when it could not listen.
    explicit PostgresProxy(int targetPort);
    ~PostgresProxy();
    PostgresProxy(const PostgresProxy&) = delete;
    PostgresProxy& operator=(const PostgresProxy&) = delete;

    int Port() const { return port_; }
    // From now on each connection is cut after the answer to its first INSERT.
    void CutAfterInsert(bool cut) { cutting_ = cut; }
    // Cuts every connection open now, as a lost network does: no word from
    // PostgreSQL, no error code, just a reset.
    void CutAll() { cutAll_ = true; }
    // How many connections were cut so far.
    int Cuts() const { return cuts_; }

private:
    struct Pair;
    void Serve();
    bool Pass(Pair& pair, bool fromServer);

    const int targetPort_;
    int listening_ = -1;
    int port_ = 0;
    std::atomic<bool> cutting_{false}, cutAll_{false}, stopping_{false};
    std::atomic<int> cuts_{0};
    std::thread thread_;
};
