#include "server/HttpServer.h"

#include "game/GameRecord.h"
#include "server/ConnectionWatch.h"
#include "server/ListJson.h"
#include "server/ListPage.h"
#include "server/ListPages.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/RateLimit.h"
#include "server/RecordCheck.h"
#include "server/SameSecret.h"
#include "server/StoreThreads.h"
#include "server/Submission.h"
#include "server/Texts.h"
#include "server/Timers.h"

#include <microhttpd.h>

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <arpa/inet.h>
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
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <vector>

namespace HighscoreServer {

namespace {
using Clock = std::chrono::steady_clock;
constexpr char PlainText[] = "text/plain; charset=utf-8";
constexpr char Html[] = "text/html; charset=utf-8";
// The longest a list page or the health check waits for a store thread;
// past it the answer is 503. Above the storage's own bound on PostgreSQL,
// so the reason it gives is what normally comes back.
constexpr std::chrono::milliseconds ReadBound{4500};
constexpr std::chrono::milliseconds HealthBound{4500};
// Connections served at the least, however low the descriptor limit.
constexpr int MinimumConnections = 4;
// A connection silent this much longer than the read time-out is closed by
// libmicrohttpd: a request that began is answered 408 by then.
constexpr int IdleGraceSeconds = 1;
// How long a list page at hand waits for its entries to be read again.
constexpr std::chrono::milliseconds StaleBound{250};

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

// Headers an answer carries beside its type: names and values that live as
// long as the program.
using Headers = std::vector<std::pair<const char*, const char*>>;

// An answer as a handler gives it.
struct Reply {
    int status = 0;
    QByteArray body;
    const char* type = PlainText;
    Headers headers = {};
};

// The answer to a request whose connection rests meanwhile: given by
// whoever comes first, the store thread doing its work or the bound on it.
struct Deferred {
    std::mutex mutex;
    bool settled = false;
    Reply reply;
};

// One request, from its head to its answer.
struct Request {
    Clock::time_point began;     // its first byte, as far as it was seen
    Clock::time_point headEnded; // its body must follow within the read time-out
    QByteArray body;
    bool answered = false;
    std::shared_ptr<Deferred> deferred; // while or once its connection rested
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

// The language a request asks its texts in.
Language LanguageOf(MHD_Connection* connection) {
    return HighscoreServer::LanguageOf(
        QByteArray::fromStdString(Header(connection, "Accept-Language")));
}

// An answer whose text follows the request's Accept-Language says so to caches.
Headers ByLanguage() {
    return {{"Vary", "Accept-Language"}};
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

// The list as JSON is read-only data, for any meeting's page to show.
Headers JsonHeaders() {
    return {{"Access-Control-Allow-Origin", "*"}, {"X-Content-Type-Options", "nosniff"}};
}

// Exactly the coding "chunked", in any case, blanks around it allowed.
bool IsChunked(std::string coding) {
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    coding.erase(coding.begin(), std::find_if_not(coding.begin(), coding.end(), blank));
    coding.erase(std::find_if_not(coding.rbegin(), coding.rend(), blank).base(), coding.end());
    std::transform(coding.begin(), coding.end(), coding.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return coding == "chunked";
}

// An IPv4 or IPv6 address as text, nothing else.
bool IsAddress(const std::string& text) {
    in6_addr six{};
    in_addr four{};
    return ::inet_pton(AF_INET, text.c_str(), &four) == 1 ||
           ::inet_pton(AF_INET6, text.c_str(), &six) == 1;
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
          pages_(storage, settings.timeZone, settings.listed), routes_(MakeRoutes()),
          watch_({std::chrono::seconds(settings.readTimeoutSeconds),
                  std::chrono::seconds(settings.readTimeoutSeconds),
                  static_cast<unsigned>(settings.connections)}),
          stores_(settings.storeThreads), replays_(settings.replayThreads) {}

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
            flags, static_cast<uint16_t>(port), &Http::TakesConnection, this, &Http::Handle, this,
            MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
            MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(std::max(1, settings_.threads)),
            MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(settings_.connections),
            MHD_OPTION_PER_IP_CONNECTION_LIMIT,
            static_cast<unsigned>(settings_.trustProxy ? 0 : settings_.connectionsPerAddress),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT,
            static_cast<size_t>(settings_.connectionMemoryBytes), MHD_OPTION_CONNECTION_TIMEOUT,
            static_cast<unsigned>(settings_.readTimeoutSeconds + IdleGraceSeconds),
            MHD_OPTION_LISTEN_BACKLOG_SIZE, ListenBacklog(), MHD_OPTION_NOTIFY_CONNECTION,
            &Http::ConnectionChanged, this, MHD_OPTION_NOTIFY_COMPLETED, &Http::Completed, this,
            MHD_OPTION_END);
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
        // New connections are closed as they come (TakesConnection), not
        // kept out by quiescing the daemon: libmicrohttpd 0.9.75's quiesce
        // races its own epoll threads over the listening socket and, lost,
        // ends the program.
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return resting_ == 0; });
        }
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }

