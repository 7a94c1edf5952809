// The real highscore server program on a throwaway PostgreSQL of the test's
// own, each test with a fresh database: nothing lost under load, a database
// that goes away and comes back, a lock held from outside, and several
// instances on one database.

#include "PostgresProxy.h"
#include "ServerTestSupport.h"

#include "server/Migrations.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <initializer_list>
#include <thread>
#include <vector>

namespace {
QByteArray Body(int score) {
    return "stufe=highscore_3&name=Anna&gemeinde=Nord&score=" + QByteArray::number(score);
}

// Well past the server's statement and lock time-outs, and its connect
// time-out: an answer that has not come by then never comes.
constexpr int AnswerMilliseconds = 20000;

int StatusFor(int port, const QByteArray& request) {
    const auto answer = HttpExchange(port, request, AnswerMilliseconds);
    return answer ? StatusOf(*answer) : -1;
}

int LatestSchemaVersion() {
    return HighscoreServer::LatestSchemaVersion;
}

// The same database, reached through another port on this machine.
QString Through(const QString& database, int port) {
    QUrl url(database);
    url.setPort(port);
    return url.toString();
}

int Stored(const QString& database, int level) {
    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), database, QStringLiteral("--list"), QString::number(level)});
    return list.exitCode == 0 ? static_cast<int>(list.out.count('\n')) : -1;
}

// A connection of the test's own to the database at `url`.
class OwnConnection {
public:
    explicit OwnConnection(const QString& url) {
        const QUrl parsed(url);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QLatin1String(Name));
        db.setHostName(parsed.host());
        db.setPort(parsed.port());
        db.setUserName(parsed.userName());
        db.setDatabaseName(parsed.path().mid(1));
        db.open();
    }
    ~OwnConnection() {
        QSqlDatabase::database(QLatin1String(Name), false).close();
        QSqlDatabase::removeDatabase(QLatin1String(Name));
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;
    // The only value of the last statement's only row; empty else.
    QString Single() const { return single_; }
    bool Exec(const QString& statement) {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(Name), false));
        const bool done = query.exec(statement);
        if (!done)
            qWarning("%s", qPrintable(query.lastError().text()));
        single_.clear();
        if (done && query.isSelect() && query.next()) {
            single_ = query.value(0).toString();
            if (query.next())
                single_.clear();
        }
        return done;
    }

private:
    static constexpr char Name[] = "the test's own";
    QString single_;
};
} // namespace

class TestServerPostgres : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // 500 submissions from 50 clients at once: every one answered and kept.
    void nothingLostUnderLoad();
    // PostgreSQL stopped: health, submissions and a list page never read
    // answer 503, the logos and the page read before 200, the server stays up; PostgreSQL back: it
    // serves again without a restart, with one worker too (which must open its lost connection
    // again, no other worker can hide it), and /healthz is 200 again at once, naming the last
    // failure.
    void databaseGoneAndBack_data();
    void databaseGoneAndBack();
    // A lock on the entries held from outside: the list page, /healthz and
    // submissions answer 503 within the time-outs, the logos 200, and the
    // database error is logged without the player's name; once it is given
    // back everything works as before, and every 200 was stored.
    void lockHeldFromOutside();
    // PostgreSQL frozen (SIGSTOP) under load: submissions, uncached list
    // pages and /healthz answer 503 within their bounds, logos and the cached
    // page at once meanwhile, SIGTERM ends the server within its bound, and
    // after the thaw exactly the entries answered 200 are stored.
    void frozenDatabase();
    // The connection cut right after each commit's answer: every submission
    // answered 200 and stored once, none twice.
    void storedOnceWhenTheCommitsAnswerIsLost();
    // Every connection lost without a word (reset on the way): the next
    // submission and list page are served on new connections at once.
    void connectionsLostWithoutAWord();
    // Four instances started at once on a fresh database: each starts, and
    // it is migrated once.
    void instancesStartedTogether();
    // Two instances on one database: a new entry taken by one shows on the
    // other's list page within two seconds, and on its own at once.
    void newEntryShowsOnEveryInstance();

private:
    // A fresh database of the throwaway PostgreSQL, its address in
    // `database`, and each of `servers` started on it with `arguments`;
    // false with the reason given to the test log.
    bool ServeFreshDatabase(QString& database,
                            std::initializer_list<HighscoreServerProcess*> servers,
                            const QStringList& arguments = {});

    // The same with the server reaching the database through `proxy`, the
    // tables made beforehand, so that through the proxy go requests alone.
    bool ServeThroughProxy(QString& database, const PostgresProxy& proxy,
                           HighscoreServerProcess& server);

    ThrowawayPostgres postgres_;
};

