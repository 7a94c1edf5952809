// The real highscore server program on a free local port, each test with a
// fresh SQLite database: what it answers, what it keeps, and how it holds up.

#include "ServerTestSupport.h"

#include "net/Highscore.h"
#include "net/THighscoreHttp.h"
#include "server/HttpServer.h"
#include "server/Migrations.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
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

const int ReadTimeoutSeconds = HighscoreServer::ServerSettings().readTimeoutSeconds;

// A submission over HTTP/1.1 with the given extra head lines and body as sent.
QByteArray SubmissionWith(const QByteArray& headLines, const QByteArray& body) {
    return "POST /highscore/add_score.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n" +
           headLines + "\r\n" + body;
}

QByteArray Chunked(const QByteArray& body) {
    return QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
}

// The loopback addresses 127.0.x.y that trickling clients come from.
QStringList LoopbackAddresses(int count) {
    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses << QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(2 + i % 200);
    return addresses;
}

// Sends `request` and then filler bytes as fast as the server takes them,
// `total` bytes at most; how many it took before it closed, or -1 when it
// took them all.
qint64 FloodUntilClosed(int port, const QByteArray& request, qint64 total) {
    const int socket = ConnectFrom(port);
    if (socket < 0)
        return 0;
    const timeval patience{30, 0}; // a server that stops reading without closing fails the test
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    // What this side's kernel holds back does not count as taken by the server.
    const int buffer = 256 * 1024;
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    QByteArray piece = request;
    const QByteArray filler = "1000\r\n" + QByteArray(4096, 'a') + "\r\n";
    qint64 sent = 0;
    while (sent < total) {
        const ssize_t n =
            ::send(socket, piece.constData(), static_cast<size_t>(piece.size()), MSG_NOSIGNAL);
        if (n <= 0) {
            ::close(socket);
            return sent;
        }
        sent += n;
        piece = n < piece.size() ? piece.mid(n) : filler;
    }
    ::close(socket);
    return -1;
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
    // The list page and the server's own answers in English for a request
    // that ranks English above German, else in German; the page's cache
    // holds each language; what the game reads stays as it is.
    void answersFollowAcceptLanguage_data();
    void answersFollowAcceptLanguage();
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
    // Range asks for part of an answer: the whole page comes all the same.
    void rangeIsIgnored();
    // Bodies that do not end, chunked or with a length: cut off past 4096
    // bytes, the server's memory bounded, nothing stored.
    void floodedBodiesAreCutOff_data();
    void floodedBodiesAreCutOff();
    // A request whose head trickles past the read time-out from its first
    // byte is refused with 408 and its connection closed, on a kept-alive
    // connection too; the time it waited for that byte does not count.
    void slowRequestsAreRefused_data();
    void slowRequestsAreRefused();
    // A body that does not arrive whole within the read time-out after its
    // head, silent or trickling, chunked or not: 408, the connection closed,
    // nothing stored.
    void slowBodiesAreRefused_data();
    void slowBodiesAreRefused();
    // Clients trickling a byte a second from many addresses hold no thread: a
    // normal submission is answered while every one of them is still
    // connected, however few the threads.
    void tricklingClientsDoNotHoldTheServer_data();
    void tricklingClientsDoNotHoldTheServer();
    // What tricklers can hold is bounded by connections per address and in all.
    void connectionLimits_data();
    void connectionLimits();
    // At the connection limit, connections whose heads are not whole give
    // way, oldest first: a player's request queued behind tricklers is
    // answered long before any time-out.
    void unfinishedHeadsGiveWayAtTheLimit();
    // Under a low limit on open descriptors the server takes no more
    // connections than leave room for its own: no spin on failed accepts,
    // one log line saying so, and a request still answered.
    void lowDescriptorLimit();
    // A thousand connections trickling their heads, a byte every two
    // seconds, from few addresses or from many: a player's request is
    // answered within about the read time-out at worst.
    void playerBesideATricklingCrowd_data();
    void playerBesideATricklingCrowd();
    // SIGTERM beside idle kept-alive clients and tricklers: the program has
    // ended before the tricklers' next byte is due.
    void stopIsPromptBesideIdleAndTricklingClients();
    // Bursts of connects wait in the system's longest listen queue.
    void listenBacklogIsTheSystemMaximum_data();
    void listenBacklogIsTheSystemMaximum();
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
    // The arguments for a server on this test's database with a read
    // time-out of `seconds`.
    QStringList WithReadTimeout(int seconds) const {
        return {QStringLiteral("--database"), Database(), QStringLiteral("--read-timeout"),
                QString::number(seconds)};
    }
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
    // A stored submission's answer: "OK" and a receipt of its own.
    const QByteArray Stored = "OK\nbeleg=";
    // clang-format off
    QTest::newRow("submission") << SubmissionRequest(GameBody(1, "A", 5)) << 200 << Stored << plain;
    QTest::newRow("submission over HTTP/1.1") << QByteArray("POST /highscore/add_score.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 47\r\n\r\n") + GameBody(3, "Anna", 17)
                                              << 200 << Stored << plain;
    QTest::newRow("HTTP/1.0 closes even when asked to keep alive") << QByteArray("GET /healthz HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << 200 << QByteArray("OK") << plain;
    QTest::newRow("malformed submission") << SubmissionRequest(GameBody(5, "A", 5)) << 400
                                          << QByteArray("stufe must be highscore_1 to highscore_4") << plain;
    QTest::newRow("body of 4096 bytes") << SubmissionRequest(GameBody(1, QByteArray(4096 - GameBody(1, "", 5).size(), 'n'), 5)) << 200 << Stored << plain;
    QTest::newRow("body over 4 KiB") << SubmissionRequest(GameBody(1, QByteArray(4097 - GameBody(1, "", 5).size(), 'n'), 5)) << 413 << QByteArray() << plain;
    QTest::newRow("list page") << GetRequest("/html/highscore.php?s=4") << 200 << QByteArray() << QByteArray("text/html; charset=utf-8");
    QTest::newRow("list page, no level") << GetRequest("/html/highscore.php") << 200 << QByteArray() << QByteArray("text/html; charset=utf-8");
    QTest::newRow("logo") << GetRequest("/html/logo_2.png") << 200 << QByteArray() << QByteArray("image/png");
    QTest::newRow("no such logo") << GetRequest("/html/logo_5.png") << 404 << QByteArray() << plain;
    QTest::newRow("no path outside the fixed set") << GetRequest("/html/../server/main.cpp") << 404 << QByteArray() << plain;
    QTest::newRow("health") << GetRequest("/healthz") << 200 << QByteArray("OK") << plain;
    QTest::newRow("GET of the submission") << GetRequest("/highscore/add_score.php") << 404 << QByteArray() << plain;
    QTest::newRow("anything else") << GetRequest("/index.html") << 404 << QByteArray("Nicht gefunden.") << plain;
    // The library's own answer to a request line it cannot read: its type not compared.
    QTest::newRow("garbage") << QByteArray("\x01\x02 nonsense\r\n\r\n") << 400 << QByteArray() << QByteArray();
    const QByteArray body = GameBody(1, "A", 5);
    const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    QTest::newRow("chunked submission") << SubmissionWith("Transfer-Encoding: chunked\r\n", Chunked(body)) << 200 << Stored << plain;
    QTest::newRow("gzip body") << SubmissionWith(length + "Content-Encoding: gzip\r\n", body) << 415 << QByteArray() << plain;
    QTest::newRow("br body of 216 bytes") << SubmissionWith("Content-Length: 216\r\nContent-Encoding: br\r\n", QByteArray(216, '\xff')) << 415 << QByteArray() << plain;
    QTest::newRow("identity is an encoding too") << SubmissionWith(length + "Content-Encoding: identity\r\n", body) << 415 << QByteArray() << plain;
    QTest::newRow("POST without a length") << SubmissionWith("", body) << 411 << QByteArray() << plain;
    QTest::newRow("POST over HTTP/1.0 without a length") << QByteArray("POST /highscore/add_score.php HTTP/1.0\r\n\r\n") + body << 411 << QByteArray() << plain;
    QTest::newRow("Content-Length with Transfer-Encoding") << SubmissionWith(length + "Transfer-Encoding: chunked\r\n", Chunked(body)) << 400 << QByteArray() << plain;
    QTest::newRow("unknown transfer coding") << SubmissionWith("Transfer-Encoding: xchunked\r\n", Chunked(body)) << 501 << QByteArray() << plain;
    QTest::newRow("chunked with another coding after it") << SubmissionWith("Transfer-Encoding: chunked, identity\r\n", Chunked(body)) << 501 << QByteArray() << plain;
    QTest::newRow("gzip transfer coding") << SubmissionWith("Transfer-Encoding: gzip\r\n", body) << 501 << QByteArray() << plain;
    QTest::newRow("unknown transfer coding on a GET") << QByteArray("GET /healthz HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\n\r\n") << 501 << QByteArray() << plain;
    QTest::newRow("length over 4 KiB, refused before the body") << SubmissionWith("Content-Length: 100000000\r\n", QByteArray()) << 413 << QByteArray() << plain;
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
    const auto answer =
        HttpExchange(server.Port(), request, 4 * ReadTimeoutSeconds * 1000, &silentBeforeClose);
    QVERIFY(answer);
    QVERIFY2(silentBeforeClose >= 0 && silentBeforeClose < ReadTimeoutSeconds * 1000 / 2,
             QByteArray("closed " + QByteArray::number(silentBeforeClose) + " ms after the answer")
                 .constData());
    QCOMPARE(StatusOf(*answer), status);
    const QByteArray received = BodyOf(*answer);
    if (body.endsWith("beleg="))
        QVERIFY2(QRegularExpression(QStringLiteral("^OK\nbeleg=[0-9a-f]{32}\n$"))
                     .match(QString::fromLatin1(received))
                     .hasMatch(),
                 received.constData());
    else if (!body.isEmpty())
        QCOMPARE(received, body);
    QVERIFY2(answer->contains(
                 QByteArray("\r\nContent-Length: " + QByteArray::number(received.size()) + "\r\n")),
             answer->constData());
    if (!type.isEmpty())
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

void TestServer::answersFollowAcceptLanguage_data() {
    QTest::addColumn<QByteArray>("header"); // empty: none sent
    QTest::addColumn<bool>("english");
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("English") << QByteArray("en") << true;
    QTest::newRow("a browser in the US") << QByteArray("en-US,en;q=0.9") << true;
    QTest::newRow("German first") << QByteArray("de-DE,de;q=0.9,en;q=0.8") << false;
    QTest::newRow("English ranked above German") << QByteArray("de;q=0.4, en;q=0.7") << true;
    QTest::newRow("French only") << QByteArray("fr") << false;
    QTest::newRow("unreadable") << QByteArray("en;q=x") << false;
}

void TestServer::answersFollowAcceptLanguage() {
    QFETCH(QByteArray, header);
    QFETCH(bool, english);
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database(), QStringLiteral("--rate-limit"),
                           QStringLiteral("1")}),
             server.Log().constData());
    const QByteArray line = header.isEmpty() ? QByteArray() : "Accept-Language: " + header + "\r\n";
    const auto exchange = [&server](const QByteArray& request) {
        return HttpExchange(server.Port(), request).value_or(QByteArray());
    };
    const auto get = [&exchange](const QByteArray& target, const QByteArray& lines) {
        return exchange("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + lines + "\r\n");
    };
    const auto varies = [](const QByteArray& answer) {
        return answer.left(answer.indexOf("\r\n\r\n")).contains("\r\nVary: Accept-Language");
    };
    // The game's submission, as it reads the answer.
    const QByteArray body = GameBody(1, "Anna", 4711);
    const QByteArray stored =
        exchange("POST /highscore/add_score.php HTTP/1.0\r\nContent-Type: "
                 "application/x-www-form-urlencoded\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n" + line + "\r\n" + body);
    QCOMPARE(StatusOf(stored), 200);
    QVERIFY2(QRegularExpression(QStringLiteral("^OK\nbeleg=[0-9a-f]{32}\n$"))
                 .match(QString::fromLatin1(BodyOf(stored)))
                 .hasMatch(),
             stored.constData());
    // A German page in the cache first, and after.
    const QByteArray german = BodyOf(get("/html/highscore.php?s=1", QByteArray()));
    const QByteArray page = get("/html/highscore.php?s=1", line);
    QCOMPARE(BodyOf(get("/html/highscore.php?s=1", QByteArray())), german);
    QCOMPARE(StatusOf(page), 200);
    QVERIFY(varies(page));
    QVERIFY(german.contains("<html lang=\"de\">"));
    for (const char* text : {"<html lang=\"de\">", "Morvanispiel-Highscore für Einsteiger",
                             "<th>Gemeinde</th>", "4.711", "Diese Woche", "aria-label=\"Stufe\""})
        QCOMPARE(BodyOf(page).contains(text), !english);
    for (const char* text : {"<html lang=\"en\">", "Morvanispiel highscores for beginners",
                             "<th>Parish</th>", "4,711", "This week", "aria-label=\"Level\"",
                             // the other levels as the English game names them
                             ">for the experienced<", ">for the totally crazy<"})
        QCOMPARE(BodyOf(page).contains(text), english);
    if (!english)
        QCOMPARE(BodyOf(page), german);
    // The list as data has no texts: the same whatever the language.
    QCOMPARE(BodyOf(get("/html/highscore.php?s=1&format=json", line)),
             BodyOf(get("/html/highscore.php?s=1&format=json", QByteArray())));
    const QByteArray missing = get("/index.html", line);
    QCOMPARE(StatusOf(missing), 404);
    QVERIFY(varies(missing));
    QCOMPARE(BodyOf(missing), english ? QByteArray("Not found.") : QByteArray("Nicht gefunden."));
    const QByteArray packed =
        exchange(SubmissionWith(line + "Content-Length: " + QByteArray::number(body.size()) +
                                    "\r\nContent-Encoding: gzip\r\n",
                                body));
    QCOMPARE(StatusOf(packed), 415);
    QCOMPARE(BodyOf(packed), english ? QByteArray("No Content-Encoding is taken.")
                                     : QByteArray("Content-Encoding wird nicht angenommen."));
    // Past the rate limit: said by the submission's own handler.
    const QByteArray limited = exchange(
        SubmissionWith(line + "Content-Length: " + QByteArray::number(body.size()) + "\r\n", body));
    QCOMPARE(StatusOf(limited), 429);
    QVERIFY(varies(limited));
    QCOMPARE(BodyOf(limited),
             english ? QByteArray("Too many submissions from this address. Please try again in a "
                                  "minute.")
                     : QByteArray("Zu viele Einsendungen von dieser Adresse. Bitte in einer Minute "
                                  "noch einmal."));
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
    const QByteArray body = GameBody(1, "a", 1);
    const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const char* encoding : {"gzip", "br", "deflate"})
        QCOMPARE(StatusOf(*HttpExchange(
                     server.Port(),
                     SubmissionWith(length + "Content-Encoding: " + encoding + "\r\n", body))),
                 415);
    QCOMPARE(StatusOf(*HttpExchange(
                 server.Port(),
                 SubmissionWith(length + "Transfer-Encoding: chunked\r\n", Chunked(body)))),
             400);
    QCOMPARE(StatusOf(*HttpExchange(server.Port(), SubmissionWith("", body))), 411);
    // A chunked body past the limit ends its connection unanswered.
    QCOMPARE(StatusOf(*HttpExchange(
                 server.Port(), SubmissionWith("Transfer-Encoding: chunked\r\n",
                                               Chunked(GameBody(1, QByteArray(5000, 'x'), 1))))),
             0);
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
        // X-Real-IP that is no address is nobody's: it counts as the
        // proxy's own, each text not as a client of its own.
        if (trusted) {
            QCOMPARE(StatusOf(*HttpExchange(server.Port(), from("kein-1"))), 200);
            QCOMPARE(StatusOf(*HttpExchange(server.Port(), from("kein-2"))), 200);
            QCOMPARE(StatusOf(*HttpExchange(server.Port(), from("kein-3"))), 429);
        }
        // The list page is never limited.
        QCOMPARE(StatusOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=1"))),
                 200);
        QCOMPARE(server.Stop(), 0);
        const ProgramRun list =
            RunHighscoreProgram({QStringLiteral("--database"), Database(), QStringLiteral("--list"),
                                 QStringLiteral("1")});
        QCOMPARE(Lines(list.out), trusted ? 5 : 2);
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

