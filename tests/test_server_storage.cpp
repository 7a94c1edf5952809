// The real highscore server program and its SQLite file in every storage
// fault: the log stays short through a long burst, a file that is not ours is
// left byte for byte as it was, /healthz tells the truth, every database
// error is logged, and every answer of 200 was stored.

#include "ServerTestSupport.h"

#include "common/Levels.h"
#include "server/Migrations.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr qint64 MegaByte = 1024 * 1024;

QByteArray Body(int level, const QByteArray& name, int score) {
    return "stufe=highscore_" + QByteArray::number(level) + "&name=" + name +
           "&gemeinde=G&score=" + QByteArray::number(score);
}

int StatusFor(int port, const QByteArray& request, int timeoutMilliseconds = 30000) {
    const auto answer = HttpExchange(port, request, timeoutMilliseconds);
    return answer ? StatusOf(*answer) : -1;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `work` on a connection of the test's own to the SQLite file at `path`.
bool WithSqlite(const QString& path, const std::function<bool(QSqlQuery&)>& work) {
    const QString name = QStringLiteral("test's own");
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            done = work(query);
            if (!done)
                qWarning("%s", qPrintable(query.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

bool Exec(QSqlQuery& query, const QStringList& statements) {
    for (const QString& statement : statements)
        if (!query.exec(statement))
            return false;
    return true;
}
} // namespace

class TestServerStorage : public QObject {
    Q_OBJECT
private slots:
    void init();

    // 20,000 submissions from 50 clients at once: the log stays under 32 MB
    // all the while and is under 8 MB two seconds after; every one is kept.
    void logStaysShortThroughABurst();
    // Files the program must not take: it exits with code 2 and one line
    // saying why, and the file is byte for byte as it was (not even switched
    // to WAL).
    void foreignFileIsLeftAsItWas_data();
    void foreignFileIsLeftAsItWas();
    // A database that cannot take submissions: /healthz says 503, every
    // submission is answered 503 and none kept, the driver's error is logged
    // without the player's name; the list page still shows what is there.
    void healthTellsTheTruth_data();
    void healthTellsTheTruth();
    // While another program holds the write lock, /healthz says 503 once a
    // submission waits for it, and health checks hold no HTTP thread; once the lock is free, 200 at
    // once, with the last failure in its body.
    void failedStoreMakesHealthFail();
    // Each migration on a database of the version before it; a database of
    // the newest version opens as it is, its entries kept.
    void migrations();
    // The CHECK on the level that the tables were made with takes exactly the
    // game's levels.
    void levelCheckMatchesTheLevels();
    // SIGTERM while submissions wait for a write lock held from outside:
    // once it is given back each is answered, and what was answered 200 is
    // stored.
    void stopWaitsForSubmissionsBeingStored();
    // A few submissions, then quiet: the log is emptied within a second or so.
    void idleLogIsEmptied();
    // Four instances started at once on a fresh file: each one opens it, and
    // it is migrated once.
    void instancesStartedTogether();
    // Equal scores are listed in the order they arrived.
    void equalScoresInArrivalOrder();

private:
    QString File() const { return folder_->filePath(QStringLiteral("highscore.sqlite")); }
    QString Database() const { return QStringLiteral("sqlite:") + File(); }
    QStringList Arguments() const {
        return {QStringLiteral("--database"), Database(), QStringLiteral("--rate-limit"),
                QStringLiteral("0")};
    }
    int Stored(int level) {
        const ProgramRun list =
            RunHighscoreProgram({QStringLiteral("--database"), Database(), QStringLiteral("--list"),
                                 QString::number(level)});
        return list.exitCode == 0 ? static_cast<int>(list.out.count('\n')) : -1;
    }
    std::unique_ptr<QTemporaryDir> folder_;
};

void TestServerStorage::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

void TestServerStorage::logStaysShortThroughABurst() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start(Arguments()), server.Log().constData());
    constexpr int Submissions = 20000;
    constexpr int Clients = 50;
    const QString log = File() + QStringLiteral("-wal");
    std::atomic<bool> sending{true};
    std::atomic<qint64> largest{0};
    std::thread watcher([&] {
        while (sending) {
            largest = std::max<qint64>(largest, QFileInfo(log).size());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::vector<int> statuses(Submissions, 0);
    std::atomic<int> next{0}, done{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < Clients; ++c)
        clients.emplace_back([&] {
            for (int i = next++; i < Submissions; i = next++)
                statuses[static_cast<size_t>(i)] =
                    StatusFor(server.Port(), SubmissionRequest(Body(1 + i % 4, "Spieler", i + 1)));
            ++done;
        });
    // Its request log is read meanwhile: a full pipe would stop the server.
    while (done < Clients) {
        QTest::qWait(20);
        server.Log();
    }
    for (auto& client : clients)
        client.join();
    sending = false;
    watcher.join();
    QVERIFY2(largest < 32 * MegaByte, QByteArray::number(largest).constData());
    QTest::qWait(2000);
    const qint64 after = QFileInfo(log).size();
    QVERIFY2(after < 8 * MegaByte, QByteArray::number(after).constData());
    QCOMPARE(std::count(statuses.begin(), statuses.end(), 200), Submissions);
    QCOMPARE(server.Stop(), 0);
    int stored = 0;
    for (int level = Levels::First; level <= Levels::Last; ++level)
        stored += Stored(level);
    QCOMPARE(stored, Submissions);
    qInfo("largest log %lld bytes, %lld two seconds after", largest.load(), after);
}

void TestServerStorage::foreignFileIsLeftAsItWas_data() {
    QTest::addColumn<QStringList>("statements"); // empty: the file is not SQLite at all
    QTest::addColumn<QByteArray>("says");
    QTest::newRow("another program's tables")
        << QStringList{QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"),
                       QStringLiteral("INSERT INTO notes (text) VALUES ('Einkaufen')")}
        << QByteArray("tables of another program and no schema_version");
    QTest::newRow("schema_version as text")
        << (QStringList{QStringLiteral("CREATE TABLE schema_version (version TEXT NOT NULL)"),
                        QStringLiteral("INSERT INTO schema_version VALUES ('1')")} +
            HighscoreServer::Migration(1, HighscoreServer::Dialect::Sqlite).mid(1))
        << QByteArray("schema_version is not one whole number");
    QTest::newRow("schema_version of two rows")
        << (HighscoreServer::Migration(1, HighscoreServer::Dialect::Sqlite) +
            QStringList{QStringLiteral("INSERT INTO schema_version VALUES (1), (1)")})
        << QByteArray("schema_version is not one whole number");
    QTest::newRow("schema_version 0 beside the tables")
        << (HighscoreServer::Migration(1, HighscoreServer::Dialect::Sqlite) +
            QStringList{QStringLiteral("INSERT INTO schema_version VALUES (0)")})
        << QByteArray("schema version 0 is older");
    QTest::newRow("not a database at all") << QStringList() << QByteArray("not a database");
}

void TestServerStorage::foreignFileIsLeftAsItWas() {
    QFETCH(QStringList, statements);
    QFETCH(QByteArray, says);
    if (statements.isEmpty()) {
        QFile file(File());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Liebe Oma,\nvielen Dank für die Socken.\n").repeated(200));
    } else {
        QVERIFY(WithSqlite(File(), [&](QSqlQuery& query) { return Exec(query, statements); }));
    }
    const QByteArray before = ReadAll(File());
    QVERIFY(!before.isEmpty());
    for (const QStringList& extra :
         {QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")},
          QStringList{QStringLiteral("--list"), QStringLiteral("1")}}) {
        const ProgramRun run =
            RunHighscoreProgram(QStringList{QStringLiteral("--database"), Database()} + extra);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.startsWith("morvani-highscore: cannot open the database") &&
                     run.err.contains(says),
                 run.err.constData());
    }
    QCOMPARE(ReadAll(File()), before);
    QVERIFY(!QFileInfo::exists(File() + QStringLiteral("-wal")));
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("highscore.sqlite")});
}

void TestServerStorage::healthTellsTheTruth_data() {
    QTest::addColumn<bool>("readOnly"); // else the table of entries is dropped
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("read-only file") << true << QByteArray("readonly database");
    QTest::newRow("table of entries gone") << false << QByteArray("no such table: entries");
}

void TestServerStorage::healthTellsTheTruth() {
    QFETCH(bool, readOnly);
    QFETCH(QByteArray, error);
    {
        HighscoreServerProcess server;
        QVERIFY2(server.Start(Arguments()), server.Log().constData());
        QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(2, "Vorher", 5))), 200);
        QCOMPARE(server.Stop(), 0);
    }
    HighscoreServerProcess server;
    if (readOnly) {
        // Run as root, the server runs as a user to whom the file is
        // read-only; the folder is theirs so SQLite can keep its shared
        // memory beside it.
        if (::geteuid() == 0) {
            uint uid = 0, gid = 0;
            QVERIFY(UserIds(QStringLiteral("nobody"), uid, gid));
            for (const QString& path : {folder_->path(), File()})
                QCOMPARE(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
            server.RunAs(QStringLiteral("nobody"));
        }
        QCOMPARE(::chmod(QFile::encodeName(File()).constData(), 0444), 0);
    }
    QVERIFY2(server.Start(Arguments()), server.Log().constData());
    if (!readOnly)
        QVERIFY(WithSqlite(File(), [](QSqlQuery& query) {
            return query.exec(QStringLiteral("DROP TABLE entries"));
        }));
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 503);
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(2, "Geheimname", 7))), 503);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 503);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/html/highscore.php?s=2")), readOnly ? 200 : 503);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/html/logo_2.png")), 200);
    QCOMPARE(server.Stop(), 0);
    const QByteArray log = server.Log();
    QVERIFY2(log.contains("database error: ") && log.contains(error), log.constData());
    QVERIFY(!log.contains("Geheimname"));
    for (const QByteArray& line : log.split('\n'))
        if (line.startsWith("database error"))
            QVERIFY2(line.contains(error) || line.contains("no such table"), line.constData());
    if (readOnly) {
        QCOMPARE(::chmod(QFile::encodeName(File()).constData(), 0644), 0);
        QCOMPARE(Stored(2), 1);
    }
}