bool TestServerPostgres::ServeThroughProxy(QString& database, const PostgresProxy& proxy,
                                           HighscoreServerProcess& server) {
    database = postgres_.NewDatabase();
    if (database.isEmpty() || proxy.Port() == 0 || Stored(database, 3) != 0) {
        qWarning("%s", qPrintable(postgres_.Problem()));
        return false;
    }
    if (!server.Start({QStringLiteral("--database"), Through(database, proxy.Port()),
                       QStringLiteral("--rate-limit"), QStringLiteral("0")})) {
        qWarning("%s", server.Log().constData());
        return false;
    }
    return true;
}

bool TestServerPostgres::ServeFreshDatabase(QString& database,
                                            std::initializer_list<HighscoreServerProcess*> servers,
                                            const QStringList& arguments) {
    database = postgres_.NewDatabase();
    if (database.isEmpty()) {
        qWarning("%s", qPrintable(postgres_.Problem()));
        return false;
    }
    for (HighscoreServerProcess* server : servers)
        if (!server->Start(QStringList{QStringLiteral("--database"), database} + arguments)) {
            qWarning("%s", server->Log().constData());
            return false;
        }
    return true;
}

void TestServerPostgres::initTestCase() {
    QVERIFY2(postgres_.Create(), qPrintable(postgres_.Problem()));
}

void TestServerPostgres::cleanupTestCase() {
    QVERIFY2(postgres_.Stop(), qPrintable(postgres_.Problem()));
}

void TestServerPostgres::nothingLostUnderLoad() {
    QString database;
    HighscoreServerProcess server;
    QVERIFY(ServeFreshDatabase(database, {&server},
                               {QStringLiteral("--rate-limit"), QStringLiteral("0")}));
    std::vector<int> statuses(500, 0);
    std::atomic<int> next{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 50; ++c)
        clients.emplace_back([&] {
            for (int i = next++; i < 500; i = next++)
                statuses[static_cast<size_t>(i)] =
                    StatusFor(server.Port(), SubmissionRequest(Body(i + 1)));
        });
    for (auto& client : clients)
        client.join();
    QCOMPARE(std::count(statuses.begin(), statuses.end(), 200), 500);
    QCOMPARE(server.Stop(), 0);
    QVERIFY(!server.Log().contains(ThrowawayPostgres::Password().toUtf8()));

    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), database, QStringLiteral("--list"), QStringLiteral("3")});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out.count('\n'), 500);
}

void TestServerPostgres::databaseGoneAndBack_data() {
    QTest::addColumn<QStringList>("threads");
    QTest::newRow("default workers") << QStringList();
    QTest::newRow("one worker") << QStringList{QStringLiteral("--threads"), QStringLiteral("1")};
}

void TestServerPostgres::databaseGoneAndBack() {
    QFETCH(QStringList, threads);
    QString database;
    HighscoreServerProcess server;
    QVERIFY(ServeFreshDatabase(database, {&server}, threads));
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(1))), 200);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/html/highscore.php?s=3")), 200);

    QVERIFY2(postgres_.Stop(), qPrintable(postgres_.Problem()));
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 503);
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(2))), 503);
    // The page read before is handed out as it was; one never read cannot be.
    QCOMPARE(StatusFor(server.Port(), GetRequest("/html/highscore.php?s=3")), 200);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/html/highscore.php?s=1")), 503);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/html/logo_3.png")), 200);
    QVERIFY(server.Running());

    QVERIFY2(postgres_.Start(), qPrintable(postgres_.Problem()));
    // Every worker that held a connection finds it lost and opens a new one.
    // Healthy again at once, before any submission, the failure named.
    const auto health = HttpExchange(server.Port(), GetRequest("/healthz"), AnswerMilliseconds);
    QVERIFY(health);
    QCOMPARE(StatusOf(*health), 200);
    QVERIFY2(BodyOf(*health).startsWith("OK\nlast database failure at "), health->constData());
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(3))), 200);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 200);
    const QByteArray page =
        BodyOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=3")));
    QCOMPARE(page.count("<tr><td class=\"n\">"), 2);
    QCOMPARE(server.Stop(), 0);
    QVERIFY(!server.Log().contains(ThrowawayPostgres::Password().toUtf8()));
    QVERIFY(server.Log().contains("database error: "));
}