    static MHD_Result TakesConnection(void* self, const sockaddr*, socklen_t) {
        return static_cast<Http*>(self)->Stopping() ? MHD_NO : MHD_YES;
    }

    static void ConnectionChanged(void* self, MHD_Connection* connection, void** state,
                                  MHD_ConnectionNotificationCode code) {
        auto* http = static_cast<Http*>(self);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            ++http->connectionsOpen_;
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            *state = http->watch_.Started(info ? info->connect_fd : -1);
        } else {
            --http->connectionsOpen_;
            http->watch_.Closed(static_cast<ConnectionWatch::Watched*>(*state));
            *state = nullptr;
        }
    }

    static ConnectionWatch::Watched* WatchedOf(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<ConnectionWatch::Watched*>(info->socket_context) : nullptr;
    }

    static void Completed(void* self, MHD_Connection* connection, void** context,
                          MHD_RequestTerminationCode) {
        auto* http = static_cast<Http*>(self);
        auto* request = static_cast<Request*>(*context);
        *context = nullptr;
        // The next request on this connection has its own time from its first byte.
        if (ConnectionWatch::Watched* watched = WatchedOf(connection))
            http->watch_.Finished(watched);
        if (!request)
            return;
        if (request->deferred) {
            // Only a stop waits for the last of them: no thread is woken for
            // the others.
            bool last = false;
            {
                const std::lock_guard<std::mutex> lock(http->mutex_);
                last = --http->resting_ == 0 && http->stopping_;
            }
            if (last)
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
            ConnectionWatch::Watched* watched = WatchedOf(connection);
            request->headEnded = Clock::now();
            request->began = watched ? http->watch_.HeadArrived(watched) : request->headEnded;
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
        else if (chunked && !IsChunked(Header(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING)))
            refused = 501; // no other coding is decoded here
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

    std::chrono::seconds ReadTimeout() const {
        return std::chrono::seconds(settings_.readTimeoutSeconds);
    }

    bool Late(const Request& request) const {
        return request.headEnded - request.began > ReadTimeout();
    }

    MHD_Result Refuse(Exchange& exchange, int status) {
        const Text* text = &Texts::BadRequest;
        switch (status) {
        case 408:
            text = &Texts::TooSlow;
            break;
        case 411:
            text = &Texts::LengthNeeded;
            break;
        case 413:
            text = &Texts::TooLarge;
            break;
        case 415:
            text = &Texts::NoEncoding;
            break;
        case 501:
            text = &Texts::OnlyChunked;
            break;
        default:
            break;
        }
        const QString said = In(LanguageOf(exchange.connection), *text);
        return Say(exchange, status, status == 413 ? said.arg(exchange.request.bodyLimit) : said);
    }

    // A text for a person, in the language the request asks for.
    MHD_Result Say(Exchange& exchange, int status, const QString& text) {
        return Answer(exchange, status, text.toUtf8(), PlainText, nullptr, ByLanguage());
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

    // The whole request has arrived, or its connection is back from resting.
    MHD_Result Serve(Exchange& exchange) {
        // Told 408 by the watch a moment ago: not served after all.
        if (ConnectionWatch::Watched* watched = WatchedOf(exchange.connection);
            watched && !exchange.request.deferred && !watch_.BodyArrived(watched))
            return Drop(exchange, 408);
        if (const std::shared_ptr<Deferred> deferred = exchange.request.deferred) {
            const std::lock_guard<std::mutex> lock(deferred->mutex);
            return Answer(exchange, deferred->reply.status, deferred->reply.body,
                          deferred->reply.type, nullptr, deferred->reply.headers);
        }
        const std::optional<Verb> verb = VerbOf(exchange.method);
        const auto route =
            std::find_if(routes_.begin(), routes_.end(), [&exchange, verb](const Route& route) {
                return route.verb == verb && route.path == exchange.url;
            });
        if (route == routes_.end())
            return Say(exchange, 404, In(LanguageOf(exchange.connection), Texts::NotFound));
        return route->serve(exchange);
    }

    using Settle = std::function<void(Reply)>;

    // Rests the connection until `start` (on a store thread when asked, else
    // here) has given its reply to the Settle it is handed, or until `bound`
    // has passed, when `late` is the answer.
    MHD_Result Defer(Exchange& exchange, std::function<void(const Settle&)> start,
                     bool onStoreThread, std::optional<Reply> late = std::nullopt,
                     std::chrono::milliseconds bound = std::chrono::milliseconds(0)) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return Say(exchange, 503, In(LanguageOf(exchange.connection), Texts::Stopping));
            ++resting_;
        }
        auto deferred = std::make_shared<Deferred>();
        exchange.request.deferred = deferred;
        MHD_Connection* connection = exchange.connection;
        MHD_suspend_connection(connection);
        Settle settle = [deferred, connection](Reply reply) {
            {
                const std::lock_guard<std::mutex> lock(deferred->mutex);
                if (deferred->settled)
                    return;
                deferred->settled = true;
                deferred->reply = std::move(reply);
            }
            MHD_resume_connection(connection);
        };
        if (late)
            timers_.At(Clock::now() + bound, [settle, reply = *late] { settle(reply); });
        if (onStoreThread)
            stores_.Post([settle, start = std::move(start)] { start(settle); });
        else
            start(settle);
        return MHD_YES;
    }

    // A reply with a text for a person, in the language the request asks for.
    static Reply Spoken(int status, Language language, const Text& text) {
        return {status, In(language, text).toUtf8(), PlainText, ByLanguage()};
    }

    MHD_Result ServeListPage(Exchange& exchange) {
        const auto argument = [&exchange](const char* name) {
            const char* value =
                MHD_lookup_connection_value(exchange.connection, MHD_GET_ARGUMENT_KIND, name);
            return QString::fromUtf8(value ? value : "");
        };
        const int level = ListedLevel(argument("s"));
        const Period period = PeriodOf(argument("zeit"));
        const bool json = argument("format") == QLatin1String("json");
        const ListPages::Format format = json ? ListPages::Format::Json : ListPages::Format::Html;
        const Language language = LanguageOf(exchange.connection);
        const auto reply = [json](const QByteArray& page) {
            return json ? Reply{200, page, JsonContentType, JsonHeaders()}
                        : Reply{200, page, Html, ByLanguage()};
        };
        const Clock::time_point began = Clock::now();
        bool due = false;
        const auto page = pages_.Fresh(level, due, period, format, language);
        if (page && !due) {
            metrics_.ObservePage(Clock::now() - began);
            const Reply fresh = reply(*page);
            return Answer(exchange, 200, fresh.body, fresh.type, nullptr, fresh.headers);
        }
        // Read again for others' changes, but a page at hand is not held up
        // for long by a database that is slow to answer.
        const Reply late = page ? reply(*page) : Spoken(503, language, Texts::ListUnavailable);
        return Defer(
            exchange,
            [this, level, period, format, language, reply, began](const Settle& settle) {
                const auto read = pages_.Page(level, period, format, language);
                metrics_.ObservePage(Clock::now() - began);
                settle(read ? reply(*read) : Spoken(503, language, Texts::ListUnavailable));
            },
            true, late, page ? StaleBound : ReadBound);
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
        // Counters and levels kept in memory: nothing here waits for the database.
        MetricLevels levels;
        levels.connectionsOpen = connectionsOpen_.load();
        levels.submissionsStoring = submissionsStoring_.load();
        levels.storeQueue = static_cast<qint64>(stores_.Waiting());
        levels.rateLimitClients = static_cast<qint64>(rateLimit_.Clients());
        levels.databaseErrors = static_cast<qint64>(storage_.Errors());
        levels.listReads = static_cast<qint64>(pages_.Reads());
        return Answer(exchange, 200, metrics_.Render(levels), MetricsContentType, "no-store");
    }

    MHD_Result ServeHealth(Exchange& exchange) {
        const Reply late{503, "the database did not answer within " +
                                  QByteArray::number(static_cast<qint64>(HealthBound.count())) +
                                  " ms"};
        return Defer(
            exchange,
            [this](const Settle& settle) {
                const Storage::Health health = storage_.Check();
                if (!health.takesSubmissions)
                    settle({503,
                            "the database does not take submissions now: " + health.text.toUtf8()});
                else if (health.text.isEmpty())
                    settle({200, "OK"});
                else
                    settle({200, "OK\n" + health.text.toUtf8()});
            },
            true, late, HealthBound);
    }

    MHD_Result Submit(Exchange& exchange) {
        const Language language = LanguageOf(exchange.connection);
        if (!rateLimit_.Allow(ClientOf(exchange.connection))) {
            metrics_.CountRefused("rate_limited");
            return Say(exchange, 429, In(language, Texts::TooManySubmissions));
        }
        const auto parsed = ParseSubmission(exchange.request.body);
        if (const auto* reason = std::get_if<QString>(&parsed)) {
            metrics_.CountRefused("malformed");
            return Answer(exchange, 400, reason->toUtf8());
        }
        const Submission& submission = std::get<Submission>(parsed);
        const QString blocked = settings_.blockedWords.Match(submission.name, submission.community);
        const QString id = NewSubmissionId();
        const QByteArray receipt = NewReceipt(id);
        NewEntry entry{id, submission, QDateTime::currentDateTimeUtc(),
                       blocked.isEmpty() ? QString()
                                         : QStringLiteral("blocked word \"%1\"").arg(blocked),
                       ReceiptHash(receipt)};
        // No bound of its own: the answer says whether it was stored, and
        // the storage's own bounds end every attempt. SQLite's writer tells
        // when it is done; PostgreSQL stores on the calling thread.
        ++submissionsStoring_;
        const MHD_Result deferred = Defer(
            exchange,
            [this, entry = std::move(entry), receipt, language,
             handed = Clock::now()](const Settle& settle) {
                const bool hidden = !entry.hiddenReason.isEmpty();
                storage_.Add(entry, [this, settle, receipt, language, handed, hidden](bool stored) {
                    metrics_.ObserveStore(Clock::now() - handed);
                    --submissionsStoring_;
                    if (stored)
                        metrics_.CountStored(hidden);
                    else
                        metrics_.CountRefused("database");
                    settle(stored ? Reply{200, "OK\nbeleg=" + receipt + "\n"}
                                  : Spoken(503, language, Texts::ScoresUnavailable));
                });
            },
            !storage_.StoresInBackground());
        // Defer answers at once while the server stops, the entry not handed over.
        if (exchange.request.answered) {
            --submissionsStoring_;
            metrics_.CountRefused("stopping");
        }
        return deferred;
    }

    // A game's record after its score: decoded, its receipt taken and the
    // game played again on the replay threads, while the connection rests.
    MHD_Result SubmitRecord(Exchange& exchange) {
        const Language language = LanguageOf(exchange.connection);
        if (!rateLimit_.Allow(ClientOf(exchange.connection)))
            return Say(exchange, 429, In(language, Texts::TooManySubmissions));
        auto parsed = ParseRecordRequest(exchange.request.body);
        if (const auto* reason = std::get_if<QString>(&parsed))
            return Answer(exchange, 400, reason->toUtf8());
        exchange.request.body.clear();
        return Defer(
            exchange,
            [this, language,
             sent = std::get<RecordRequest>(std::move(parsed))](const Settle& settle) {
                const bool queued = replays_.Offer(
                    [this, settle, sent, language] {
                        Reply reply = CheckRecordOf(sent, language);
                        metrics_.CountRecord(reply.status);
                        settle(std::move(reply));
                    },
                    static_cast<size_t>(settings_.replayQueue));
                if (!queued) {
                    metrics_.CountRecord(503);
                    settle(Spoken(503, language, Texts::RecordsWaiting));
                }
            },
            false);
    }

    // On a replay thread: the answer to a record and its receipt. What is
    // wrong with a record itself is said as the game's rules say it.
    Reply CheckRecordOf(const RecordRequest& sent, Language language) {
        const GameRecord::Decoded decoded = GameRecord::Decode(sent.record);
        if (!decoded.record)
            return {422, decoded.refusal};
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const std::optional<Receipt> receipt =
            storage_.FindReceipt(sent.receipt, now, settings_.receiptValidSeconds);
        if (!receipt)
            return Spoken(503, language, Texts::RecordsUnavailable);
        switch (receipt->state) {
        case Receipt::State::Unknown:
            return Spoken(404, language, Texts::UnknownReceipt);
        case Receipt::State::Used:
            return Spoken(410, language, Texts::UsedReceipt);
        case Receipt::State::Expired:
            return Spoken(410, language, Texts::ExpiredReceipt);
        case Receipt::State::Open:
            break;
        }
        // Played again before the receipt is used: one write a record.
        const char* mismatch = CheckRecord(*decoded.record, receipt->level, receipt->score);
        const std::optional<bool> used = storage_.UseReceipt(
            receipt->entryId, now, settings_.receiptValidSeconds, mismatch == nullptr);
        if (!used)
            return Spoken(503, language, Texts::RecordsUnavailable);
        if (!*used)
            return Spoken(410, language, Texts::UsedReceipt);
        if (mismatch)
            return {422, mismatch};
        return {200, "OK"};
    }

    // Behind a trusted proxy its X-Real-IP, when that is an address; else
    // the peer's own.
    std::string ClientOf(MHD_Connection* connection) const {
        if (settings_.trustProxy) {
            const std::string real = Header(connection, "X-Real-IP");
            if (IsAddress(real))
                return real;
        }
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

    MHD_Result Answer(Exchange& exchange, int status, const QByteArray& body,
                      const char* type = PlainText, const char* cacheControl = nullptr,
                      const Headers& headers = {}) {
        exchange.request.answered = true;
        if (ConnectionWatch::Watched* watched = WatchedOf(exchange.connection);
            watched && !watch_.BodyArrived(watched)) {
            Log(exchange, 408);
            return MHD_NO;
        }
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
        const bool refused = status == 400 || status == 408 || status == 411 || status == 413 ||
                             status == 415 || status == 501;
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
    ListPages pages_;
    Metrics metrics_;
    std::atomic<qint64> connectionsOpen_{0};
    std::atomic<qint64> submissionsStoring_{0}; // handed to the database, not yet answered
    const std::vector<Route> routes_;
    MHD_Daemon* daemon_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    int resting_ = 0; // requests whose connections rest, not yet answered
    ConnectionWatch watch_;
    // Last, so they end first: what they still run uses the members above.
    Timers timers_;
    StoreThreads stores_;
    StoreThreads replays_; // its own: a replay never waits for a store, nor one for it
};

int ConnectionsTheDescriptorsAllow(const ServerSettings& settings) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return settings.connections;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Three for each database connection (SQLite's file, log and shared
    // memory: the store threads', the main thread's, the writer's and the
    // one that copies its log), a few for each HTTP thread, and some to spare.
    const rlim_t own = 3 * static_cast<rlim_t>(settings.storeThreads + 3) +
                       4 * static_cast<rlim_t>(settings.threads) + 16;
    const rlim_t room = limit.rlim_cur > own + MinimumConnections
                            ? limit.rlim_cur - own
                            : static_cast<rlim_t>(MinimumConnections);
    if (room >= static_cast<rlim_t>(settings.connections))
        return settings.connections;
    LogLine(QStringLiteral("morvani-highscore: the limit of %1 open descriptors leaves room for "
                           "%2 connections, not %3; serving at most %2")
                .arg(static_cast<qulonglong>(limit.rlim_cur))
                .arg(static_cast<qulonglong>(room))
                .arg(settings.connections));
    return static_cast<int>(room);
}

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