void TestServerStorage::failedStoreMakesHealthFail() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start(Arguments()), server.Log().constData());
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 200);
    // Another program holds the write lock longer than the server waits.
    const QString name = QStringLiteral("holding the lock");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(File());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("BEGIN IMMEDIATE")));
        // No submission waits yet: readers are not kept out, so health says
        // yes; while one waits for the lock, no.
        QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 200);
        int waiting = 0;
        std::thread submitter([&] {
            waiting = StatusFor(server.Port(), SubmissionRequest(Body(1, "Gesperrt", 3)), 60000);
        });
        QTest::qWait(2000);
        // Eight health checks at once beside it hold no HTTP thread: a logo
        // asked for meanwhile comes at once.
        std::vector<int> health(8, 0);
        std::vector<std::thread> checkers;
        for (int& status : health)
            checkers.emplace_back(
                [&status, &server] { status = StatusFor(server.Port(), GetRequest("/healthz")); });
        QElapsedTimer logo;
        logo.start();
        const int logoStatus = StatusFor(server.Port(), GetRequest("/html/logo_1.png"));
        const qint64 logoMilliseconds = logo.elapsed();
        for (std::thread& checker : checkers)
            checker.join();
        submitter.join();
        QCOMPARE(logoStatus, 200);
        QVERIFY2(logoMilliseconds < 2000, QByteArray::number(logoMilliseconds).constData());
        QCOMPARE(std::count(health.begin(), health.end(), 503), 8);
        QCOMPARE(waiting, 503);
        // The last store failed and the lock is still held: the write it
        // tries fails too.
        QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 503);
        QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // The lock is free: healthy at once, the failure named, though no
    // store has succeeded since.
    const auto health = HttpExchange(server.Port(), GetRequest("/healthz"));
    QVERIFY(health);
    QCOMPARE(StatusOf(*health), 200);
    QVERIFY2(BodyOf(*health).contains("database is locked"), health->constData());
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(1, "Frei", 4))), 200);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 200);
    QCOMPARE(server.Stop(), 0);
    QVERIFY2(server.Log().contains("database error: database is locked"), server.Log().constData());
    QCOMPARE(Stored(1), 1);
}

