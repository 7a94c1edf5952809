#include "server/HttpServer.h"

#include "server/ListJson.h"
#include "server/ListPage.h"
#include "server/ListPages.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/RateLimit.h"
#include "server/RecordCheck.h"
#include "server/StoreThreads.h"
#include "server/Submission.h"

#include <microhttpd.h>

#include "game/GameRecord.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <netdb.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace HighscoreServer {

namespace {
using Clock = std::chrono::steady_clock;
constexpr char PlainText[] = "text/plain; charset=utf-8";
constexpr char Html[] = "text/html; charset=utf-8";

// The longest queue of connections the system lets a listening socket have:
// a burst of connects waits in it rather than for SYN retries.
unsigned ListenBacklog() {
    QFile limit(QStringLiteral("/proc/sys/net/core/somaxconn"));
    bool ok = false;
    const unsigned most = limit.open(QIODevice::ReadOnly)
                              ? QString::fromLatin1(limit.readAll()).trimmed().toUInt(&ok)
                              : 0;
    return ok && most > 0 ? most : SOMAXCONN;
}

// What a connection knows between its requests.
struct ConnectionState {
    // The current request must have arrived whole by the read time-out after this.
    Clock::time_point requestBegan = Clock::now();
};

// One request, from its head to its answer.
struct Request {
    Clock::time_point began;
    QByteArray body;
    bool answered = false;
    // A submission handed to the storage: its connection rests until
    // `stored` is set.
    bool storing = false;
    std::atomic<int> stored{-1}; // -1 not yet, then 0 or 1
    bool hidden = false;         // stored hidden, for a blocked word
    QByteArray receipt;          // given with the stored submission
    // A record's request: what it is answered once its connection resumes.
    int status = 0;
    QByteArray reply;
    // The largest body taken for this request's path.
    qsizetype bodyLimit = BodyLimitBytes;
};

constexpr char RecordPath[] = "/highscore/add_record.php";

// One call about a request: the connection it came on, where it stands, and
// what its head asks for (libmicrohttpd keeps the texts until its answer).
struct Exchange {
    MHD_Connection* connection;
    Request& request;
    const char* method;
    const char* version;
    const char* url;
};

// What a route answers to: GET and HEAD read, POST sends.
enum class Verb { Read, Send };

std::optional<Verb> VerbOf(const char* method) {
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 ||
        std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0)
        return Verb::Read;
    if (std::strcmp(method, MHD_HTTP_METHOD_POST) == 0)
        return Verb::Send;
    return std::nullopt;
}

std::string Header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? std::string(value) : std::string();
}

bool HasHeader(MHD_Connection* connection, const char* name) {
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name) != nullptr;
}

std::string PeerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return std::string();
    const sockaddr* address = info->client_addr;
    const socklen_t length =
        address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    std::array<char, NI_MAXHOST> host{};
    if (::getnameinfo(address, length, host.data(), host.size(), nullptr, 0, NI_NUMERICHOST) != 0)
        return std::string();
    return host.data();
}

// Whether the peer is this machine itself: 127.0.0.0/8 or ::1, also written
// as IPv6 (::ffff:127.x.y.z).
bool IsLoopback(const std::string& address) {
    return address == "::1" || address.rfind("127.", 0) == 0 ||
           address.rfind("::ffff:127.", 0) == 0;
}

// Compares without stopping at the first difference, so the time taken says
// nothing about how much of a token was right.
bool SameSecret(const QByteArray& a, const QByteArray& b) {
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return differ == 0;
}

bool ContainsToken(std::string text, const char* token) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find(token) != std::string::npos;
}

} // namespace

class HttpServer::Http {
public:
    Http(Storage& storage, const ServerSettings& settings)
        : storage_(storage), settings_(settings), rateLimit_(settings.rateLimitPerMinute),
          stores_(storage.StoresInBackground()
                      ? nullptr
                      : std::make_unique<StoreThreads>(settings.storeThreads)),
          replays_(std::make_unique<StoreThreads>(settings.replayThreads)),
          pages_(storage, settings.timeZone, settings.listed), routes_(MakeRoutes()) {}