void TestServer::rangeIsIgnored() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database()}), server.Log().constData());
    const auto whole = HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=1"));
    QVERIFY(whole);
    QByteArray many = "bytes=0-0";
    for (int i = 1; i < 300; ++i)
        many += "," + QByteArray::number(i) + "-" + QByteArray::number(i);
    for (const QByteArray& range : {QByteArray("bytes=0-9"), many}) {
        const auto answer = HttpExchange(
            server.Port(), "GET /html/highscore.php?s=1 HTTP/1.0\r\nRange: " + range + "\r\n\r\n");
        QVERIFY(answer);
        QCOMPARE(StatusOf(*answer), 200);
        QVERIFY(!answer->contains("Content-Range"));
        QCOMPARE(BodyOf(*answer), BodyOf(*whole));
    }
    QCOMPARE(server.Stop(), 0);
}

void TestServer::floodedBodiesAreCutOff_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("connections");
    QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked\r\n") << 1;
    QTest::newRow("chunked, eight at once") << QByteArray("Transfer-Encoding: chunked\r\n") << 8;
    QTest::newRow("a length of 400 MB") << QByteArray("Content-Length: 400000000\r\n") << 8;
}

// Each connection offers 64 MB; the server must close it after a few socket
// buffers' worth, and its peak memory may grow by 32 MiB at most.
void TestServer::floodedBodiesAreCutOff() {
    QFETCH(QByteArray, head);
    QFETCH(int, connections);
    constexpr qint64 Offered = 64 * 1024 * 1024;
    constexpr qint64 TakenAtMost = 16 * 1024 * 1024;
    constexpr qint64 GrowthAtMostKiB = 32 * 1024;
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database(), QStringLiteral("--rate-limit"),
                           QStringLiteral("0")}),
             server.Log().constData());
    QCOMPARE(StatusOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=1"))), 200);
    const qint64 before = server.PeakMemoryKiB();
    QVERIFY(before > 0);
    std::vector<qint64> taken(static_cast<size_t>(connections), 0);
    std::vector<std::thread> floods;
    for (int c = 0; c < connections; ++c)
        floods.emplace_back([&, c] {
            taken[static_cast<size_t>(c)] = FloodUntilClosed(
                server.Port(), SubmissionWith(head, GameBody(1, "flut", 1) + "&"), Offered);
        });
    for (auto& flood : floods)
        flood.join();
    for (const qint64 bytes : taken)
        QVERIFY2(bytes >= 0 && bytes < TakenAtMost,
                 QByteArray("the server took " + QByteArray::number(bytes) + " bytes").constData());
    const qint64 growth = server.PeakMemoryKiB() - before;
    QVERIFY2(growth < GrowthAtMostKiB,
             QByteArray("peak memory grew by " + QByteArray::number(growth) + " KiB").constData());
    QCOMPARE(server.Stop(), 0);
    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), Database(), QStringLiteral("--list"), QStringLiteral("1")});
    QCOMPARE(list.out, QByteArray());
}