void TestServerPostgres::lockHeldFromOutside() {
    QString database;
    HighscoreServerProcess server;
    QVERIFY(ServeFreshDatabase(database, {&server},
                               {QStringLiteral("--rate-limit"), QStringLiteral("0")}));
    int taken = 0;
    taken += StatusFor(server.Port(), SubmissionRequest(Body(10))) == 200;
    {
        OwnConnection holder(database);
        QVERIFY(holder.Exec(QStringLiteral("BEGIN")));
        QVERIFY(holder.Exec(QStringLiteral("LOCK TABLE entries IN ACCESS EXCLUSIVE MODE")));
        QCOMPARE(StatusFor(server.Port(), GetRequest("/html/logo_1.png")), 200);
        QCOMPARE(StatusFor(server.Port(), GetRequest("/html/highscore.php?s=3")), 503);
        QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 503);
        const QByteArray secret = "stufe=highscore_3&name=Geheimname&gemeinde=Nord&score=11";
        QCOMPARE(StatusFor(server.Port(), SubmissionRequest(secret)), 503);
        QCOMPARE(StatusFor(server.Port(), GetRequest("/html/logo_4.png")), 200);
        QVERIFY(holder.Exec(QStringLiteral("ROLLBACK")));
    }
    taken += StatusFor(server.Port(), SubmissionRequest(Body(12))) == 200;
    QCOMPARE(taken, 2);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 200);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/html/highscore.php?s=3")), 200);
    QCOMPARE(server.Stop(), 0);
    const QByteArray log = server.Log();
    QVERIFY2(log.contains("database error: ") && log.contains("lock timeout"), log.constData());
    QVERIFY(!log.contains("Geheimname"));
    QCOMPARE(Stored(database, 3), taken);
}

void TestServerPostgres::frozenDatabase() {
    QString database;
    HighscoreServerProcess server;
    QVERIFY(ServeFreshDatabase(database, {&server},
                               {QStringLiteral("--rate-limit"), QStringLiteral("0")}));
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(1))), 200);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/html/highscore.php?s=3")), 200);
    QVERIFY2(postgres_.Freeze(), qPrintable(postgres_.Problem()));
    // Let go on however the test ends.
    const std::unique_ptr<ThrowawayPostgres, bool (*)(ThrowawayPostgres*)> thaw(
        &postgres_, [](ThrowawayPostgres* frozen) { return frozen->Thaw(); });
    // Well past the server's stated bounds (3.5 s on PostgreSQL, 4.5 s for
    // a read), on a busy machine too.
    constexpr qint64 NeedsTheDatabase = 12000;
    constexpr qint64 AtOnce = 2000;
    struct Asked {
        QByteArray request;
        int status = 0;
        qint64 milliseconds = -1;
    };
    std::vector<Asked> asked;
    for (int i = 0; i < 8; ++i)
        asked.push_back({SubmissionRequest(Body(10 + i))});
    for (int i = 0; i < 4; ++i)
        asked.push_back({GetRequest("/healthz")});
    for (const char* level : {"1", "2", "4", "1", "2", "4"})
        asked.push_back({GetRequest(QByteArray("/html/highscore.php?s=") + level)});
    std::vector<std::thread> clients;
    for (Asked& one : asked)
        clients.emplace_back([&one, &server] {
            QElapsedTimer clock;
            clock.start();
            one.status = StatusFor(server.Port(), one.request);
            one.milliseconds = clock.elapsed();
        });
    // Meanwhile, what needs no database.
    QTest::qWait(300);
    std::vector<std::pair<QByteArray, qint64>> prompt;
    for (const QByteArray& target :
         {QByteArray("/html/logo_2.png"), QByteArray("/html/highscore.php?s=3"),
          QByteArray("/html/logo_4.png")}) {
        QElapsedTimer clock;
        clock.start();
        const int status = StatusFor(server.Port(), GetRequest(target));
        prompt.emplace_back(target + " " + QByteArray::number(status),
                            status == 200 ? clock.elapsed() : -1);
    }
    for (std::thread& client : clients)
        client.join();
    for (const auto& [target, milliseconds] : prompt)
        QVERIFY2(milliseconds >= 0 && milliseconds < AtOnce, target.constData());
    int storedAnswers = 1;
    for (const Asked& one : asked) {
        const QByteArray seen = one.request.left(40) + " " + QByteArray::number(one.status) + " " +
                                QByteArray::number(one.milliseconds) + " ms";
        QVERIFY2(one.status == 503 || (one.status == 200 && one.request.startsWith("POST")),
                 seen.constData());
        QVERIFY2(one.milliseconds < NeedsTheDatabase, seen.constData());
        storedAnswers += one.status == 200;
    }
    // SIGTERM with submissions in flight: answered, and ended in time.
    std::vector<int> late(3, 0);
    std::vector<std::thread> submitters;
    for (size_t i = 0; i < late.size(); ++i)
        submitters.emplace_back([&late, &server, i] {
            late[i] = StatusFor(server.Port(), SubmissionRequest(Body(30 + static_cast<int>(i))));
        });
    QTest::qWait(300);
    QElapsedTimer stopping;
    stopping.start();
    const int exitCode = server.Stop();
    const qint64 stoppedIn = stopping.elapsed();
    for (std::thread& submitter : submitters)
        submitter.join();
    QVERIFY2(exitCode == 0, server.Log().right(3000).constData());
    QVERIFY2(stoppedIn < NeedsTheDatabase, QByteArray::number(stoppedIn).constData());
    for (const int status : late) {
        QVERIFY(status == 503 || status == 200 || status == -1);
        storedAnswers += status == 200;
    }
    QVERIFY2(postgres_.Thaw(), qPrintable(postgres_.Problem()));
    // Whatever was held up on the way stores nothing once it runs.
    QTest::qWait(1000);
    QCOMPARE(Stored(database, 3), storedAnswers);
}

