// The real highscore server program on a free local port, each test with a
// fresh SQLite database: what it answers, what it keeps, and how it holds up.

#include "ServerTestSupport.h"

#include "net/Highscore.h"
#include "net/THighscoreHttp.h"
#include "server/HttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
QByteArray GameBody(int level, const QByteArray& name, int score) {
    return "stufe=highscore_" + QByteArray::number(level) + "&name=" + name +
           "&gemeinde=G&score=" + QByteArray::number(score);
}

// `count` submissions from `clients` threads at once; the answers' statuses.
std::vector<int> SubmitInParallel(int port, int count, int clients) {
    std::vector<int> statuses(static_cast<size_t>(count), 0);
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                const auto answer = HttpExchange(
                    port, SubmissionRequest(GameBody(1, "Spieler" + QByteArray::number(i), i + 1)));
                statuses[static_cast<size_t>(i)] = answer ? StatusOf(*answer) : -1;
            }
        });
    for (auto& thread : threads)
        thread.join();
    return statuses;
}

int Lines(const QByteArray& text) {
    return static_cast<int>(text.count('\n'));
}
} // namespace

class TestServer : public QObject {
    Q_OBJECT
private slots:
    void init();

    // The game's own submission code posts a score; the list page, fetched
    // over a real socket, shows it with its umlauts and its ampersand intact.
    void gameClientReachesTheList();
    // What the server answers, by request: status, body, Content-Length, and
    // whether the connection ends after the answer.
    void answers_data();
    void answers();
    // HTTP/1.1 keeps the connection for the next request.
    void keepAliveServesTwoRequests();
    // Refused submissions store nothing.
    void refusedSubmissionsStoreNothing();
    // One address may send --rate-limit submissions a minute; behind a proxy
    // the address is X-Real-IP, but only with --trust-proxy.
    void rateLimit();
    // 500 submissions from 50 clients at once: every one answered and kept.
    void nothingLostUnderLoad();
    // While another program holds SQLite's write lock longer than the server
    // waits for it, every submission is answered 503 and none is kept; once
    // the lock is free again the server takes scores as before.
    void lockedDatabaseRefusesAndKeepsNothing();
    // Clients trickling one byte a second hold their workers only until the
    // read time-out; a normal submission is still answered: at once while
    // workers are free, by the time-out when the tricklers took them all.
    void tricklingClientsDoNotHoldTheServer_data();
    void tricklingClientsDoNotHoldTheServer();
    // A restart keeps every entry; --list shows them, --remove deletes one.
    void restartKeepsEntriesAndMakersTools();
    // MORVANI_DATABASE names the database when --database does not, so a
    // password need not stand on the command line.
    void databaseFromEnvironment();
    // Every way it cannot start: one line on stderr, exit code 2.
    void cannotStart_data();
    void cannotStart();
    void portInUse();
    // A database from a later version of the program is left alone.
    void newerSchemaIsRefused();
    void helpAndVersion();

private:
    QString Database() const;
    std::unique_ptr<QTemporaryDir> folder_;
};

void TestServer::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

QString TestServer::Database() const {
    return QStringLiteral("sqlite:") + folder_->filePath(QStringLiteral("highscore.sqlite"));
}