void TestServer::slowRequestsAreRefused_data() {
    QTest::addColumn<bool>("keptAlive");  // a first request answered on the same connection
    QTest::addColumn<int>("idlePercent"); // of the time-out, before the first byte
    QTest::addColumn<int>("headPercent"); // of the time-out, from the first byte to the last
    QTest::addColumn<int>("status");
    QTest::newRow("first request") << false << 0 << 150 << 408;
    QTest::newRow("second request on a kept-alive connection") << true << 0 << 150 << 408;
    QTest::newRow("kept-alive, idle, then a prompt request") << true << 75 << 50 << 200;
}

// The head comes in pieces, each well within the time a connection may stay
// silent; past the time-out from its first byte it is refused, and the time a
// kept-alive connection waited for that byte does not count.
void TestServer::slowRequestsAreRefused() {
    QFETCH(bool, keptAlive);
    QFETCH(int, idlePercent);
    QFETCH(int, headPercent);
    QFETCH(int, status);
    constexpr int TimeoutSeconds = 2;
    constexpr int Pieces = 12;
    const int pieceMilliseconds = TimeoutSeconds * 10 * headPercent / Pieces;
    HighscoreServerProcess server;
    QVERIFY2(server.Start(WithReadTimeout(TimeoutSeconds)), server.Log().constData());
    const int socket = ConnectFrom(server.Port());
    QVERIFY(socket >= 0);
    const auto receive = [socket] {
        QByteArray answer;
        char buffer[4096];
        pollfd watched{socket, POLLIN, 0};
        while (!answer.contains("\r\n\r\n") && ::poll(&watched, 1, 10000) > 0) {
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            answer.append(buffer, got);
        }
        return answer;
    };
    const QByteArray request = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    if (keptAlive) {
        QCOMPARE(::send(socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL),
                 ssize_t(request.size()));
        QCOMPARE(StatusOf(receive()), 200);
    }
    QTest::qSleep(TimeoutSeconds * 10 * idlePercent);
    // The first byte at once, the rest in pieces; a server that has
    // answered and closed takes no more.
    const qsizetype piece = request.size() / Pieces + 1;
    for (qsizetype sent = 0; sent < request.size(); sent += piece) {
        if (sent > 0)
            QTest::qSleep(pieceMilliseconds);
        const QByteArray part = request.mid(sent, piece);
        if (::send(socket, part.constData(), size_t(part.size()), MSG_NOSIGNAL) != part.size())
            break;
    }
    const QByteArray answer = receive();
    ::close(socket);
    QCOMPARE(StatusOf(answer), status);
    if (status == 408)
        QVERIFY(answer.contains("\r\nConnection: close\r\n"));
    QCOMPARE(server.Stop(), 0);
}