void TestServerStorage::migrations() {
    using HighscoreServer::Dialect;
    using HighscoreServer::LatestSchemaVersion;
    for (int version = 1; version <= LatestSchemaVersion; ++version) {
        init();
        // A database of the version before, with an entry when it has a table for them.
        if (version > 1)
            QVERIFY(WithSqlite(File(), [version](QSqlQuery& query) {
                for (int step = 1; step < version; ++step)
                    if (!Exec(query, HighscoreServer::Migration(step, Dialect::Sqlite)))
                        return false;
                return query.exec(QStringLiteral("INSERT INTO schema_version VALUES (%1)")
                                      .arg(version - 1)) &&
                       query.exec(QStringLiteral(
                           "INSERT INTO entries (level, name, community, score, submitted_at) "
                           "VALUES (1, 'Alt', 'G', 9, 0)"));
            }));
        const ProgramRun run = RunHighscoreProgram({QStringLiteral("--database"), Database(),
                                                    QStringLiteral("--list"), QStringLiteral("1")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.count('\n'), version > 1 ? 1 : 0);
        QVERIFY(WithSqlite(File(), [](QSqlQuery& query) {
            return query.exec(
                       QStringLiteral("SELECT version, typeof(version) FROM schema_version")) &&
                   query.next() && query.value(0).toInt() == LatestSchemaVersion &&
                   query.value(1).toString() == QLatin1String("integer") && !query.next();
        }));
    }
    // The newest version with an entry opens as it is: nothing is written.
    QVERIFY(WithSqlite(File(), [](QSqlQuery& query) {
        return query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) &&
               query.exec(QStringLiteral(
                   "INSERT INTO entries (level, name, community, score, submitted_at) "
                   "VALUES (1, 'Neu', 'G', 8, 0)"));
    }));
    const QByteArray before = ReadAll(File());
    QVERIFY(WithSqlite(File(), [](QSqlQuery& query) {
        return query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }));
    const QByteArray wal = ReadAll(File());
    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), Database(), QStringLiteral("--list"), QStringLiteral("1")});
    QCOMPARE(list.exitCode, 0);
    QVERIFY2(list.out.contains("\tNeu\t"), list.out.constData());
    QCOMPARE(ReadAll(File()), wal);
    QVERIFY(before != wal); // the check above would see a switch to WAL
}