void TestServer::gameClientReachesTheList() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database()}), server.Log().constData());
    THighscoreHttp client(nullptr, server.BaseUrl());
    SubmitScore(client, 2, QString::fromUtf8("Die Zwölf"), QString::fromUtf8("Nord & Süd"), 123);
    // The client itself says the server took it.
    QVERIFY(client.Post(4, QString::fromUtf8("Zoë"), QString::fromUtf8("€-Gemeinde"), 1));

    const auto answer = HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=2"));
    QVERIFY(answer);
    QCOMPARE(StatusOf(*answer), 200);
    QVERIFY(answer->contains("Content-Type: text/html; charset=utf-8"));
    const QString page = QString::fromUtf8(BodyOf(*answer));
    QVERIFY2(page.contains(QString::fromUtf8("<td>Die Zwölf</td><td>Nord &amp; Süd</td>"
                                             "<td class=\"n\">123</td>")),
             qPrintable(page));
    // Not on the other levels' lists.
    QVERIFY(!HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=1"))->contains("Zw"));
    QVERIFY(QString::fromUtf8(
                BodyOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=4"))))
                .contains(QString::fromUtf8("<td>Zoë</td><td>€-Gemeinde</td>")));
    QCOMPARE(server.Stop(), 0);
    QVERIFY(server.Log().contains("POST /highscore/add_score.php 200 "));
    QVERIFY(server.Log().contains("GET /html/highscore.php 200 "));
}

void TestServer::answers_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // empty: not compared
    QTest::addColumn<QByteArray>("type");
    const QByteArray plain = "text/plain; charset=utf-8";
    // clang-format off
    QTest::newRow("submission") << SubmissionRequest(GameBody(1, "A", 5)) << 200 << QByteArray("OK") << plain;
    QTest::newRow("submission over HTTP/1.1") << QByteArray("POST /highscore/add_score.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 47\r\n\r\n") + GameBody(3, "Anna", 17)
                                              << 200 << QByteArray("OK") << plain;
    QTest::newRow("HTTP/1.0 closes even when asked to keep alive") << QByteArray("GET /healthz HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << 200 << QByteArray("OK") << plain;
    QTest::newRow("malformed submission") << SubmissionRequest(GameBody(5, "A", 5)) << 400
                                          << QByteArray("stufe must be highscore_1 to highscore_4") << plain;
    QTest::newRow("body of 4096 bytes") << SubmissionRequest(GameBody(1, QByteArray(4096 - GameBody(1, "", 5).size(), 'n'), 5)) << 200 << QByteArray("OK") << plain;
    QTest::newRow("body over 4 KiB") << SubmissionRequest(GameBody(1, QByteArray(4097 - GameBody(1, "", 5).size(), 'n'), 5)) << 413 << QByteArray() << plain;
    QTest::newRow("list page") << GetRequest("/html/highscore.php?s=4") << 200 << QByteArray() << QByteArray("text/html; charset=utf-8");
    QTest::newRow("list page, no level") << GetRequest("/html/highscore.php") << 200 << QByteArray() << QByteArray("text/html; charset=utf-8");
    QTest::newRow("logo") << GetRequest("/html/logo_2.png") << 200 << QByteArray() << QByteArray("image/png");
    QTest::newRow("no such logo") << GetRequest("/html/logo_5.png") << 404 << QByteArray() << plain;
    QTest::newRow("no path outside the fixed set") << GetRequest("/html/../server/main.cpp") << 404 << QByteArray() << plain;
    QTest::newRow("health") << GetRequest("/healthz") << 200 << QByteArray("OK") << plain;
    QTest::newRow("GET of the submission") << GetRequest("/highscore/add_score.php") << 404 << QByteArray() << plain;
    QTest::newRow("anything else") << GetRequest("/index.html") << 404 << QByteArray("not found") << plain;
    QTest::newRow("garbage") << QByteArray("\x01\x02 nonsense\r\n\r\n") << 400 << QByteArray() << plain;
    // clang-format on
}

void TestServer::answers() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database()}), server.Log().constData());
    // HttpExchange reads until the server closes. Closed right after the
    // answer, not after the keep-alive wait of a connection left open.
    qint64 silentBeforeClose = -1;
    const auto answer = HttpExchange(
        server.Port(), request, 4 * HighscoreServer::ReadTimeoutSeconds * 1000, &silentBeforeClose);
    QVERIFY(answer);
    QVERIFY2(silentBeforeClose >= 0 &&
                 silentBeforeClose < HighscoreServer::ReadTimeoutSeconds * 1000 / 2,
             QByteArray("closed " + QByteArray::number(silentBeforeClose) + " ms after the answer")
                 .constData());
    QCOMPARE(StatusOf(*answer), status);
    const QByteArray received = BodyOf(*answer);
    if (!body.isEmpty())
        QCOMPARE(received, body);
    QVERIFY2(answer->contains(
                 QByteArray("\r\nContent-Length: " + QByteArray::number(received.size()) + "\r\n")),
             answer->constData());
    QVERIFY(answer->contains(QByteArray("\r\nContent-Type: " + type + "\r\n")));
    // The answer says the connection ends, once, and an HTTP/1.0 answer
    // announces nothing else.
    const QByteArray head = answer->left(answer->indexOf("\r\n\r\n") + 2);
    QCOMPARE(head.count("\r\nConnection: close\r\n"), 1);
    if (request.left(request.indexOf("\r\n")).endsWith(" HTTP/1.0"))
        QVERIFY2(!head.contains("Keep-Alive"), head.constData());
    if (type == "image/png")
        QVERIFY(received.startsWith("\x89PNG"));
    QCOMPARE(server.Stop(), 0);
}