void TestServer::slowBodiesAreRefused_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("pauseMilliseconds"); // between the body's bytes; 0: none sent
    const QByteArray length = "Content-Length: 60\r\n";
    const QByteArray chunked = "Transfer-Encoding: chunked\r\n";
    QTest::newRow("silent, with a length") << length << 0;
    QTest::newRow("trickled, with a length") << length << 300;
    QTest::newRow("silent, chunked") << chunked << 0;
    QTest::newRow("trickled, chunked") << chunked << 300;
}

void TestServer::slowBodiesAreRefused() {
    QFETCH(QByteArray, head);
    QFETCH(int, pauseMilliseconds);
    constexpr int TimeoutSeconds = 2;
    HighscoreServerProcess server;
    QVERIFY2(server.Start(WithReadTimeout(TimeoutSeconds)), server.Log().constData());
    const int socket = ConnectFrom(server.Port());
    QVERIFY(socket >= 0);
    const QByteArray start = SubmissionWith(head, QByteArray());
    QCOMPARE(::send(socket, start.constData(), size_t(start.size()), MSG_NOSIGNAL),
             ssize_t(start.size()));
    const QByteArray form = "stufe=highscore_1&name=Langsam&gemeinde=G&score=5&x=yyyyyyy";
    const QByteArray body = head.startsWith("Transfer") ? "3c\r\n" + form : form;
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    pollfd watched{socket, POLLIN, 0};
    // Three time-outs of trickling at most; the server must have answered
    // and closed long before.
    for (qsizetype sent = 0; clock.elapsed() < 3 * TimeoutSeconds * 1000;) {
        if (::poll(&watched, 1, pauseMilliseconds > 0 ? pauseMilliseconds : 100) > 0) {
            char buffer[4096];
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            answer.append(buffer, got);
            continue;
        }
        if (pauseMilliseconds > 0 && sent < body.size())
            ::send(socket, body.constData() + sent++, 1, MSG_NOSIGNAL);
    }
    const qint64 closedAfter = clock.elapsed();
    ::close(socket);
    QCOMPARE(StatusOf(answer), 408);
    QVERIFY(answer.contains("\r\nConnection: close\r\n"));
    QVERIFY2(closedAfter < 3 * TimeoutSeconds * 1000, QByteArray::number(closedAfter).constData());
    QCOMPARE(server.Stop(), 0);
    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), Database(), QStringLiteral("--list"), QStringLiteral("1")});
    QCOMPARE(Lines(list.out), 0);
}

