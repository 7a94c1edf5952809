// The highscore server's speed, side by side in one run: submissions per second,
// list pages per second and the list page's latency with a million entries in
// the table, on SQLite and on PostgreSQL, next to a bare libmicrohttpd server
// with the same threads answering a constant "OK" on the same machine, the most
// any server can do with a new connection per request. Then the server's peak
// memory while it is attacked as the tests attack it. Beside them the check of
// a game's record: whole games (a score and its record, played again) per
// second, and the ticks played again per second on one core, with the size of
// a typical record and of one of an hour.
// `make bench` runs it; --benchmark_filter picks some.
//
//   morvani_server_bench [benchmark options]   the whole run
//   morvani_server_bench --ok-server THREADS   the ceiling (started by the run)
//
// With MORVANI_BENCH_BEFORE set to another build's morvani-highscore, that
// one is measured on SQLite too ("sqlite-before"), in turns with the others
// in the same run: a change and the code before it see the same machine.
//
// PostgreSQL is a throwaway one of the benchmark's own, with fsync off; SQLite syncs at its
// checkpoints only (WAL, synchronous NORMAL). Neither waits for the disk on a
// submission, so the two compare like for like.

#include "ListeningProcess.h"
#include "PlayedGames.h"
#include "ServerTestSupport.h"
#include "Statistics.h"
#include "game/GameReplay.h"
#include "server/HttpServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <microhttpd.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef MORVANI_HIGHSCORE_SERVER
#error "MORVANI_HIGHSCORE_SERVER is the path of the morvani-highscore program"
#endif

