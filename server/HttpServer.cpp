#include "server/HttpServer.h"

#include "server/ListPage.h"
#include "server/ListPages.h"
#include "server/Log.h"
#include "server/RateLimit.h"
#include "server/Submission.h"

#include <httplib.h>

#include <QDateTime>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace HighscoreServer {

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds ReadTimeout{ReadTimeoutSeconds};
// Sending an answer waits this long for the client to take each piece.
constexpr int WriteTimeoutMilliseconds = 5000;
constexpr char PlainText[] = "text/plain; charset=utf-8";

// What the worker thread knows of the exchange it is serving.
struct Exchange {
    Clock::time_point accepted; // the current request's time starts here
    bool closeAfter = false;    // the connection ends after this answer, and says so
};
thread_local Exchange exchange;

// cpp-httplib's thread pool, noting when each connection was accepted: a
// connection that waited in the queue has that much less time to arrive.
class AcceptedQueue final : public httplib::TaskQueue {
public:
    explicit AcceptedQueue(size_t threads) : pool_(threads) {}
    void enqueue(std::function<void()> serve) override {
        pool_.enqueue([serve = std::move(serve), accepted = Clock::now()] {
            exchange.accepted = accepted;
            serve();
        });
    }
    void shutdown() override { pool_.shutdown(); }

private:
    httplib::ThreadPool pool_;
};

bool WaitFor(int socket, short events, int milliseconds) {
    pollfd watched{socket, events, 0};
    int ready;
    do
        ready = ::poll(&watched, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

void AddressOf(int (*get)(int, sockaddr*, socklen_t*), int socket, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (get(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host.data(), host.size(),
                      service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host.data();
        port = std::atoi(service.data());
    }
}

// A connection whose request must be complete by a deadline, however the
// client spreads its bytes. (cpp-httplib's own read time-out starts again
// with every byte, so one byte a second would hold a worker for hours.)
class DeadlineStream final : public httplib::Stream {
public:
    explicit DeadlineStream(int socket) : socket_(socket) {}

    void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    bool WaitForNextRequest(std::chrono::seconds idle) const {
        return Buffered() ||
               WaitFor(socket_, POLLIN, static_cast<int>(std::chrono::milliseconds(idle).count()));
    }

    bool is_readable() const override { return Buffered() || WaitFor(socket_, POLLIN, TimeLeft()); }
    bool is_writable() const override {
        return WaitFor(socket_, POLLOUT, WriteTimeoutMilliseconds);
    }

    ssize_t read(char* ptr, size_t size) override {
        if (!Buffered()) {
            const ssize_t got = Fill();
            if (got <= 0)
                return got;
        }
        const size_t taken = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_.data() + begin_, taken);
        begin_ += taken;
        return static_cast<ssize_t>(taken);
    }

    // Whether the request that is arriving is HTTP/1.0, from its first line,
    // which stays in the buffer for cpp-httplib to read. (Its own answer to
    // HTTP/1.0 would announce a kept-alive connection.)
    bool ArrivingRequestIsHttp10() {
        for (;;) {
            const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_);
            const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
            const auto lineEnd = std::find(first, last, '\n');
            if (lineEnd != last) {
                std::string line(first, lineEnd);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line.size() >= 9 && line.compare(line.size() - 9, 9, " HTTP/1.0") == 0;
            }
            if (end_ == buffer_.size() && begin_ == 0)
                return false; // a line this long is refused anyway
            if (Fill() <= 0)
                return false;
        }
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable())
            return -1;
        ssize_t sent;
        do
            sent = ::send(socket_, ptr, size, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        AddressOf(::getpeername, socket_, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        AddressOf(::getsockname, socket_, ip, port);
    }
    socket_t socket() const override { return socket_; }

private:
    bool Buffered() const { return begin_ < end_; }

    // More bytes behind those already buffered, as recv() counts them: 0 when
    // the client closed, -1 when the deadline passed. Past the deadline a
    // request already sent whole is still read.
    ssize_t Fill() {
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (end_ == buffer_.size() || !WaitFor(socket_, POLLIN, TimeLeft()))
            return -1;
        ssize_t got;
        do
            got = ::recv(socket_, buffer_.data() + end_, buffer_.size() - end_, 0);
        while (got < 0 && errno == EINTR);
        if (got > 0)
            end_ += static_cast<size_t>(got);
        return got;
    }
    int TimeLeft() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, ReadTimeoutSeconds * 1000));
    }

    int socket_;
    Clock::time_point deadline_;
    std::array<char, 4096> buffer_{};
    size_t begin_ = 0, end_ = 0;
};

void Answer(httplib::Response& response, int status, const std::string& body,
            const char* type = PlainText) {
    response.status = status;
    response.set_content(body, type);
}

const char* StatusText(int status) {
    switch (status) {
    case 400:
        return "bad request";
    case 404:
        return "not found";
    case 413:
        return "the body is larger than 4096 bytes";
    default:
        return "cannot answer this";
    }
}
} // namespace