void TestServer::tricklingClientsDoNotHoldTheServer_data() {
    QTest::addColumn<QStringList>("threads");
    QTest::newRow("the default threads") << QStringList();
    QTest::newRow("one thread") << QStringList{QStringLiteral("--threads"), QStringLiteral("1")};
}

void TestServer::tricklingClientsDoNotHoldTheServer() {
    QFETCH(QStringList, threads);
    HighscoreServerProcess server;
    QVERIFY2(server.Start(QStringList{QStringLiteral("--database"), Database()} + threads),
             server.Log().constData());
    constexpr int Count = 200;
    Tricklers tricklers(server.Port(), LoopbackAddresses(25), Count, 1000);
    QCOMPARE(tricklers.Connected(), Count);
    // Every one has sent part of its head.
    while (tricklers.Rounds() < 2)
        QTest::qWait(50);
    const auto answer =
        HttpExchange(server.Port(), SubmissionRequest(GameBody(1, "flott", 5)), 60000);
    QVERIFY(answer);
    QCOMPARE(StatusOf(*answer), 200);
    QCOMPARE(tricklers.ClosedByServer(), 0);
    QCOMPARE(server.Stop(), 0);
}

void TestServer::connectionLimits_data() {
    QTest::addColumn<QStringList>("limits");
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("refused"); // of 30 tricklers, closed at once
    QTest::addColumn<int>("waiting"); // left in the listen queue, not taken
    QTest::newRow("per address") << QStringList{QStringLiteral("--connections-per-address"),
                                                QStringLiteral("4")}
                                 << 3 << 30 - 3 * 4 << 0;
    // Behind a trusted proxy every connection is the proxy's.
    QTest::newRow("not behind a trusted proxy")
        << QStringList{QStringLiteral("--connections-per-address"), QStringLiteral("4"),
                       QStringLiteral("--trust-proxy")}
        << 3 << 0 << 0;
}

