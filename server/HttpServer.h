#pragma once
// The highscore server's HTTP side: the submission, the list page, the
// logos and the health check, on cpp-httplib's worker threads.

#include "server/Storage.h"

#include <QString>
#include <memory>
#include <optional>

namespace HighscoreServer {

// A request must have arrived whole this long after it was accepted; a client
// that trickles holds its worker no longer than this.
constexpr int ReadTimeoutSeconds = 5;
// A bigger submission body is refused with 413.
constexpr int BodyLimitBytes = 4096;

struct ServerSettings {
    // Workers: each serves one connection at a time and keeps its own
    // database connection. More than a few dozen clients trickling at once
    // are needed to keep a submission waiting until the read time-out.
    int threads = 64;
    // Submissions per client address and minute; 0 for no limit.
    int rateLimitPerMinute = 10;
    // The client address is the proxy's X-Real-IP header.
    bool trustProxy = false;
};

class HttpServer {
public:
    HttpServer(Storage& storage, const ServerSettings& settings);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds to `host` and `port` (0 for a free one); the port bound, or none.
    std::optional<int> Bind(const QString& host, int port);
    // Serves until Stop() is called; false when serving failed.
    bool Run();
    // From any thread.
    void Stop();

private:
    class Http;
    std::unique_ptr<Http> http_;
};

} // namespace HighscoreServer