void TestServer::keepAliveServesTwoRequests() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database()}), server.Log().constData());
    const QByteArray first = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    const QByteArray second = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const auto answer = HttpExchange(server.Port(), first + second);
    QVERIFY(answer);
    QCOMPARE(answer->count("HTTP/1.1 200 OK\r\n"), 2);
    QCOMPARE(server.Stop(), 0);
}

void TestServer::refusedSubmissionsStoreNothing() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database(), QStringLiteral("--rate-limit"),
                           QStringLiteral("0")}),
             server.Log().constData());
    for (const QByteArray& body :
         {GameBody(0, "a", 1), GameBody(1, "a%", 1), GameBody(1, "a", 0),
          QByteArray(GameBody(1, "a", 1) + "&score=2"), QByteArray("stufe=highscore_1")})
        QCOMPARE(StatusOf(*HttpExchange(server.Port(), SubmissionRequest(body))), 400);
    QCOMPARE(StatusOf(*HttpExchange(server.Port(),
                                    SubmissionRequest(GameBody(1, QByteArray(5000, 'x'), 1)))),
             413);
    QCOMPARE(server.Stop(), 0);
    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), Database(), QStringLiteral("--list"), QStringLiteral("1")});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out, QByteArray());
}

void TestServer::rateLimit() {
    for (const bool trusted : {false, true}) {
        HighscoreServerProcess server;
        QStringList arguments{QStringLiteral("--database"), Database(),
                              QStringLiteral("--rate-limit"), QStringLiteral("2")};
        if (trusted)
            arguments << QStringLiteral("--trust-proxy");
        QVERIFY2(server.Start(arguments), server.Log().constData());
        const auto from = [](const QByteArray& client) {
            QByteArray request = SubmissionRequest(GameBody(1, "a", 1));
            return request.replace("Host: 127.0.0.1\r\n",
                                   QByteArray("Host: 127.0.0.1\r\nX-Real-IP: " + client + "\r\n"));
        };
        QCOMPARE(StatusOf(*HttpExchange(server.Port(), from("10.0.0.1"))), 200);
        QCOMPARE(StatusOf(*HttpExchange(server.Port(), from("10.0.0.1"))), 200);
        QCOMPARE(StatusOf(*HttpExchange(server.Port(), from("10.0.0.1"))), 429);
        // Another player behind the same proxy counts on their own only when
        // the proxy is trusted; otherwise the header is nobody's to set.
        QCOMPARE(StatusOf(*HttpExchange(server.Port(), from("10.0.0.2"))), trusted ? 200 : 429);
        // The list page is never limited.
        QCOMPARE(StatusOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=1"))),
                 200);
        QCOMPARE(server.Stop(), 0);
        const ProgramRun list =
            RunHighscoreProgram({QStringLiteral("--database"), Database(), QStringLiteral("--list"),
                                 QStringLiteral("1")});
        QCOMPARE(Lines(list.out), trusted ? 3 : 2);
        folder_ = std::make_unique<QTemporaryDir>();
    }
}

void TestServer::nothingLostUnderLoad() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database(), QStringLiteral("--rate-limit"),
                           QStringLiteral("0")}),
             server.Log().constData());
    const std::vector<int> statuses = SubmitInParallel(server.Port(), 500, 50);
    QCOMPARE(std::count(statuses.begin(), statuses.end(), 200), 500);
    QCOMPARE(server.Stop(), 0);
    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), Database(), QStringLiteral("--list"), QStringLiteral("1")});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(Lines(list.out), 500);
    // Best first: the last submission had the highest score.
    QVERIFY(list.out.split('\t').value(1) == "500");
}