// The connections over a limit for an address are closed at once. The rest
// stay, and once the tricklers have gone a submission is answered as ever.
void TestServer::connectionLimits() {
    QFETCH(QStringList, limits);
    QFETCH(int, addresses);
    QFETCH(int, refused);
    QFETCH(int, waiting);
    HighscoreServerProcess server;
    QVERIFY2(server.Start(QStringList{QStringLiteral("--database"), Database()} + limits),
             server.Log().constData());
    {
        Tricklers tricklers(server.Port(), LoopbackAddresses(addresses), 30, 1000);
        QVERIFY(tricklers.WaitUntilClosed(refused, 30000));
        const QDeadlineTimer deadline(30000);
        while (ListenQueue(server.Port()).waiting != waiting && !deadline.hasExpired())
            QTest::qWait(50);
        const int rounds = tricklers.Rounds();
        while (tricklers.Rounds() < rounds + 2)
            QTest::qWait(50);
        QCOMPARE(tricklers.ClosedByServer(), refused);
        QCOMPARE(ListenQueue(server.Port()).waiting, waiting);
    }
    // The server may not have seen every trickler go by the time this connects.
    int status = 0;
    for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
        if (attempt > 0)
            QTest::qWait(50);
        const auto answer =
            HttpExchange(server.Port(), SubmissionRequest(GameBody(1, "danach", 5)));
        status = answer ? StatusOf(*answer) : 0;
    }
    QCOMPARE(status, 200);
    QCOMPARE(server.Stop(), 0);
}