class HttpServer::Http final : public httplib::Server {
public:
    Http(Storage& storage, const ServerSettings& settings)
        : storage_(storage), settings_(settings), rateLimit_(settings.rateLimitPerMinute),
          pages_(storage) {
        const auto threads = static_cast<size_t>(std::max(1, settings.threads));
        new_task_queue = [threads] { return new AcceptedQueue(threads); };
        // Not the default SO_REUSEPORT: a second server on a port in use must fail.
        set_socket_options([](socket_t socket) {
            const int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        set_payload_max_length(BodyLimitBytes);
        set_keep_alive_timeout(ReadTimeoutSeconds);
        set_logger([](const httplib::Request& request, const httplib::Response& response) {
            const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(
                Clock::now() - exchange.accepted);
            LogLine(RequestLogLine(QString::fromStdString(request.method),
                                   QString::fromStdString(request.path), response.status,
                                   taken.count()));
        });
        set_error_handler([](const httplib::Request&, httplib::Response& response) {
            if (!response.body.empty())
                return; // one of our own answers
            Answer(response, response.status, StatusText(response.status));
            // The rest of a body too big to read, or of a request that could not
            // be read, would look like the next request.
            if ((response.status == 413 || response.status == 400) && !exchange.closeAfter) {
                exchange.closeAfter = true;
                response.set_header("Connection", "close"); // cpp-httplib has not said so
            }
        });
        Post(R"(/highscore/add_score\.php)",
             [this](const httplib::Request& request, httplib::Response& response) {
                 Submit(request, response);
             });
        Get(R"(/html/highscore\.php)",
            [this](const httplib::Request& request, httplib::Response& response) {
                const int level = ListedLevel(QString::fromStdString(request.get_param_value("s")));
                const auto page = pages_.Page(level);
                if (!page)
                    return Answer(response, 503,
                                  QStringLiteral("Die Highscore-Liste ist gerade nicht "
                                                 "erreichbar. Bitte später noch einmal.")
                                      .toStdString());
                Answer(response, 200, page->toStdString(), "text/html; charset=utf-8");
            });
        Get(R"(/html/logo_([1-4])\.png)",
            [](const httplib::Request& request, httplib::Response& response) {
                const int level = std::stoi(request.matches[1].str());
                Answer(response, 200, LogoPng(level).toStdString(), "image/png");
                response.set_header("Cache-Control", "max-age=86400");
            });
        Get("/healthz", [this](const httplib::Request&, httplib::Response& response) {
            if (storage_.Answers())
                Answer(response, 200, "OK");
            else
                Answer(response, 503, "the database does not answer");
        });
    }

private:
    void Submit(const httplib::Request& request, httplib::Response& response) {
        if (!rateLimit_.Allow(ClientOf(request)))
            return Answer(response, 429,
                          "too many submissions from this address, try again in a minute");
        const auto parsed = ParseSubmission(QByteArray::fromStdString(request.body));
        if (const auto* reason = std::get_if<QString>(&parsed))
            return Answer(response, 400, reason->toStdString());
        if (!storage_.Add(std::get<Submission>(parsed), QDateTime::currentDateTimeUtc()))
            return Answer(response, 503,
                          "the highscore list cannot take scores now, try again later");
        Answer(response, 200, "OK");
    }

    std::string ClientOf(const httplib::Request& request) const {
        if (settings_.trustProxy && request.has_header("X-Real-IP"))
            return request.get_header_value("X-Real-IP");
        return request.remote_addr;
    }

    // cpp-httplib's own loop, with a deadline for each request and HTTP/1.0
    // closed after its answer whatever its Connection header says.
    bool process_and_close_socket(socket_t socket) override {
        const int yes = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        bool served = true;
        {
            DeadlineStream stream(socket);
            bool closed = false;
            for (size_t count = 0; served && !closed && count < keep_alive_max_count_; ++count) {
                if (count > 0) {
                    if (!stream.WaitForNextRequest(std::chrono::seconds(keep_alive_timeout_sec_)))
                        break;
                    exchange.accepted = Clock::now();
                }
                stream.SetDeadline(exchange.accepted + ReadTimeout);
                exchange.closeAfter = count + 1 == keep_alive_max_count_ || !is_running() ||
                                      stream.ArrivingRequestIsHttp10();
                served = process_request(stream, exchange.closeAfter, closed, nullptr);
                if (exchange.closeAfter)
                    closed = true;
            }
        }
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return served;
    }

    Storage& storage_;
    const ServerSettings settings_;
    RateLimit rateLimit_;
    ListPages pages_;
};

HttpServer::HttpServer(Storage& storage, const ServerSettings& settings)
    : http_(std::make_unique<Http>(storage, settings)) {}

HttpServer::~HttpServer() = default;

std::optional<int> HttpServer::Bind(const QString& host, int port) {
    const std::string name = host.toStdString();
    if (port == 0) {
        const int bound = http_->bind_to_any_port(name);
        return bound > 0 ? std::optional<int>(bound) : std::nullopt;
    }
    return http_->bind_to_port(name, port) ? std::optional<int>(port) : std::nullopt;
}

bool HttpServer::Run() {
    return http_->listen_after_bind();
}

void HttpServer::Stop() {
    http_->stop();
}

} // namespace HighscoreServer