void TestServer::lockedDatabaseRefusesAndKeepsNothing() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database(), QStringLiteral("--rate-limit"),
                           QStringLiteral("0")}),
             server.Log().constData());
    QCOMPARE(StatusOf(*HttpExchange(server.Port(), SubmissionRequest(GameBody(1, "vorher", 1)))),
             200);
    const QString connection = QStringLiteral("holding the lock");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(folder_->filePath(QStringLiteral("highscore.sqlite")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("BEGIN IMMEDIATE")));
        std::vector<int> statuses(5, 0);
        std::vector<std::thread> clients;
        for (size_t c = 0; c < statuses.size(); ++c)
            clients.emplace_back([&, c] {
                const auto answer = HttpExchange(
                    server.Port(),
                    SubmissionRequest(GameBody(1, "gesperrt" + QByteArray::number(int(c)), 2)),
                    60000);
                statuses[c] = answer ? StatusOf(*answer) : -1;
            });
        for (auto& client : clients)
            client.join();
        QCOMPARE(std::count(statuses.begin(), statuses.end(), 503), 5);
        QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    QCOMPARE(StatusOf(*HttpExchange(server.Port(), SubmissionRequest(GameBody(1, "nachher", 3)))),
             200);
    QCOMPARE(server.Stop(), 0);
    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), Database(), QStringLiteral("--list"), QStringLiteral("1")});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(Lines(list.out), 2);
    QVERIFY(!list.out.contains("gesperrt"));
}

void TestServer::tricklingClientsDoNotHoldTheServer_data() {
    QTest::addColumn<QStringList>("threads");
    QTest::addColumn<bool>("workerFree"); // a worker is left for the normal submission
    QTest::newRow("more workers than tricklers (the default)") << QStringList() << true;
    QTest::newRow("fewer workers than tricklers")
        << QStringList{QStringLiteral("--threads"), QStringLiteral("8")} << false;
}

// Judged by what the server does, not by how fast a shared machine runs it:
// the server must close every trickler while it is still sending, and a
// trickler goes on for six read time-outs, far longer than a worker may be
// held (and than the SYN retries a loaded machine may add to a connect). The
// normal submission must be answered: before any trickler lost its
// connection when a worker is free for it, else within four read time-outs
// (a server that let the tricklers hold their workers answers it only after
// they stopped sending).
void TestServer::tricklingClientsDoNotHoldTheServer() {
    QFETCH(QStringList, threads);
    QFETCH(bool, workerFree);
    HighscoreServerProcess server;
    QVERIFY2(server.Start(QStringList{QStringLiteral("--database"), Database()} + threads),
             server.Log().constData());
    constexpr int Tricklers = 50;
    constexpr int TrickledBytes = 6 * HighscoreServer::ReadTimeoutSeconds; // one a second
    const QByteArray request = SubmissionRequest(GameBody(1, "langsam", 9));
    QVERIFY(request.size() > TrickledBytes);
    std::vector<qint64> closedByServerAt(Tricklers, -1); // -1: not while it was sending
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> tricklers;
    for (int t = 0; t < Tricklers; ++t)
        tricklers.emplace_back([&, t] {
            const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(server.Port()));
            if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                for (int i = 0; i < TrickledBytes; ++i) {
                    pollfd watched{socket, POLLIN, 0};
                    char byte;
                    if (::send(socket, request.constData() + i, 1, MSG_NOSIGNAL) != 1 ||
                        (::poll(&watched, 1, 1000) > 0 && ::recv(socket, &byte, 1, 0) <= 0)) {
                        closedByServerAt[static_cast<size_t>(t)] = clock.elapsed();
                        break;
                    }
                }
            }
            ::close(socket);
        });
    QTest::qWait(500);
    const auto answer = HttpExchange(server.Port(), SubmissionRequest(GameBody(1, "flott", 5)),
                                     4 * HighscoreServer::ReadTimeoutSeconds * 1000);
    const qint64 answeredAt = clock.elapsed();
    for (auto& thread : tricklers)
        thread.join();
    QVERIFY(answer);
    QCOMPARE(StatusOf(*answer), 200);
    QCOMPARE(std::count(closedByServerAt.begin(), closedByServerAt.end(), -1), 0);
    const qint64 firstClosed = *std::min_element(closedByServerAt.begin(), closedByServerAt.end());
    if (workerFree)
        QVERIFY2(answeredAt < firstClosed,
                 QByteArray("answered after " + QByteArray::number(answeredAt) +
                            " ms, the first trickler closed after " +
                            QByteArray::number(firstClosed) + " ms")
                     .constData());
    QCOMPARE(server.Stop(), 0);
}