void TestServer::unfinishedHeadsGiveWayAtTheLimit() {
    // A read time-out far beyond the wait asserted: what lets the player in
    // is the limit's rule, not the time-out. One thread, as the threads
    // share the limit out among them.
    HighscoreServerProcess server;
    QVERIFY2(
        server.Start({QStringLiteral("--database"), Database(), QStringLiteral("--connections"),
                      QStringLiteral("20"), QStringLiteral("--threads"), QStringLiteral("1"),
                      QStringLiteral("--read-timeout"), QStringLiteral("120")}),
        server.Log().constData());
    Tricklers tricklers(server.Port(), LoopbackAddresses(10), 30, 1000);
    while (tricklers.Rounds() < 2)
        QTest::qWait(50);
    QElapsedTimer clock;
    clock.start();
    const auto answer =
        HttpExchange(server.Port(), SubmissionRequest(GameBody(1, "Spieler", 5)), 60000);
    const qint64 waited = clock.elapsed();
    QVERIFY(answer);
    QCOMPARE(StatusOf(*answer), 200);
    QVERIFY2(waited < 30000, QByteArray::number(waited).constData());
    QVERIFY(tricklers.ClosedByServer() > 0);
    QCOMPARE(server.Stop(), 0);
}

namespace {
// The processor time process `pid` has taken so far, in clock ticks.
qint64 ProcessorTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}
} // namespace

void TestServer::lowDescriptorLimit() {
    HighscoreServerProcess server;
    server.LimitDescriptors(64);
    QVERIFY2(server.Start({QStringLiteral("--database"), Database()}), server.Log().constData());
    const qint64 before = ProcessorTicks(server.Pid());
    // More than the limit leaves room for.
    std::vector<int> idle;
    for (int i = 0; i < 60; ++i)
        idle.push_back(ConnectFrom(server.Port()));
    QTest::qWait(2000);
    const auto answer = HttpExchange(server.Port(), GetRequest("/healthz"), 30000);
    const qint64 taken = ProcessorTicks(server.Pid()) - before;
    for (const int socket : idle)
        ::close(socket);
    QVERIFY(answer);
    QCOMPARE(StatusOf(*answer), 200);
    // A server spinning on failed accepts takes all of one processor.
    QVERIFY2(taken >= 0 && taken < ::sysconf(_SC_CLK_TCK), QByteArray::number(taken).constData());
    QCOMPARE(server.Stop(), 0);
    QCOMPARE(server.Log().count("open descriptors leaves room for"), 1);
}

void TestServer::playerBesideATricklingCrowd_data() {
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("count");
    QTest::newRow("1024 from 8 addresses") << 8 << 1024;
    QTest::newRow("1000 from 200 addresses") << 200 << 1000;
}

void TestServer::playerBesideATricklingCrowd() {
    QFETCH(int, addresses);
    QFETCH(int, count);
    // The crowd's sockets and the test's own.
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, 4096));
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    QVERIFY(limit.rlim_cur >= rlim_t(count) + 256);
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database()}), server.Log().constData());
    Tricklers tricklers(server.Port(), LoopbackAddresses(addresses), count, 2000);
    while (tricklers.Rounds() < 1)
        QTest::qWait(50);
    QElapsedTimer clock;
    clock.start();
    const auto answer = HttpExchange(server.Port(), GetRequest("/healthz"), 60000);
    const qint64 waited = clock.elapsed();
    QVERIFY(answer);
    QCOMPARE(StatusOf(*answer), 200);
    // The read time-out, and a margin for a busy machine.
    QVERIFY2(waited < ReadTimeoutSeconds * 1000 + 4000, QByteArray::number(waited).constData());
    QCOMPARE(server.Stop(), 0);
}