void TestServerStorage::levelCheckMatchesTheLevels() {
    QCOMPARE(RunHighscoreProgram({QStringLiteral("--database"), Database(),
                                  QStringLiteral("--list"), QStringLiteral("1")})
                 .exitCode,
             0);
    QCOMPARE(HighscoreServer::CheckedFirstLevel, Levels::First);
    QCOMPARE(HighscoreServer::CheckedLastLevel, Levels::Last);
    for (int level = Levels::First - 1; level <= Levels::Last + 1; ++level) {
        const bool isLevel = Levels::Find(level) != nullptr;
        bool taken = false;
        WithSqlite(File(), [&](QSqlQuery& query) {
            query.prepare(
                QStringLiteral("INSERT INTO entries (level, name, community, score, submitted_at) "
                               "VALUES (?, 'a', 'b', 1, 0)"));
            query.addBindValue(level);
            taken = query.exec();
            return true;
        });
        QVERIFY2(taken == isLevel, qPrintable(QString::number(level)));
    }
}

void TestServerStorage::stopWaitsForSubmissionsBeingStored() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start(Arguments()), server.Log().constData());
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 200);
    const QString name = QStringLiteral("holding the lock");
    std::vector<int> statuses(5, 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(File());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("BEGIN IMMEDIATE")));
        std::vector<std::thread> submitters;
        for (size_t i = 0; i < statuses.size(); ++i)
            submitters.emplace_back([&statuses, &server, i] {
                statuses[i] = StatusFor(server.Port(),
                                        SubmissionRequest(Body(3, "Wartend", 10 + int(i))), 60000);
            });
        QTest::qWait(500);
        QCOMPARE(::kill(static_cast<pid_t>(server.Pid()), SIGTERM), 0);
        QTest::qWait(1000);
        // Meanwhile a new connection is closed at once, unanswered, rather
        // than left waiting for the stop.
        qint64 silent = -1;
        const auto late = HttpExchange(server.Port(), GetRequest("/healthz"), 5000, &silent);
        QVERIFY2(!late || (late->isEmpty() && silent >= 0), late ? late->constData() : "");
        QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
        for (std::thread& submitter : submitters)
            submitter.join();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    QCOMPARE(server.Stop(), 0);
    for (const int status : statuses)
        QVERIFY2(status == 200 || status == 503, QByteArray::number(status).constData());
    QCOMPARE(Stored(3), static_cast<int>(std::count(statuses.begin(), statuses.end(), 200)));
    QVERIFY(std::count(statuses.begin(), statuses.end(), 200) > 0);
}

