#pragma once
// The highscore server's HTTP side: the submission, the list page, the
// logos and the health check, on GNU libmicrohttpd's epoll threads.

#include "server/BlockedWords.h"
#include "server/Periods.h"
#include "server/Storage.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <optional>

namespace HighscoreServer {

// A bigger submission body is refused with 413, chunked or not. A record's
// body has its own bound (RecordBodyLimitBytes).
constexpr int BodyLimitBytes = 4096;

struct ServerSettings {
    // The HTTP threads: each serves many connections at once, reading and
    // writing whatever is ready, and keeps its own database connection for the
    // list page. A connection that waits or trickles costs memory, not a thread.
    int threads = 4;
    // Threads that hand submissions to a database that stores on the calling
    // thread (PostgreSQL) and wait for the commit, while the connections they
    // answer rest. SQLite's writer needs none.
    int storeThreads = 16;
    // Submissions per client address and minute; 0 for no limit.
    int rateLimitPerMinute = 10;
    // The client address is the proxy's X-Real-IP header.
    bool trustProxy = false;
    // A request head must have arrived whole this long after its first byte,
    // and its body this long after its head (408 and closed else); the time a
    // kept-alive connection waits for the next request's first byte does not
    // count. A connection silent for one second more is closed.
    int readTimeoutSeconds = 5;
    // Open connections at most, in all and from one address (0: no limit for
    // an address, as behind a proxy). A trickler is bound by these alone.
    int connections = 1000;
    int connectionsPerAddress = 128;
    // What one connection may take for its request head and buffers.
    int connectionMemoryBytes = 32 * 1024;
    // A submission whose name or community holds one of these is stored
    // hidden, for a maker to look at.
    BlockedWords blockedWords;
    // The calendar of the boards of a day, a week and a month, and of the
    // dates on the lists.
    QTimeZone timeZone{QByteArray(DefaultTimeZone)};
    // Empty: /metrics is answered to this machine only (a peer on loopback,
    // not through a proxy). Else to whoever sends it as a bearer token.
    QByteArray metricsToken;
    // Threads that play records again, and how many records may wait for
    // them (503 beyond); none of them is an HTTP or a store thread.
    int replayThreads = 2;
    int replayQueue = 16;
    // How long after its score a record is taken (410 after).
    int receiptValidSeconds = 10 * 60;
    // Which entries the list pages show: verified ones, or all with the
    // unverified ones marked.
    Listed listed = Listed::Verified;
};

// The connection limit of `settings`, lowered so that the server's own
// descriptors (database, threads) fit beside it under the process's limit on
// open descriptors (raised to its hard limit first): a server that ran out
// would fail every accept at once. Says so in one log line when it lowers it.
int ConnectionsTheDescriptorsAllow(const ServerSettings& settings);

class HttpServer {
public:
    HttpServer(Storage& storage, const ServerSettings& settings);
    // Stops serving if Run() did not.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds to `host` and `port` (0 for a free one) and begins to serve; the
    // port bound, or none.
    std::optional<int> Bind(const QString& host, int port);
    // Serves until Stop() is called, then closes new connections, answers the
    // submissions being stored, closes the rest and returns; false when it was
    // never bound.
    bool Run();
    // From any thread, as often as wanted.
    void Stop();

private:
    class Http;
    std::unique_ptr<Http> http_;
};

} // namespace HighscoreServer