void TestServerPostgres::storedOnceWhenTheCommitsAnswerIsLost() {
    QString database;
    PostgresProxy proxy(postgres_.Port());
    HighscoreServerProcess server;
    QVERIFY(ServeThroughProxy(database, proxy, server));
    proxy.CutAfterInsert(true);
    constexpr int Submissions = 20;
    int answeredStored = 0;
    for (int i = 0; i < Submissions; ++i)
        answeredStored += StatusFor(server.Port(), SubmissionRequest(Body(100 + i))) == 200;
    QCOMPARE(proxy.Cuts(), Submissions);
    QCOMPARE(answeredStored, Submissions);
    QCOMPARE(Stored(database, 3), Submissions);
    QCOMPARE(server.Stop(), 0);
}

void TestServerPostgres::connectionsLostWithoutAWord() {
    QString database;
    PostgresProxy proxy(postgres_.Port());
    HighscoreServerProcess server;
    QVERIFY(ServeThroughProxy(database, proxy, server));
    // Submissions from many clients at once, so that every store thread
    // has a connection to lose.
    const auto submitMany = [&server](int first) {
        std::vector<int> statuses(48, 0);
        std::vector<std::thread> clients;
        for (size_t c = 0; c < 16; ++c)
            clients.emplace_back([&statuses, &server, first, c] {
                for (size_t i = c; i < statuses.size(); i += 16)
                    statuses[i] = StatusFor(server.Port(), SubmissionRequest(Body(first + int(i))));
            });
        for (std::thread& client : clients)
            client.join();
        return std::count(statuses.begin(), statuses.end(), 200);
    };
    QCOMPARE(submitMany(1), 48);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/html/highscore.php?s=3")), 200);
    proxy.CutAll();
    QTest::qWait(300);
    QVERIFY(proxy.Cuts() > 0);
    QCOMPARE(submitMany(100), 48);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 200);
    QCOMPARE(server.Stop(), 0);
    QCOMPARE(Stored(database, 3), 96);
}

void TestServerPostgres::instancesStartedTogether() {
    const QString database = postgres_.NewDatabase();
    QVERIFY2(!database.isEmpty(), qPrintable(postgres_.Problem()));
    std::vector<ProgramRun> runs(4);
    std::vector<std::thread> starts;
    for (ProgramRun& run : runs)
        starts.emplace_back([&run, &database] {
            run = RunHighscoreProgram({QStringLiteral("--database"), database,
                                       QStringLiteral("--list"), QStringLiteral("1")});
        });
    for (std::thread& start : starts)
        start.join();
    for (const ProgramRun& run : runs)
        QVERIFY2(run.exitCode == 0, run.err.constData());
    OwnConnection own(database);
    QVERIFY(own.Exec(QStringLiteral("SELECT version FROM schema_version")));
    QCOMPARE(own.Single(), QString::number(LatestSchemaVersion()));
}

void TestServerPostgres::newEntryShowsOnEveryInstance() {
    QString database;
    HighscoreServerProcess first, second;
    QVERIFY(ServeFreshDatabase(database, {&first, &second}));
    const auto rows = [](HighscoreServerProcess& server) {
        const auto answer = HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=3"));
        return answer ? static_cast<int>(BodyOf(*answer).count("<tr><td class=\"n\">")) : -1;
    };
    QCOMPARE(rows(first), 0);
    QCOMPARE(rows(second), 0);
    QCOMPARE(StatusFor(first.Port(), SubmissionRequest(Body(5))), 200);
    QCOMPARE(rows(first), 1);
    QTest::qWait(2000);
    QCOMPARE(rows(second), 1);
    QCOMPARE(first.Stop(), 0);
    QCOMPARE(second.Stop(), 0);
}

QTEST_GUILESS_MAIN(TestServerPostgres)
#include "test_server_postgres.moc"