    ~Http() { Shut(); }
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    std::optional<int> Bind(const QString& host, int port) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.toStdString().c_str(), std::to_string(port).c_str(), &hints,
                          &found) != 0)
            return std::nullopt;
        const bool six = found->ai_family == AF_INET6;
        sockaddr_storage address{};
        std::memcpy(&address, found->ai_addr, std::min<size_t>(found->ai_addrlen, sizeof address));
        ::freeaddrinfo(found);

        unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
        if (six)
            flags |= MHD_USE_IPv6;
        daemon_ = MHD_start_daemon(
            flags, static_cast<uint16_t>(port), nullptr, nullptr, &Http::Handle, this,
            MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
            MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(std::max(1, settings_.threads)),
            MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(settings_.connections),
            MHD_OPTION_PER_IP_CONNECTION_LIMIT,
            static_cast<unsigned>(settings_.trustProxy ? 0 : settings_.connectionsPerAddress),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT,
            static_cast<size_t>(settings_.connectionMemoryBytes), MHD_OPTION_CONNECTION_TIMEOUT,
            static_cast<unsigned>(settings_.readTimeoutSeconds), MHD_OPTION_LISTEN_BACKLOG_SIZE,
            ListenBacklog(), MHD_OPTION_NOTIFY_CONNECTION, &Http::ConnectionChanged, this,
            MHD_OPTION_NOTIFY_COMPLETED, &Http::Completed, this, MHD_OPTION_END);
        if (!daemon_)
            return std::nullopt;
        const MHD_DaemonInfo* bound = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
        return bound ? std::optional<int>(bound->port) : std::nullopt;
    }

    bool Run() {
        if (!daemon_)
            return false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_; });
        }
        Shut();
        return true;
    }

    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
    }