void TestServer::restartKeepsEntriesAndMakersTools() {
    const QStringList database{QStringLiteral("--database"), Database(),
                               QStringLiteral("--rate-limit"), QStringLiteral("0")};
    {
        HighscoreServerProcess server;
        QVERIFY2(server.Start(database), server.Log().constData());
        for (int i = 1; i <= 20; ++i)
            QCOMPARE(
                StatusOf(*HttpExchange(
                    server.Port(), SubmissionRequest(GameBody(2, "P" + QByteArray::number(i), i)))),
                200);
        QCOMPARE(server.Stop(), 0);
    }
    HighscoreServerProcess server;
    QVERIFY2(server.Start(database), server.Log().constData());
    const QByteArray page =
        BodyOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=2")));
    QCOMPARE(page.count("<tr><td class=\"n\">"), 20);
    QVERIFY(page.indexOf("<td>P20</td>") < page.indexOf("<td>P19</td>"));

    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), Database(), QStringLiteral("--list"), QStringLiteral("2")});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(Lines(list.out), 20);
    const QList<QByteArray> best = list.out.split('\n').first().split('\t');
    QCOMPARE(best.value(1), QByteArray("20"));
    QCOMPARE(best.value(3), QByteArray("P20"));
    // --remove takes the id --list shows, while the server runs.
    const ProgramRun removed =
        RunHighscoreProgram({QStringLiteral("--database"), Database(), QStringLiteral("--remove"),
                             QString::fromLatin1(best.value(0))});
    QCOMPARE(removed.exitCode, 0);
    const QByteArray after =
        BodyOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=2")));
    QVERIFY(!after.contains("<td>P20</td>"));
    QCOMPARE(after.count("<tr><td class=\"n\">"), 19);
    const ProgramRun again =
        RunHighscoreProgram({QStringLiteral("--database"), Database(), QStringLiteral("--remove"),
                             QString::fromLatin1(best.value(0))});
    QCOMPARE(again.exitCode, 2);
    QCOMPARE(Lines(again.err), 1);
    QCOMPARE(server.Stop(), 0);
}

void TestServer::databaseFromEnvironment() {
    qputenv("MORVANI_DATABASE", Database().toUtf8());
    HighscoreServerProcess server;
    const bool started = server.Start({});
    qunsetenv("MORVANI_DATABASE");
    QVERIFY2(started, server.Log().constData());
    QCOMPARE(StatusOf(*HttpExchange(server.Port(), SubmissionRequest(GameBody(3, "Env", 7)))), 200);
    QCOMPARE(server.Stop(), 0);
    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), Database(), QStringLiteral("--list"), QStringLiteral("3")});
    QCOMPARE(list.exitCode, 0);
    QVERIFY2(list.out.contains("\tEnv\t"), list.out.constData());

    // The command line wins over the environment.
    qputenv("MORVANI_DATABASE", "nonsense");
    const ProgramRun again = RunHighscoreProgram(
        {QStringLiteral("--database"), Database(), QStringLiteral("--list"), QStringLiteral("3")});
    qunsetenv("MORVANI_DATABASE");
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out, list.out);
}