void TestServer::stopIsPromptBesideIdleAndTricklingClients() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), Database()}), server.Log().constData());
    // Well within the read time-out, so the server would keep them.
    constexpr int TrickleMilliseconds = 3000;
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) {
        const int socket = ConnectFrom(server.Port());
        QVERIFY(socket >= 0);
        const QByteArray request = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
        QCOMPARE(::send(socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL),
                 ssize_t(request.size()));
        char buffer[1024];
        pollfd watched{socket, POLLIN, 0};
        QVERIFY(::poll(&watched, 1, 10000) > 0 && ::recv(socket, buffer, sizeof buffer, 0) > 0);
        idle.push_back(socket);
    }
    Tricklers tricklers(server.Port(), LoopbackAddresses(20), 20, TrickleMilliseconds);
    while (tricklers.Rounds() < 2)
        QTest::qWait(20);
    const int rounds = tricklers.Rounds();
    QCOMPARE(server.Stop(), 0);
    QCOMPARE(tricklers.Rounds(), rounds);
    for (const int socket : idle) {
        char byte;
        pollfd watched{socket, POLLIN, 0};
        QVERIFY(::poll(&watched, 1, 0) > 0 && ::recv(socket, &byte, 1, 0) == 0);
        ::close(socket);
    }
}

void TestServer::listenBacklogIsTheSystemMaximum_data() {
    QTest::addColumn<int>("somaxconn"); // 0: this machine's
    QTest::newRow("this machine's") << 0;
    // Above the C library's SOMAXCONN, which a machine's own often equals.
    QTest::newRow("raised to 8192 in a network of its own") << 8192;
    QTest::newRow("lowered to 256 in a network of its own") << 256;
}

void TestServer::listenBacklogIsTheSystemMaximum() {
    QFETCH(int, somaxconn);
    HighscoreServerProcess server;
    int most = somaxconn;
    if (somaxconn > 0) {
        server.InOwnNetwork(somaxconn);
    } else {
        QFile limit(QStringLiteral("/proc/sys/net/core/somaxconn"));
        QVERIFY(limit.open(QIODevice::ReadOnly));
        most = limit.readAll().trimmed().toInt();
    }
    QVERIFY(most > 0);
    QVERIFY2(server.Start({QStringLiteral("--database"), Database()}), server.Log().constData());
    QCOMPARE(ListenQueue(server.Port(), somaxconn > 0 ? server.Pid() : 0).backlog, most);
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
    // Another process's change shows once the page is read again, within
    // about a second.
    QByteArray after;
    QDeadlineTimer patience(3000);
    do {
        after = BodyOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=2")));
    } while (after.contains("<td>P20</td>") && !patience.hasExpired() && (QTest::qWait(100), true));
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
    QTest::newRow("read time-out 0")
        << QStringList{QStringLiteral("--read-timeout"), QStringLiteral("0")}
        << QByteArray("--read-timeout");
    QTest::newRow("connections 0")
        << QStringList{QStringLiteral("--connections"), QStringLiteral("0")}
        << QByteArray("--connections");
    QTest::newRow("connections per address -1")
        << QStringList{QStringLiteral("--connections-per-address"), QStringLiteral("-1")}
        << QByteArray("--connections-per-address");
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
        QVERIFY(query.exec(QStringLiteral("UPDATE schema_version SET version = %1")
                               .arg(HighscoreServer::LatestSchemaVersion + 1)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("later"));
    const ProgramRun run = RunHighscoreProgram(
        database + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    QCOMPARE(run.exitCode, 2);
    const QByteArray refusal = "schema version " +
                               QByteArray::number(HighscoreServer::LatestSchemaVersion + 1) +
                               " is newer";
    QVERIFY2(run.err.contains(refusal), run.err.constData());
}

void TestServer::helpAndVersion() {
    for (const QString& asking : {QStringLiteral("--help"), QStringLiteral("--help-all")}) {
        const ProgramRun help = RunHighscoreProgram({asking});
        QCOMPARE(help.exitCode, 0);
        for (const char* option : {"--listen", "--database", "--threads", "--rate-limit",
                                   "--trust-proxy", "--list", "--remove", "--version",
                                   "--read-timeout", "--connections", "--connections-per-address"})
            QVERIFY2(help.out.contains(option), option);
    }
    const ProgramRun version = RunHighscoreProgram({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.startsWith("morvani-highscore 1."));
}

QTEST_MAIN(TestServer)
#include "test_server.moc"