private:
    // No new connection; the submissions being stored are answered; then
    // every connection is closed, idle or not.
    void Shut() {
        if (!daemon_)
            return;
        Stop();
        const MHD_socket listening = MHD_quiesce_daemon(daemon_);
        if (listening != MHD_INVALID_SOCKET)
            ::close(listening);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return storing_ == 0; });
        }
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }

    static void ConnectionChanged(void* self, MHD_Connection*, void** state,
                                  MHD_ConnectionNotificationCode code) {
        auto* http = static_cast<Http*>(self);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            ++http->connectionsOpen_;
            *state = new ConnectionState;
        } else {
            --http->connectionsOpen_;
            delete static_cast<ConnectionState*>(*state);
            *state = nullptr;
        }
    }

    static ConnectionState* StateOf(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<ConnectionState*>(info->socket_context) : nullptr;
    }

    static void Completed(void* self, MHD_Connection* connection, void** context,
                          MHD_RequestTerminationCode) {
        auto* request = static_cast<Request*>(*context);
        *context = nullptr;
        // The next request on this connection has its own time from now.
        if (ConnectionState* state = StateOf(connection))
            state->requestBegan = Clock::now();
        if (!request)
            return;
        if (request->storing) {
            auto* http = static_cast<Http*>(self);
            {
                const std::lock_guard<std::mutex> lock(http->mutex_);
                --http->storing_;
            }
            http->changed_.notify_all();
        }
        delete request;
    }

    static MHD_Result Handle(void* self, MHD_Connection* connection, const char* url,
                             const char* method, const char* version, const char* upload,
                             size_t* uploadSize, void** context) {
        auto* http = static_cast<Http*>(self);
        auto* request = static_cast<Request*>(*context);
        if (!request) {
            request = new Request;
            const ConnectionState* state = StateOf(connection);
            request->began = state ? state->requestBegan : Clock::now();
            *context = request;
            Exchange exchange{connection, *request, method, version, url};
            return http->Begin(exchange);
        }
        Exchange exchange{connection, *request, method, version, url};
        if (request->answered) {
            *uploadSize = 0; // a refused body is not kept
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            const size_t size = *uploadSize;
            *uploadSize = 0;
            // No answer can be given before a body has arrived whole: one too
            // big or too slow (chunked, as its length was not known before)
            // ends its connection at once, nothing more of it read.
            if (request->body.size() + static_cast<qsizetype>(size) > request->bodyLimit)
                return http->Drop(exchange, 413);
            if (http->Late(*request))
                return http->Drop(exchange, 408);
            request->body.append(upload, static_cast<qsizetype>(size));
            return MHD_YES;
        }
        return http->Serve(exchange);
    }

    // The head has arrived: what it asks for may be refused before any body.
    MHD_Result Begin(Exchange& exchange) {
        MHD_Connection* connection = exchange.connection;
        int refused = 0;
        const bool chunked = HasHeader(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING);
        const bool length = HasHeader(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
        if (std::strcmp(exchange.url, RecordPath) == 0)
            exchange.request.bodyLimit = RecordBodyLimitBytes;
        if (Late(exchange.request))
            refused = 408;
        else if (HasHeader(connection, MHD_HTTP_HEADER_CONTENT_ENCODING))
            refused = 415; // nothing is inflated here
        else if (chunked && length)
            refused = 400;
        else if (std::strcmp(exchange.method, MHD_HTTP_METHOD_POST) == 0 && !chunked && !length)
            refused = 411;
        else if (length && std::atoll(Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH).c_str()) >
                               exchange.request.bodyLimit)
            refused = 413;
        if (refused)
            return Refuse(exchange, refused);
        return MHD_YES;
    }

    bool Late(const Request& request) const {
        return Clock::now() - request.began > std::chrono::seconds(settings_.readTimeoutSeconds);
    }

    MHD_Result Refuse(Exchange& exchange, int status) {
        const char* text = "bad request";
        switch (status) {
        case 408:
            text = "the request did not arrive in time";
            break;
        case 411:
            text = "a submission needs a Content-Length";
            break;
        case 413:
            return Answer(exchange, status,
                          QByteArrayLiteral("the body is larger than ") +
                              QByteArray::number(exchange.request.bodyLimit) + " bytes");
        case 415:
            text = "no Content-Encoding is taken";
            break;
        default:
            break;
        }
        return Answer(exchange, status, text);
    }

    // A path, what it answers to, and who answers it.
    struct Route {
        Verb verb;
        std::string path;
        std::function<MHD_Result(Exchange&)> serve;
    };

    std::vector<Route> MakeRoutes() {
        std::vector<Route> routes = {
            {Verb::Send, "/highscore/add_score.php",
             [this](Exchange& exchange) { return Submit(exchange); }},
            {Verb::Send, RecordPath, [this](Exchange& exchange) { return SubmitRecord(exchange); }},
            {Verb::Read, "/html/highscore.php",
             [this](Exchange& exchange) { return ServeListPage(exchange); }},
            {Verb::Read, "/healthz", [this](Exchange& exchange) { return ServeHealth(exchange); }},
            {Verb::Read, "/metrics", [this](Exchange& exchange) { return ServeMetrics(exchange); }},
        };
        for (const Levels::Level& level : Levels::All)
            routes.push_back({Verb::Read, LogoPath(level.number).toStdString(),
                              [this, number = level.number](Exchange& exchange) {
                                  return ServeLogo(exchange, number);
                              }});
        return routes;
    }

    // The whole request has arrived.
    MHD_Result Serve(Exchange& exchange) {
        const std::optional<Verb> verb = VerbOf(exchange.method);
        const auto route =
            std::find_if(routes_.begin(), routes_.end(), [&exchange, verb](const Route& route) {
                return route.verb == verb && route.path == exchange.url;
            });
        if (route == routes_.end())
            return Answer(exchange, 404, "not found");
        return route->serve(exchange);
    }

    MHD_Result ServeListPage(Exchange& exchange) {
        const char* s =
            MHD_lookup_connection_value(exchange.connection, MHD_GET_ARGUMENT_KIND, "s");
        const int level = ListedLevel(QString::fromUtf8(s ? s : ""));
        const char* zeit =
            MHD_lookup_connection_value(exchange.connection, MHD_GET_ARGUMENT_KIND, "zeit");
        const Period period = PeriodOf(QString::fromUtf8(zeit ? zeit : ""));
        const char* format =
            MHD_lookup_connection_value(exchange.connection, MHD_GET_ARGUMENT_KIND, "format");
        const bool json = format && std::strcmp(format, "json") == 0;
        const Clock::time_point began = Clock::now();
        const auto page =
            pages_.Page(level, period, json ? ListPages::Format::Json : ListPages::Format::Html);
        metrics_.ObservePage(Clock::now() - began);
        if (page && json)
            // Read-only data, for any meeting's page to show.
            return Answer(
                exchange, 200, *page, JsonContentType, nullptr,
                {{"Access-Control-Allow-Origin", "*"}, {"X-Content-Type-Options", "nosniff"}});
        if (!page)
            return Answer(exchange, 503,
                          QStringLiteral("Die Highscore-Liste ist gerade nicht "
                                         "erreichbar. Bitte später noch einmal.")
                              .toUtf8());
        return Answer(exchange, 200, *page, Html);
    }

    MHD_Result ServeLogo(Exchange& exchange, int level) {
        return Answer(exchange, 200, LogoPng(level), "image/png", "max-age=86400");
    }

    MHD_Result ServeMetrics(Exchange& exchange) {
        if (!settings_.metricsToken.isEmpty()) {
            const QByteArray sent =
                QByteArray::fromStdString(Header(exchange.connection, "Authorization"));
            if (!SameSecret(sent, "Bearer " + settings_.metricsToken))
                return Answer(exchange, 401, "the metrics need their bearer token", PlainText,
                              nullptr, {{"WWW-Authenticate", "Bearer"}});
        } else if (!IsLoopback(PeerAddress(exchange.connection)) ||
                   HasHeader(exchange.connection, "X-Real-IP") ||
                   HasHeader(exchange.connection, "X-Forwarded-For")) {
            return Answer(exchange, 403, "the metrics are answered to this machine only");
        }
        MetricLevels levels;
        levels.connectionsOpen = connectionsOpen_.load();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            levels.submissionsStoring = storing_;
        }
        levels.storeQueue = stores_ ? static_cast<qint64>(stores_->Waiting()) : 0;
        levels.rateLimitClients = static_cast<qint64>(rateLimit_.Clients());
        levels.databaseErrors = static_cast<qint64>(storage_.Errors());
        return Answer(exchange, 200, metrics_.Render(levels), MetricsContentType, "no-store");
    }

    MHD_Result ServeHealth(Exchange& exchange) {
        if (storage_.Answers())
            return Answer(exchange, 200, "OK");
        return Answer(exchange, 503, "the database does not answer");
    }

    MHD_Result Submit(Exchange& exchange) {
        Request& request = exchange.request;
        if (request.storing) { // back from the storage
            if (request.stored == 1) {
                metrics_.CountStored(request.hidden);
                return Answer(exchange, 200, "OK\nbeleg=" + request.receipt + "\n");
            }
            metrics_.CountRefused("database");
            return Answer(exchange, 503,
                          "the highscore list cannot take scores now, try again later");
        }
        if (!rateLimit_.Allow(ClientOf(exchange.connection))) {
            metrics_.CountRefused("rate_limited");
            return Answer(exchange, 429,
                          "too many submissions from this address, try again in a minute");
        }
        const auto parsed = ParseSubmission(request.body);
        if (const auto* reason = std::get_if<QString>(&parsed)) {
            metrics_.CountRefused("malformed");
            return Answer(exchange, 400, reason->toUtf8());
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                metrics_.CountRefused("stopping");
                return Answer(exchange, 503, "the server is stopping, try again later");
            }
            ++storing_;
        }
        const Submission& submission = std::get<Submission>(parsed);
        const QString blocked = settings_.blockedWords.Match(submission.name, submission.community);
        const QString hiddenReason =
            blocked.isEmpty() ? QString() : QStringLiteral("blocked word \"%1\"").arg(blocked);
        request.hidden = !hiddenReason.isEmpty();
        request.receipt = NewReceipt();
        request.storing = true;
        MHD_Connection* connection = exchange.connection;
        MHD_suspend_connection(connection);
        Request* waiting = &request;
        NewEntry entry{NewSubmissionId(), submission, QDateTime::currentDateTimeUtc(), hiddenReason,
                       ReceiptHash(request.receipt)};
        auto store = [this, connection, waiting, entry = std::move(entry), handed = Clock::now()] {
            storage_.Add(entry, [this, connection, waiting, handed](bool stored) {
                metrics_.ObserveStore(Clock::now() - handed);
                waiting->stored = stored ? 1 : 0;
                MHD_resume_connection(connection);
            });
        };
        // A database that stores in the background tells when it is done;
        // one that stores on the calling thread gets a store thread.
        if (stores_)
            stores_->Post(std::move(store));
        else
            store();
        return MHD_YES;
    }

    // A game's record after its score: decoded, its receipt taken and the
    // game played again on the replay threads, while the connection rests.
    MHD_Result SubmitRecord(Exchange& exchange) {
        Request& request = exchange.request;
        if (request.storing) // back from the replay
            return Answer(exchange, request.status, request.reply);
        if (!rateLimit_.Allow(ClientOf(exchange.connection)))
            return Answer(exchange, 429,
                          "too many submissions from this address, try again in a minute");
        auto parsed = ParseRecordRequest(request.body);
        if (const auto* reason = std::get_if<QString>(&parsed))
            return Answer(exchange, 400, reason->toUtf8());
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return Answer(exchange, 503, "the server is stopping, try again later");
            ++storing_;
        }
        request.storing = true;
        request.body.clear();
        MHD_Connection* connection = exchange.connection;
        MHD_suspend_connection(connection);
        Request* waiting = &request;
        auto check = [this, connection, waiting,
                      sent = std::get<RecordRequest>(std::move(parsed))] {
            std::tie(waiting->status, waiting->reply) = CheckRecordOf(sent);
            MHD_resume_connection(connection);
        };
        if (!replays_->Offer(std::move(check), static_cast<size_t>(settings_.replayQueue))) {
            request.status = 503;
            request.reply = "too many records wait to be checked, try again later";
            MHD_resume_connection(connection);
        }
        return MHD_YES;
    }

    // On a replay thread: the answer to a record and its receipt.
    std::pair<int, QByteArray> CheckRecordOf(const RecordRequest& sent) {
        const GameRecord::Decoded decoded = GameRecord::Decode(sent.record);
        if (!decoded.record)
            return {422, decoded.refusal};
        const QByteArray hash = ReceiptHash(sent.receipt);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const std::optional<Receipt> receipt =
            storage_.FindReceipt(hash, now, settings_.receiptValidSeconds);
        if (!receipt)
            return {503, "the highscore list cannot take records now, try again later"};
        switch (receipt->state) {
        case Receipt::State::Unknown:
            return {404, "no score was answered with this receipt"};
        case Receipt::State::Used:
            return {410, "this receipt has been used already"};
        case Receipt::State::Expired:
            return {410, "this receipt has expired"};
        case Receipt::State::Open:
            break;
        }
        // Played again before the receipt is used: one write a record.
        const char* mismatch = CheckRecord(*decoded.record, receipt->level, receipt->score);
        const std::optional<bool> used =
            storage_.UseReceipt(hash, now, settings_.receiptValidSeconds, mismatch == nullptr);
        if (!used)
            return {503, "the highscore list cannot take records now, try again later"};
        if (!*used)
            return {410, "this receipt has been used already"};
        if (mismatch)
            return {422, mismatch};
        return {200, "OK"};
    }

    std::string ClientOf(MHD_Connection* connection) const {
        if (settings_.trustProxy && HasHeader(connection, "X-Real-IP"))
            return Header(connection, "X-Real-IP");
        return PeerAddress(connection);
    }

    MHD_Result Drop(Exchange& exchange, int status) {
        exchange.request.answered = true;
        Log(exchange, status);
        return MHD_NO;
    }

    void Log(const Exchange& exchange, int status) {
        metrics_.CountRequest(
            Metrics::RouteOf(QString::fromLatin1(exchange.method), QString::fromUtf8(exchange.url)),
            status);
        const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(
            Clock::now() - exchange.request.began);
        LogLine(RequestLogLine(QString::fromLatin1(exchange.method),
                               QString::fromUtf8(exchange.url), status, taken.count()));
    }

    using Headers = std::initializer_list<std::pair<const char*, const char*>>;
    MHD_Result Answer(Exchange& exchange, int status, const QByteArray& body,
                      const char* type = PlainText, const char* cacheControl = nullptr,
                      Headers headers = {}) {
        exchange.request.answered = true;
        MHD_Response* response = MHD_create_response_from_buffer(
            static_cast<size_t>(body.size()), const_cast<char*>(body.constData()),
            MHD_RESPMEM_MUST_COPY);
        if (!response)
            return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
        if (cacheControl)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, cacheControl);
        for (const auto& [name, value] : headers)
            MHD_add_response_header(response, name, value);
        // HTTP/1.0 ends after its answer, whatever its Connection says; so does
        // a refused request, whose rest would look like the next one.
        const bool refused =
            status == 400 || status == 408 || status == 411 || status == 413 || status == 415;
        if (refused || std::strcmp(exchange.version, MHD_HTTP_VERSION_1_1) != 0 ||
            ContainsToken(Header(exchange.connection, MHD_HTTP_HEADER_CONNECTION), "close") ||
            Stopping())
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result queued =
            MHD_queue_response(exchange.connection, static_cast<unsigned>(status), response);
        MHD_destroy_response(response);
        Log(exchange, status);
        return queued;
    }

    bool Stopping() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    Storage& storage_;
    const ServerSettings settings_;
    RateLimit rateLimit_;
    std::unique_ptr<StoreThreads> stores_; // none when the storage tells when it is done
    std::unique_ptr<StoreThreads> replays_;
    ListPages pages_;
    Metrics metrics_;
    std::atomic<qint64> connectionsOpen_{0};
    const std::vector<Route> routes_;
    MHD_Daemon* daemon_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    int storing_ = 0; // submissions handed to the storage, not yet answered
};

HttpServer::HttpServer(Storage& storage, const ServerSettings& settings)
    : http_(std::make_unique<Http>(storage, settings)) {}

HttpServer::~HttpServer() = default;

std::optional<int> HttpServer::Bind(const QString& host, int port) {
    return http_->Bind(host, port);
}

bool HttpServer::Run() {
    return http_->Run();
}

void HttpServer::Stop() {
    http_->Stop();
}

} // namespace HighscoreServer