void TestServer::cannotStart_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("says");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast")} << QByteArray("fast");
    QTest::newRow("stray argument") << QStringList{QStringLiteral("now")} << QByteArray("now");
    QTest::newRow("listen without a port")
        << QStringList{QStringLiteral("--listen"), QStringLiteral("localhost")}
        << QByteArray("--listen");
    QTest::newRow("listen on a port too high")
        << QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:70000")}
        << QByteArray("--listen");
    QTest::newRow("threads 0") << QStringList{QStringLiteral("--threads"), QStringLiteral("0")}
                               << QByteArray("--threads");
    QTest::newRow("rate limit -1")
        << QStringList{QStringLiteral("--rate-limit"), QStringLiteral("-1")}
        << QByteArray("--rate-limit");
    QTest::newRow("list level 5") << QStringList{QStringLiteral("--list"), QStringLiteral("5")}
                                  << QByteArray("--list");
    QTest::newRow("remove no number")
        << QStringList{QStringLiteral("--remove"), QStringLiteral("x")} << QByteArray("--remove");
    QTest::newRow("database of another kind")
        << QStringList{QStringLiteral("--database"), QStringLiteral("mysql://a:b@c/d")}
        << QByteArray("postgresql://USER:PASSWORD@HOST:PORT/NAME");
    QTest::newRow("database in no folder")
        << QStringList{QStringLiteral("--database"),
                       QStringLiteral("sqlite:/nonexistent/folder/h.sqlite")}
        << QByteArray("cannot open the database sqlite:/nonexistent/folder/h.sqlite");
    QTest::newRow("no PostgreSQL there, password not shown")
        << QStringList{QStringLiteral("--database"),
                       QStringLiteral("postgresql://max:geheim@127.0.0.1:%1/h").arg(FreePort())}
        << QByteArray("cannot open the database postgresql://max@127.0.0.1:");
}

void TestServer::cannotStart() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, says);
    if (!arguments.contains(QStringLiteral("--database")))
        arguments << QStringLiteral("--database") << Database();
    if (!arguments.contains(QStringLiteral("--listen")))
        arguments << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    const ProgramRun run = RunHighscoreProgram(arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(Lines(run.err), 1);
    QVERIFY2(run.err.startsWith("morvani-highscore: ") && run.err.contains(says),
             run.err.constData());
    QVERIFY(!run.err.contains("geheim"));
    QVERIFY(!run.err.contains("listening"));
}

void TestServer::portInUse() {
    HighscoreServerProcess first;
    QVERIFY2(first.Start({QStringLiteral("--database"), Database()}), first.Log().constData());
    const ProgramRun second =
        RunHighscoreProgram({QStringLiteral("--database"), Database(), QStringLiteral("--listen"),
                             QStringLiteral("127.0.0.1:%1").arg(first.Port())});
    QCOMPARE(second.exitCode, 2);
    QCOMPARE(Lines(second.err), 1);
    QVERIFY2(second.err.contains(
                 QByteArray("cannot listen on 127.0.0.1:" + QByteArray::number(first.Port()))),
             second.err.constData());
    QCOMPARE(first.Stop(), 0);
}

void TestServer::newerSchemaIsRefused() {
    const QStringList database{QStringLiteral("--database"), Database()};
    QCOMPARE(
        RunHighscoreProgram(database + QStringList{QStringLiteral("--list"), QStringLiteral("1")})
            .exitCode,
        0);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("later"));
        db.setDatabaseName(folder_->filePath(QStringLiteral("highscore.sqlite")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("UPDATE schema_version SET version = 2")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("later"));
    const ProgramRun run = RunHighscoreProgram(
        database + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("schema version 2 is newer"), run.err.constData());
}

void TestServer::helpAndVersion() {
    for (const QString& asking : {QStringLiteral("--help"), QStringLiteral("--help-all")}) {
        const ProgramRun help = RunHighscoreProgram({asking});
        QCOMPARE(help.exitCode, 0);
        for (const char* option : {"--listen", "--database", "--threads", "--rate-limit",
                                   "--trust-proxy", "--list", "--remove", "--version"})
            QVERIFY2(help.out.contains(option), option);
    }
    const ProgramRun version = RunHighscoreProgram({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.startsWith("morvani-highscore 1."));
}

QTEST_MAIN(TestServer)
#include "test_server.moc"