namespace {
// The status of one exchange on a new connection; 0 for none.
int HttpStatus(int port, const QByteArray& request) {
    const auto answer = HttpExchange(port, request, 30000);
    return answer ? StatusOf(*answer) : 0;
}

// Entries in the table while the figures are taken.
constexpr int TableEntries = 1000000;
// Worker threads of every server measured, the ceiling's included: the
// server's default.
const int ServerThreads = HighscoreServer::ServerSettings().threads;
// Clients that submit at the same time, each with a new connection per request.
constexpr int SubmittingClients = 8;
// And as many as a busy evening may bring at once.
constexpr int ManySubmittingClients = 64;
// List pages fetched one after another for the latency figures.
constexpr int ListPageFetches = 1000;
// How long each submission run lasts at least (MORVANI_BENCH_SUBMIT_SECONDS),
// and how many runs of each, interleaved at random with those of the other
// servers: the machine's load drifts, and a ceiling taken minutes apart from
// its server would say more about that than about the server.
constexpr double SubmitSeconds = 2;
constexpr int SubmitRepetitions = 3;

// What a player's game sends, and what a browser asks for, each on a
// connection of its own.
QByteArray SubmissionBodyWith(int score) {
    return "stufe=highscore_2&name=Die%20Zw%F6lf&gemeinde=Nord%20%26%20S%FCd&score=" +
           QByteArray::number(score);
}
const QByteArray SubmissionBody = SubmissionBodyWith(4711);
const QByteArray Submission = "POST /highscore/add_score.php HTTP/1.0\r\nContent-Type: "
                              "application/x-www-form-urlencoded\r\nContent-Length: " +
                              QByteArray::number(SubmissionBody.size()) + "\r\n\r\n" +
                              SubmissionBody;
const QByteArray ListPageRequest = "GET /html/highscore.php?s=1 HTTP/1.0\r\n\r\n";
// The boards of a period ("" for all time), each measured beside all time.
const char* const PeriodQueries[] = {"", "&zeit=tag", "&zeit=woche", "&zeit=monat"};
const char* const PeriodNames[] = {"all", "tag", "woche", "monat"};
// Pages fetched each right after a submission, so that each is read from
// the table and rendered anew rather than taken from the cache.
constexpr int FreshListPageFetches = 200;

QByteArray ListPageRequestFor(const char* query) {
    return "GET /html/highscore.php?s=1" + QByteArray(query) + " HTTP/1.0\r\n\r\n";
}

// What a scripted player's games send: one that catches for a minute, as
// most games go; the longest it plays at a hurried player's pace (a try every
// third tick); the longest it plays at all, with a try every tick, which no
// person keeps up: the most presses and symbols a record holds.
constexpr std::uint32_t HourTicks = 60 * 60 * 50;

const PlayedGames::Played& TypicalGame() {
    static const PlayedGames::Played game = PlayedGames::Play(2, 11, {3, 3000});
    return game;
}

const PlayedGames::Played& PacedGame() {
    static const PlayedGames::Played game = PlayedGames::Play(1, 7, {3, GameRecord::MaxTicks});
    return game;
}

const PlayedGames::Played& LongestGame() {
    static const PlayedGames::Played game = PlayedGames::Play(1, 7, {1, GameRecord::MaxTicks});
    return game;
}

QByteArray PostOf(const char* path, const QByteArray& body) {
    return "POST " + QByteArray(path) +
           " HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One game as the game-over screen sends it: its score, then its record with
// the receipt of the answer (the ceiling answers none: a receipt of zeros).
bool SendGame(int port, const QByteArray& score, const QByteArray& verlauf) {
    const auto answer = HttpExchange(port, PostOf("/highscore/add_score.php", score), 30000);
    if (!answer || StatusOf(*answer) != 200)
        return false;
    const QByteArray body = BodyOf(*answer);
    const qsizetype at = body.indexOf("beleg=");
    const QByteArray receipt = at < 0 ? QByteArray(32, '0') : body.mid(at + 6, 32);
    return HttpStatus(port, PostOf("/highscore/add_record.php",
                                   "beleg=" + receipt + "&verlauf=" + verlauf)) == 200;
}

void Games(benchmark::State& state, int port) {
    const PlayedGames::Played& game = TypicalGame();
    const QByteArray score = "stufe=highscore_2&name=Anna&gemeinde=Nord&score=" +
                             QByteArray::number(GameReplay::SentScore(game.score));
    const QByteArray verlauf = GameRecord::Encode(game.record);
    std::int64_t failed = 0;
    for (auto _ : state)
        if (!SendGame(port, score, verlauf))
            ++failed;
    state.SetItemsProcessed(state.iterations());
    if (failed > 0)
        state.SkipWithError("some games were not answered 200 twice");
}

// The longest game played again, as the server checks it, on this thread.
void Replay(benchmark::State& state) {
    const GameRecord::Record& record = LongestGame().record;
    for (auto _ : state) {
        const GameReplay::Outcome outcome = GameReplay::Replay(record);
        if (outcome.refusal) {
            state.SkipWithError(outcome.refusal);
            break;
        }
        benchmark::DoNotOptimize(outcome.score);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(record.lostAtTick));
}

struct Backend {
    std::string name;
    int port = 0;
};

// Each submission with a score of its own, drawn from the table's range as
// players' scores are spread: with one score for all, every new entry would
// land at one place of the indexes by score, sparing the writer the pages a
// real evening makes it write.
bool Post(int port) {
    thread_local std::minstd_rand draws(std::random_device{}());
    const int score = 1 + static_cast<int>(draws() % 1000003);
    return HttpStatus(port, PostOf("/highscore/add_score.php", SubmissionBodyWith(score))) == 200;
}

void Submissions(benchmark::State& state, int port) {
    std::int64_t failed = 0;
    for (auto _ : state)
        if (!Post(port))
            ++failed;
    state.SetItemsProcessed(state.iterations());
    if (failed > 0)
        state.SkipWithError("some submissions were not answered 200");
}

// The latency of one list page; with `fresh`, each after a submission,
// which is not timed.
void ListPage(benchmark::State& state, int port, const QByteArray& request = ListPageRequest,
              bool fresh = false) {
    std::vector<double> milliseconds;
    milliseconds.reserve(ListPageFetches);
    bool failed = false;
    for (auto _ : state) {
        if (fresh)
            failed |= !Post(port);
        const auto start = std::chrono::steady_clock::now();
        failed |= HttpStatus(port, request) != 200;
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    if (failed)
        state.SkipWithError("some list pages were not answered 200");
    state.counters["median_ms"] = Percentile(milliseconds, 0.5);
    state.counters["p99_ms"] = Percentile(milliseconds, 0.99);
}

void ListPages(benchmark::State& state, int port) {
    std::int64_t failed = 0;
    for (auto _ : state)
        if (HttpStatus(port, ListPageRequest) != 200)
            ++failed;
    state.SetItemsProcessed(state.iterations());
    if (failed > 0)
        state.SkipWithError("some list pages were not answered 200");
}

// The console table as usual, and the figures kept for the summary at the end.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> figures; // "submissions/sqlite:rate", ...

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The median of repeated runs, or the one run.
            if (run.error_occurred ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            const std::string name = run.benchmark_name();
            for (const char* counter : {"items_per_second", "median_ms", "p99_ms"}) {
                const auto it = run.counters.find(counter);
                if (it != run.counters.end())
                    figures[name.substr(0, name.find('/', name.find('/') + 1)) + ':' + counter] =
                        it->second;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The ceiling: libmicrohttpd with the server's threads on epoll, "OK" for everything.
MHD_Result AnswerOk(void*, MHD_Connection* connection, const char*, const char*, const char*,
                    const char*, size_t* uploadSize, void** context) {
    if (*context == nullptr) {
        *context = connection; // the head has arrived; the body comes next
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        *uploadSize = 0;
        return MHD_YES;
    }
    static char ok[] = "OK";
    MHD_Response* response = MHD_create_response_from_buffer(2, ok, MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return queued;
}

int RunOkServer(int threads) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    MHD_Daemon* daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &AnswerOk, nullptr,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned>(threads), MHD_OPTION_END);
    if (!daemon)
        return 2;
    std::fprintf(stderr, "ok-server: listening on http://127.0.0.1:%d\n",
                 MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT)->port);
    int signal = 0;
    sigwait(&stop, &signal);
    MHD_stop_daemon(daemon);
    return 0;
}

// The server's peak memory, in KiB, once it has been attacked as the tests
// attack it: eight chunked bodies and eight bodies of 400 MB offered at full
// speed, compressed bodies, and 200 connections trickling their heads.
qint64 PeakMemoryUnderAttack(const ListeningProcess& server) {
    const int port = server.Port();
    std::vector<std::thread> floods;
    for (const QByteArray& head : {QByteArray("Transfer-Encoding: chunked\r\n"),
                                   QByteArray("Content-Length: 400000000\r\n")})
        for (int i = 0; i < 8; ++i)
            floods.emplace_back([port, head] {
                const int socket = ConnectFrom(port);
                QByteArray piece = "POST /highscore/add_score.php HTTP/1.1\r\nHost: x\r\n" + head +
                                   "\r\n" + SubmissionBody + "&";
                const QByteArray filler = "1000\r\n" + QByteArray(4096, 'a') + "\r\n";
                for (qint64 sent = 0; sent < 64 * 1024 * 1024; piece = filler) {
                    const ssize_t n = ::send(socket, piece.constData(),
                                             static_cast<size_t>(piece.size()), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += n;
                }
                ::close(socket);
            });
    for (auto& flood : floods)
        flood.join();
    for (const char* encoding : {"gzip", "br"})
        for (int i = 0; i < 100; ++i)
            HttpStatus(port, "POST /highscore/add_score.php HTTP/1.0\r\nContent-Encoding: " +
                                 QByteArray(encoding) + "\r\nContent-Length: 216\r\n\r\n" +
                                 QByteArray(216, '\xff'));
    std::vector<int> tricklers;
    for (int i = 0; i < 200; ++i)
        tricklers.push_back(ConnectFrom(port));
    const QByteArray head = "POST /highscore/add_score.php HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    for (int i = 0; i < 3; ++i) {
        for (const int socket : tricklers)
            ::send(socket, head.constData() + i, 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    HttpStatus(port, Submission);
    const qint64 peak = PeakMemoryKiB(server.Pid());
    for (const int socket : tricklers)
        ::close(socket);
    return peak;
}

// A million verified entries in one statement: four levels, scores spread wide, dates
// over the last year.
bool FillTable(const QString& driver, const QString& connectOptions,
               const std::function<void(QSqlDatabase&)>& configure, const QString& fillSql) {
    bool filled = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("fill"));
        configure(db);
        db.setConnectOptions(connectOptions);
        if (db.open()) {
            const auto start = std::chrono::steady_clock::now();
            QSqlQuery query(db);
            filled = query.exec(fillSql.arg(TableEntries));
            if (!filled)
                std::fprintf(stderr, "filling the table failed: %s\n",
                             qPrintable(query.lastError().text()));
            else
                query.exec(QStringLiteral("ANALYZE"));
            std::fprintf(
                stderr, "%s: %d entries in %.1f s\n", qPrintable(driver), TableEntries,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        } else {
            std::fprintf(stderr, "the table could not be opened: %s\n",
                         qPrintable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return filled;
}

QStringList ServerArguments(const QString& database) {
    return {QStringLiteral("--database"),   database,
            QStringLiteral("--threads"),    QString::number(ServerThreads),
            QStringLiteral("--rate-limit"), QStringLiteral("0")};
}

void Register(const Backend& backend, double submitSeconds) {
    const int port = backend.port;
    benchmark::RegisterBenchmark(("submissions/" + backend.name).c_str(),
                                 [port](benchmark::State& state) { Submissions(state, port); })
        ->Threads(SubmittingClients)
        ->UseRealTime()
        ->MinTime(submitSeconds)
        ->Repetitions(SubmitRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("games/" + backend.name).c_str(),
                                 [port](benchmark::State& state) { Games(state, port); })
        ->Threads(SubmittingClients)
        ->UseRealTime()
        ->MinTime(submitSeconds)
        ->Repetitions(SubmitRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("submissions_many/" + backend.name).c_str(),
                                 [port](benchmark::State& state) { Submissions(state, port); })
        ->Threads(ManySubmittingClients)
        ->UseRealTime()
        ->MinTime(submitSeconds)
        ->Repetitions(SubmitRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("list_page/" + backend.name).c_str(),
                                 [port](benchmark::State& state) { ListPage(state, port); })
        ->Iterations(ListPageFetches)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // The boards of a period beside all time, from the cache and read anew.
    // (The ceiling has no periods.)
    for (size_t i = 0; backend.name != "ok-ceiling" && i < std::size(PeriodQueries); ++i) {
        const QByteArray request = ListPageRequestFor(PeriodQueries[i]);
        const std::string suffix = backend.name + "-" + PeriodNames[i];
        benchmark::RegisterBenchmark(
            ("period_page/" + suffix).c_str(),
            [port, request](benchmark::State& state) { ListPage(state, port, request); })
            ->Iterations(ListPageFetches)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("fresh_page/" + suffix).c_str(),
            [port, request](benchmark::State& state) { ListPage(state, port, request, true); })
            ->Iterations(FreshListPageFetches)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("list_pages/" + backend.name).c_str(),
                                 [port](benchmark::State& state) { ListPages(state, port); })
        ->Threads(SubmittingClients)
        ->UseRealTime()
        ->MinTime(submitSeconds)
        ->Repetitions(SubmitRepetitions)
        ->ReportAggregatesOnly(true);
}

void PrintSummary(const std::map<std::string, double>& figures) {
    const auto figure = [&figures](const std::string& key) {
        const auto it = figures.find(key);
        return it == figures.end() ? 0.0 : it->second;
    };
    const double ceiling = figure("submissions/ok-ceiling:items_per_second");
    const double pageCeiling = figure("list_pages/ok-ceiling:items_per_second");
    std::printf("\n%-12s %14s %11s %12s %11s %12s %12s\n", "", "submissions/s", "of ceiling",
                "list pages/s", "of ceiling", "list median", "list p99");
    for (const char* name : {"ok-ceiling", "sqlite", "sqlite-before", "postgresql"}) {
        const double rate = figure(std::string("submissions/") + name + ":items_per_second");
        const double pages = figure(std::string("list_pages/") + name + ":items_per_second");
        std::printf("%-12s %14.0f %10.0f %% %12.0f %10.0f %% %9.2f ms %9.2f ms\n", name, rate,
                    ceiling > 0 ? 100 * rate / ceiling : 0.0, pages,
                    pageCeiling > 0 ? 100 * pages / pageCeiling : 0.0,
                    figure(std::string("list_page/") + name + ":median_ms"),
                    figure(std::string("list_page/") + name + ":p99_ms"));
    }
    const double manyCeiling = figure("submissions_many/ok-ceiling:items_per_second");
    for (const char* name : {"ok-ceiling", "sqlite", "sqlite-before", "postgresql"}) {
        const double rate = figure(std::string("submissions_many/") + name + ":items_per_second");
        std::printf("%-12s %14.0f %10.0f %% submissions/s with %d clients\n", name, rate,
                    manyCeiling > 0 ? 100 * rate / manyCeiling : 0.0, ManySubmittingClients);
    }
    std::printf("targets: submissions on SQLite >= 50 %% of the ceiling at %d and %d clients, list "
                "pages >= 80 %% of the ceiling, list page p99 <= 20 ms with %d entries\n",
                SubmittingClients, ManySubmittingClients, TableEntries);
    std::printf("\n%-18s %13s %13s %13s %13s\n", "level 1, board", "cached median", "cached p99",
                "read median", "read p99");
    for (const char* name : {"sqlite", "postgresql"})
        for (const char* period : PeriodNames) {
            const std::string suffix = std::string(name) + "-" + period;
            std::printf("%-18s %10.2f ms %10.2f ms %10.2f ms %10.2f ms\n", suffix.c_str(),
                        figure("period_page/" + suffix + ":median_ms"),
                        figure("period_page/" + suffix + ":p99_ms"),
                        figure("fresh_page/" + suffix + ":median_ms"),
                        figure("fresh_page/" + suffix + ":p99_ms"));
        }
    std::printf("read: each page right after a submission, so read from the table and "
                "rendered anew\n");

    std::printf("\n%-12s %14s %10s %16s\n", "", "submissions/s", "games/s", "games of ceiling");
    const double gameCeiling = figure("games/ok-ceiling:items_per_second");
    for (const char* name : {"ok-ceiling", "sqlite", "postgresql"}) {
        const double games = figure(std::string("games/") + name + ":items_per_second");
        std::printf("%-12s %14.0f %10.0f %14.0f %%\n", name,
                    figure(std::string("submissions/") + name + ":items_per_second"), games,
                    gameCeiling > 0 ? 100 * games / gameCeiling : 0.0);
    }
    std::printf("a game: its score, then its record of %d ticks played again (two requests, "
                "each on a new connection)\n",
                static_cast<int>(TypicalGame().ticks));
    const double ticksPerSecond = figure("replay/longest:items_per_second");
    const std::uint32_t longest = LongestGame().ticks;
    std::printf("\nreplay on one core: %.2f million ticks/s over the longest game (%u ticks, "
                "%.1f min): checked in %.3f s; an hour at that rate %.3f s (target: under "
                "0.2 s)\n",
                ticksPerSecond / 1e6, longest, longest / 50.0 / 60,
                ticksPerSecond > 0 ? longest / ticksPerSecond : 0.0,
                ticksPerSecond > 0 ? HourTicks / ticksPerSecond : 0.0);
    for (const auto& [name, game] :
         {std::pair("typical", &TypicalGame()), std::pair("paced", &PacedGame()),
          std::pair("longest", &LongestGame())}) {
        const qsizetype bytes = GameRecord::Encode(game->record).size();
        std::printf("record, %-8s %6u ticks (%4.1f min), %5zu presses: %7lld bytes as sent, "
                    "%5.2f a press; an hour at that pace %7.0f bytes\n",
                    name, game->ticks, game->ticks / 50.0 / 60, game->record.presses.size(),
                    static_cast<long long>(bytes),
                    game->record.presses.empty()
                        ? 0.0
                        : static_cast<double>(bytes) / game->record.presses.size(),
                    static_cast<double>(bytes) * HourTicks / game->ticks);
    }
    std::printf("target: a record of an hour under 16 KB\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--ok-server")
        return RunOkServer(std::max(1, std::atoi(argv[2])));

    QCoreApplication app(argc, argv);
    std::vector<char*> arguments(argv, argv + argc);
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleaved); // options given still win
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    const double submitSeconds =
        SecondsFromEnvironment("MORVANI_BENCH_SUBMIT_SECONDS", SubmitSeconds);
    const QString serverProgram = QStringLiteral(MORVANI_HIGHSCORE_SERVER);
    QTemporaryDir work;

    ListeningProcess ceiling(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--ok-server"), QString::number(ServerThreads)},
                             work.filePath(QStringLiteral("ok-server.log")));

    // SQLite: the server makes the table, the benchmark fills it.
    const auto startOnSqlite = [&work](const QString& program, const QString& name, bool& filled) {
        const QString file = work.filePath(name + QStringLiteral(".sqlite"));
        auto server = std::make_unique<ListeningProcess>(
            program, ServerArguments(QStringLiteral("sqlite:") + file),
            work.filePath(name + QStringLiteral("-server.log")));
        filled = server->Port() > 0 &&
                 FillTable(
                     QStringLiteral("QSQLITE"), QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"),
                     [&file](QSqlDatabase& db) { db.setDatabaseName(file); },
                     QStringLiteral(
                         "INSERT INTO entries (level, name, community, score, submitted_at, "
                         "verified) "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                         "< %1) "
                         "SELECT 1 + i % 4, 'Spieler ' || i, 'Gemeinde ' || (i % 997), "
                         "1 + (i * 7919) % 1000003, "
                         "CAST(strftime('%s', 'now') AS INTEGER) - ((i * 7907) % 31536000), 1 "
                         "FROM n"));
        return server;
    };
    bool sqliteFilled = false;
    const std::unique_ptr<ListeningProcess> sqlitePointer =
        startOnSqlite(serverProgram, QStringLiteral("highscore"), sqliteFilled);
    const ListeningProcess& sqlite = *sqlitePointer;
    const QString beforeProgram = qEnvironmentVariable("MORVANI_BENCH_BEFORE");
    bool beforeFilled = true;
    std::unique_ptr<ListeningProcess> beforeServer;
    if (!beforeProgram.isEmpty())
        beforeServer = startOnSqlite(beforeProgram, QStringLiteral("before"), beforeFilled);

    ThrowawayPostgres postgres;
    const QString postgresUrl = postgres.Create() ? postgres.NewDatabase() : QString();
    std::unique_ptr<ListeningProcess> postgresql;
    bool postgresFilled = false;
    if (!postgresUrl.isEmpty()) {
        postgresql = std::make_unique<ListeningProcess>(
            serverProgram, ServerArguments(postgresUrl),
            work.filePath(QStringLiteral("postgresql-server.log")));
        postgresFilled =
            postgresql->Port() > 0 &&
            FillTable(
                QStringLiteral("QPSQL"), QString(),
                [&postgresUrl](QSqlDatabase& db) {
                    const QUrl address(postgresUrl);
                    db.setHostName(address.host());
                    db.setPort(address.port());
                    db.setUserName(address.userName());
                    db.setPassword(address.password());
                    db.setDatabaseName(address.path().mid(1));
                },
                QStringLiteral(
                    "INSERT INTO entries (level, name, community, score, submitted_at, verified) "
                    "SELECT 1 + i % 4, 'Spieler ' || i, 'Gemeinde ' || (i % 997), "
                    "1 + (i * 7919) % 1000003, "
                    "CAST(extract(epoch FROM now()) AS BIGINT) - ((i * 7907) % 31536000), 1 "
                    "FROM generate_series(CAST(1 AS BIGINT), %1) AS i"));
    } else {
        std::fprintf(stderr, "PostgreSQL did not start: %s\n", qPrintable(postgres.Problem()));
    }

    if (ceiling.Port() <= 0 || !sqliteFilled || !beforeFilled || !postgresFilled) {
        std::fprintf(stderr, "not every server is ready to be measured\n%s\n%s\n",
                     qPrintable(sqlite.Log()), postgresql ? qPrintable(postgresql->Log()) : "");
        return 1;
    }
    benchmark::RegisterBenchmark("replay/longest", Replay)->Unit(benchmark::kMillisecond);
    Register({"ok-ceiling", ceiling.Port()}, submitSeconds);
    Register({"sqlite", sqlite.Port()}, submitSeconds);
    Register({"postgresql", postgresql->Port()}, submitSeconds);
    if (beforeServer)
        Register({"sqlite-before", beforeServer->Port()}, submitSeconds);

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter.figures);
    const qint64 before = PeakMemoryKiB(sqlite.Pid());
    const qint64 attacked = PeakMemoryUnderAttack(sqlite);
    std::printf("peak memory of the server on SQLite: %lld KiB before the attack rows, %lld KiB "
                "after them\n",
                static_cast<long long>(before), static_cast<long long>(attacked));
    benchmark::Shutdown();
    return 0;
}