void TestServerStorage::idleLogIsEmptied() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start(Arguments()), server.Log().constData());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(1, "Ruhig", 1 + i))), 200);
    const QString log = File() + QStringLiteral("-wal");
    QVERIFY(QFileInfo(log).size() > 0);
    // A second after the last, and some time to spare on a busy machine.
    const QDeadlineTimer patience(10000);
    while (QFileInfo(log).size() != 0 && !patience.hasExpired())
        QTest::qWait(100);
    QCOMPARE(QFileInfo(log).size(), 0);
    QCOMPARE(server.Stop(), 0);
}

void TestServerStorage::instancesStartedTogether() {
    std::vector<ProgramRun> runs(4);
    std::vector<std::thread> starts;
    for (ProgramRun& run : runs)
        starts.emplace_back([&run, this] {
            run = RunHighscoreProgram({QStringLiteral("--database"), Database(),
                                       QStringLiteral("--list"), QStringLiteral("1")});
        });
    for (std::thread& start : starts)
        start.join();
    for (const ProgramRun& run : runs)
        QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(WithSqlite(File(), [](QSqlQuery& query) {
        return query.exec(QStringLiteral("SELECT version FROM schema_version")) && query.next() &&
               query.value(0).toInt() == HighscoreServer::LatestSchemaVersion && !query.next();
    }));
}

void TestServerStorage::equalScoresInArrivalOrder() {
    HighscoreServerProcess server;
    QVERIFY2(server.Start(Arguments()), server.Log().constData());
    const QList<QByteArray> names{"Erster", "Zweiter", "Dritter", "Vierter", "Fuenfter"};
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(3, "Besser", 51))), 200);
    for (const QByteArray& name : names)
        QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(3, name, 50))), 200);
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(3, "Schlechter", 49))), 200);
    const QByteArray page =
        BodyOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=3")));
    QCOMPARE(server.Stop(), 0);
    const QList<QByteArray> order =
        QList<QByteArray>{"Besser"} + names + QList<QByteArray>{"Schlechter"};
    qsizetype at = -1;
    for (const QByteArray& name : order) {
        const qsizetype found = page.indexOf(QByteArray("<td>" + name + "</td>"));
        QVERIFY2(found > at, name.constData());
        at = found;
    }
    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), Database(), QStringLiteral("--list"), QStringLiteral("3")});
    QList<QByteArray> listed;
    for (const QByteArray& line : list.out.split('\n'))
        if (!line.isEmpty())
            listed << line.split('\t').value(3);
    QCOMPARE(listed, order);
}

QTEST_GUILESS_MAIN(TestServerStorage)
#include "test_server_storage.moc"
