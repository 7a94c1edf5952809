// Scores the list can trust, with the real server program on SQLite and on a
// throwaway PostgreSQL: a stored score is answered with a receipt, the
// game's record sent with it is played again, and only scores seen earned
// are listed. Every forgery is a row sent to the real program.

#include "PlayedGames.h"
#include "ServerTestSupport.h"

#include "game/Game.h"
#include "game/GameRecord.h"
#include "game/GameReplay.h"
#include "game/HitTest.h"
#include "server/EntryStatements.h"
#include "server/Migrations.h"
#include "server/RecordCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

using namespace HighscoreServer;

namespace {
constexpr int AnswerMilliseconds = 30000;
// The schema version at which entries got receipts, and the one after it,
// at which receipts began to name their entries.
constexpr int VersionWithReceipts = 4;
constexpr int VersionWithNamedReceipts = 5;

// What one exchange gave: its status and the body.
struct Answered {
    int status = -1;
    QByteArray body;
};

Answered Exchange(int port, const QByteArray& request) {
    const auto answer = HttpExchange(port, request, AnswerMilliseconds);
    return answer ? Answered{StatusOf(*answer), BodyOf(*answer)} : Answered{};
}

QByteArray ScoreBody(int level, int score) {
    return "stufe=highscore_" + QByteArray::number(level) +
           "&name=Anna&gemeinde=Nord&score=" + QByteArray::number(score);
}

// A record's request as the game sends it after its score.
QByteArray RecordRequestOf(const QByteArray& body) {
    return "POST /highscore/add_record.php HTTP/1.0\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\nHost: 127.0.0.1\r\n\r\n" + body;
}

// The receipt in a stored submission's answer, or empty.
QByteArray ReceiptIn(const QByteArray& body) {
    const qsizetype at = body.indexOf("\nbeleg=");
    return at < 0 ? QByteArray() : body.mid(at + 7, ReceiptToken::Length);
}

// The lines --list prints for `level`, with `more` options.
QList<QByteArray> Listed(const QString& database, int level, const QStringList& more = {}) {
    const ProgramRun run =
        RunHighscoreProgram(QStringList{QStringLiteral("--database"), database,
                                        QStringLiteral("--list"), QString::number(level)} +
                            more);
    if (run.exitCode != 0)
        return {QByteArray("--list failed: ") + run.err};
    QList<QByteArray> lines = run.out.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// As the list shows it by default: verified entries only.
QList<QByteArray> ListedVerified(const QString& database, int level) {
    return Listed(database, level, {QStringLiteral("--unverified"), QStringLiteral("hide")});
}

// The same record with one more press after `ticks` ticks, at `point`, in
// its place among the others.
GameRecord::Record WithPress(GameRecord::Record record, std::uint32_t ticks, QPoint point) {
    auto place = record.presses.begin();
    while (place != record.presses.end() && place->ticksBefore <= ticks)
        ++place;
    record.presses.insert(place, {ticks, point.x(), point.y()});
    return record;
}

// A press below a symbol that is still wholly above the field, where
// nothing else lies: the game of `record` without its presses, before the
// first of them, looked at tick by tick.
std::optional<GameRecord::Record> PressOnSymbolAbove(const GameRecord::Record& record) {
    Game game(QSize(record.fieldWidth, record.fieldHeight));
    game.Start(*Levels::Id::Numbered(record.level), record.seed);
    const std::uint32_t before = record.presses.empty() ? 1000 : record.presses[0].ticksBefore;
    while (game.Ticks() < before) {
        for (const TBierFlasche& symbol : game.FallingList()) {
            const QRect place = HitTest::SymbolRect(symbol);
            const QPoint below(place.center().x(), 0);
            if (place.bottom() < 0 && below.x() >= 0 && below.x() < record.fieldWidth &&
                !HitTest::PieceAt(game.FallingList(), game.PopupList(), below))
                return WithPress(record, game.Ticks(), below);
        }
        if (!game.Tick())
            return std::nullopt;
    }
    return std::nullopt;
}

// What a forger sends: the score's level and value, the receipt and the
// record's text, each as a row changes them.
struct Sent {
    int level = 0;
    int score = 0;
    QByteArray receipt;
    std::optional<QByteArray> verlauf; // none: no record is sent
    int times = 1;                     // how often the record is sent
};
using Forgery = std::function<void(Sent&, const PlayedGames::Played&)>;

// A SQLite database as the server of `version` left it, with `fill` run on
// it; false, with SQLite's reason told, when a statement fails.
bool DatabaseOfVersion(const QString& file, int version,
                       const std::function<bool(QSqlQuery&)>& fill) {
    bool made = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("of-version"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            made = true;
            for (int step = 1; made && step <= version; ++step)
                for (const QString& statement : Migration(step, Dialect::Sqlite))
                    made = made && query.exec(statement);
            made = made &&
                   query.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)")
                                  .arg(version)) &&
                   fill(query);
            if (!made)
                qWarning("%s", qPrintable(query.lastError().text()));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("of-version"));
    return made;
}
} // namespace
Q_DECLARE_METATYPE(Forgery)

class TestServerRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // An honest game and every forgery, each against a fresh real server.
    void records_data();
    void records();
    // More records than the replay threads and their queue take: 503, and
    // the receipt stays good for a later try.
    void queueFull_data();
    void queueFull();
    // The lists, the JSON and --list with unverified entries hidden and shown.
    void lists_data();
    void lists();
    // A database of before: every entry unverified after the migration.
    void entriesOfBeforeUnverified();
    // A database whose receipts were 128 random bits, found by their hash:
    // after the migration those still verify their entries, and new ones
    // name their entries by their submission ids.
    void receiptsOfBefore();
    // Each submission's id grows, is its own, and begins its receipt.
    void submissionIdsGrow();
    // Both requests count against the client's limit.
    void rateLimitCountsRecords();

private:
    static void AddBackends();
    QString FreshDatabase(const QString& backend);
    // A fresh server on `database`; its arguments beside --database.
    bool Serve(HighscoreServerProcess& server, const QString& database,
               const QStringList& more = {});

    ThrowawayPostgres postgres_;
    QTemporaryDir folder_;
    int databases_ = 0;
    PlayedGames::Played game_;
};

void TestServerRecords::initTestCase() {
    QVERIFY(folder_.isValid());
    QVERIFY2(postgres_.Create(), qPrintable(postgres_.Problem()));
    game_ = PlayedGames::Play(2, 11, {3, 3000});
    QVERIFY(game_.record.presses.size() > 10);
    QVERIFY(game_.score > 1);
}

void TestServerRecords::cleanupTestCase() {
    QVERIFY2(postgres_.Stop(), qPrintable(postgres_.Problem()));
}

void TestServerRecords::AddBackends() {
    QTest::addColumn<QString>("backend");
}

QString TestServerRecords::FreshDatabase(const QString& backend) {
    if (backend == QLatin1String("postgresql"))
        return postgres_.NewDatabase();
    return QStringLiteral("sqlite:") +
           folder_.filePath(QStringLiteral("highscore-%1.sqlite").arg(++databases_));
}

bool TestServerRecords::Serve(HighscoreServerProcess& server, const QString& database,
                              const QStringList& more) {
    // The default list: verified entries only.
    const bool started =
        server.Start(QStringList{QStringLiteral("--database"), database,
                                 QStringLiteral("--unverified"), QStringLiteral("hide")} +
                     more);
    if (!started)
        qWarning("%s", server.Log().constData());
    return started;
}

void TestServerRecords::records_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<Forgery>("forgery");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");        // of the record's (last) request
    QTest::addColumn<QByteArray>("reason"); // in its answer; empty: any one line
    QTest::addColumn<bool>("listed");
    const auto record = [](const GameRecord::Record& changed) {
        return std::optional<QByteArray>(GameRecord::Encode(changed));
    };
    struct Row {
        const char* name;
        Forgery forgery;
        QStringList arguments;
        int status;
        QByteArray reason;
        bool listed;
    };
    const std::vector<Row> rows = {
        {"honest game", [](Sent&, const PlayedGames::Played&) {}, {}, 200, "OK", true},
        {"no record",
         [](Sent& sent, const PlayedGames::Played&) { sent.verlauf.reset(); },
         {},
         0,
         "",
         false},
        {"score changed",
         [](Sent& sent, const PlayedGames::Played&) { sent.score += 100; },
         {},
         422,
         "the record did not earn the score sent",
         false},
        {"record of another level",
         [](Sent& sent, const PlayedGames::Played&) { sent.level = 3; },
         {},
         422,
         "the record is of another level than its score",
         false},
        {"presses on nothing",
         [record](Sent& sent, const PlayedGames::Played& played) {
             GameRecord::Record changed = played.record;
             for (GameRecord::Press& press : changed.presses)
                 press.y = changed.fieldHeight - 1 - press.y / 50;
             sent.verlauf = record(changed);
         },
         {},
         422,
         "a press that caught nothing",
         false},
        {"a press on a symbol still above the field",
         [record](Sent& sent, const PlayedGames::Played& played) {
             const auto changed = PressOnSymbolAbove(played.record);
             QVERIFY(changed);
             sent.verlauf = record(*changed);
         },
         {},
         422,
         "a press that caught nothing",
         false},
        {"a receipt used twice",
         [](Sent& sent, const PlayedGames::Played&) { sent.times = 2; },
         {},
         410,
         "Dieser Beleg ist schon benutzt.",
         true},
        {"unknown receipt",
         [](Sent& sent, const PlayedGames::Played&) {
             sent.receipt = NewReceipt(NewSubmissionId());
         },
         {},
         404,
         "Auf diesen Beleg wurden keine Punkte angenommen.",
         false},
        {"unknown receipt of the form given before (128 random bits)",
         [](Sent& sent, const PlayedGames::Played&) {
             sent.receipt = QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                                .rightJustified(16, '0') +
                            QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                                .rightJustified(16, '0');
         },
         {},
         404,
         "Auf diesen Beleg wurden keine Punkte angenommen.",
         false},
        {"the entry's beginning right, the rest guessed",
         [](Sent& sent, const PlayedGames::Played&) {
             sent.receipt = sent.receipt.left(SubmissionIdKeyLength) +
                            QByteArray(ReceiptToken::Length - SubmissionIdKeyLength, 'a');
         },
         {},
         404,
         "Auf diesen Beleg wurden keine Punkte angenommen.",
         false},
        {"expired receipt",
         [](Sent&, const PlayedGames::Played&) {
             // The entry's time counts in whole seconds.
             QThread::msleep(1100);
         },
         {QStringLiteral("--receipt-valid"), QStringLiteral("0")},
         410,
         "Dieser Beleg ist abgelaufen.",
         false},
        {"receipt not hexadecimal",
         [](Sent& sent, const PlayedGames::Played&) { sent.receipt = sent.receipt.toUpper(); },
         {},
         400,
         "beleg must be 32 lower-case hexadecimal digits",
         false},
        {"random bytes",
         [](Sent& sent, const PlayedGames::Played&) {
             QByteArray bytes(300, '\0');
             for (char& byte : bytes)
                 byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
             sent.verlauf =
                 bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
         },
         {},
         422,
         "",
         false},
        {"a record of a taller field",
         [record](Sent& sent, const PlayedGames::Played& played) {
             GameRecord::Record changed = played.record;
             changed.fieldHeight = 2000;
             sent.verlauf = record(changed);
         },
         {},
         422,
         "the record is of another play field than the game's",
         false},
        {"a record claiming ten hours",
         [record](Sent& sent, const PlayedGames::Played& played) {
             GameRecord::Record changed = played.record;
             changed.lostAtTick = 10u * 60u * 60u * 50u;
             sent.verlauf = record(changed);
         },
         {},
         422,
         "game too long",
         false},
        {"an over-long body",
         [](Sent& sent, const PlayedGames::Played&) {
             sent.verlauf = QByteArray(RecordBodyLimitBytes, 'A');
         },
         {},
         413,
         "Der Inhalt ist größer als",
         false},
    };
    for (const char* backend : {"sqlite", "postgresql"})
        for (const Row& row : rows)
            QTest::newRow(qPrintable(
                QStringLiteral("%1: %2").arg(QLatin1String(backend), QLatin1String(row.name))))
                << QString::fromLatin1(backend) << row.forgery << row.arguments << row.status
                << row.reason << row.listed;
}

void TestServerRecords::records() {
    QFETCH(QString, backend);
    QFETCH(Forgery, forgery);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, reason);
    QFETCH(bool, listed);
    const QString database = FreshDatabase(backend);
    HighscoreServerProcess server;
    QVERIFY(Serve(server, database, arguments));

    Sent sent{game_.record.level, GameReplay::SentScore(game_.score), QByteArray(),
              GameRecord::Encode(game_.record)};
    const Answered stored =
        Exchange(server.Port(), SubmissionRequest(ScoreBody(sent.level, sent.score)));
    QCOMPARE(stored.status, 200);
    sent.receipt = ReceiptIn(stored.body);
    QCOMPARE(stored.body, "OK\nbeleg=" + sent.receipt + "\n");
    // The level and score are stored as first sent; the forgery changes what
    // the record claims.
    const int level = sent.level;
    const int score = sent.score;
    forgery(sent, game_);
    if (sent.level != level || sent.score != score) {
        // A forger's score, with the honest game's record.
        const Answered forged =
            Exchange(server.Port(), SubmissionRequest(ScoreBody(sent.level, sent.score)));
        QCOMPARE(forged.status, 200);
        sent.receipt = ReceiptIn(forged.body);
    }
    if (sent.verlauf) {
        Answered answer;
        for (int i = 0; i < sent.times; ++i)
            answer = Exchange(server.Port(), RecordRequestOf("beleg=" + sent.receipt +
                                                             "&verlauf=" + *sent.verlauf));
        QCOMPARE(answer.status, status);
        QVERIFY2(answer.body.contains(reason), answer.body.constData());
        QVERIFY(!answer.body.trimmed().isEmpty());
        QVERIFY(!answer.body.trimmed().contains('\n'));
        // The operators' page counts a checked record by its outcome.
        const char* outcome = status == 200                    ? "verified"
                              : status == 422                  ? "refused"
                              : status == 404 || status == 410 ? "receipt"
                                                               : nullptr;
        if (outcome) {
            const Answered metrics = Exchange(server.Port(), GetRequest("/metrics"));
            QCOMPARE(metrics.status, 200);
            const QByteArray counted =
                QByteArray("morvani_records_total{outcome=\"") + outcome + "\"} ";
            QVERIFY2(metrics.body.contains(counted), metrics.body.constData());
        }
    }
    QCOMPARE(server.Stop(), 0);

    // Every score is stored; only the honest game's is listed.
    const bool forged = sent.level != level || sent.score != score;
    int all = static_cast<int>(Listed(database, level, {QStringLiteral("--all")}).size());
    if (sent.level != level)
        all += static_cast<int>(Listed(database, sent.level, {QStringLiteral("--all")}).size());
    QCOMPARE(all, forged ? 2 : 1);
    const QList<QByteArray> verified = ListedVerified(database, level);
    QCOMPARE(verified.size(), listed ? 1 : 0);
    if (listed) {
        QCOMPARE(verified[0].split('\t').value(1), QByteArray::number(score));
        QVERIFY(!verified[0].contains("ungeprüft"));
    }
    if (sent.level != level)
        QVERIFY(ListedVerified(database, sent.level).isEmpty());
}

void TestServerRecords::queueFull_data() {
    AddBackends();
    QTest::newRow("SQLite") << QStringLiteral("sqlite");
    QTest::newRow("PostgreSQL") << QStringLiteral("postgresql");
}

void TestServerRecords::queueFull() {
    QFETCH(QString, backend);
    const QString database = FreshDatabase(backend);
    HighscoreServerProcess server;
    QVERIFY(Serve(server, database,
                  {QStringLiteral("--replay-threads"), QStringLiteral("1"),
                   QStringLiteral("--replay-queue"), QStringLiteral("1"),
                   QStringLiteral("--rate-limit"), QStringLiteral("0")}));
    // Long games, each a while to play again.
    constexpr int Games = 12;
    std::vector<QByteArray> records, receipts;
    for (int i = 0; i < Games; ++i) {
        const PlayedGames::Played played =
            PlayedGames::Play(1, static_cast<std::uint32_t>(100 + i), {3, 60000});
        records.push_back(GameRecord::Encode(played.record));
        const Answered stored = Exchange(
            server.Port(), SubmissionRequest(ScoreBody(1, GameReplay::SentScore(played.score))));
        QCOMPARE(stored.status, 200);
        receipts.push_back(ReceiptIn(stored.body));
    }
    std::vector<int> statuses(Games);
    std::vector<std::thread> senders;
    for (int i = 0; i < Games; ++i)
        senders.emplace_back([&, i] {
            const size_t at = static_cast<size_t>(i);
            statuses[at] = Exchange(server.Port(), RecordRequestOf("beleg=" + receipts[at] +
                                                                   "&verlauf=" + records[at]))
                               .status;
        });
    for (std::thread& sender : senders)
        sender.join();
    const auto refused = std::count(statuses.begin(), statuses.end(), 503);
    QVERIFY2(refused > 0, "no record was refused while the queue was full");
    QCOMPARE(std::count(statuses.begin(), statuses.end(), 200), Games - refused);
    // A refused record's receipt was not used: sent again, it is taken.
    for (size_t i = 0; i < statuses.size(); ++i)
        if (statuses[i] == 503)
            QCOMPARE(Exchange(server.Port(),
                              RecordRequestOf("beleg=" + receipts[i] + "&verlauf=" + records[i]))
                         .status,
                     200);
    QCOMPARE(server.Stop(), 0);
    QCOMPARE(ListedVerified(database, 1).size(), Games);
}

void TestServerRecords::lists_data() {
    AddBackends();
    QTest::newRow("SQLite") << QStringLiteral("sqlite");
    QTest::newRow("PostgreSQL") << QStringLiteral("postgresql");
}

void TestServerRecords::lists() {
    QFETCH(QString, backend);
    const QString database = FreshDatabase(backend);
    {
        HighscoreServerProcess server;
        QVERIFY(Serve(server, database));
        const int score = GameReplay::SentScore(game_.score);
        const QByteArray page = "/html/highscore.php?s=2";
        // The page is cached before the record comes, and read again after.
        QVERIFY(
            BodyOf(*HttpExchange(server.Port(), GetRequest(page))).contains("Noch keine Einträge"));
        const Answered stored = Exchange(server.Port(), SubmissionRequest(ScoreBody(2, score)));
        QCOMPARE(Exchange(server.Port(), SubmissionRequest(ScoreBody(2, score + 1))).status, 200);
        QVERIFY(
            BodyOf(*HttpExchange(server.Port(), GetRequest(page))).contains("Noch keine Einträge"));
        QCOMPARE(
            Exchange(server.Port(), RecordRequestOf("beleg=" + ReceiptIn(stored.body) +
                                                    "&verlauf=" + GameRecord::Encode(game_.record)))
                .status,
            200);
        const QString shown =
            QString::fromUtf8(BodyOf(*HttpExchange(server.Port(), GetRequest(page))));
        QCOMPARE(shown.count(QStringLiteral("<tr><td class=\"n\">")), 1);
        QVERIFY(!shown.contains(QStringLiteral("ungeprüft")));
        const QJsonArray json =
            QJsonDocument::fromJson(
                BodyOf(*HttpExchange(server.Port(), GetRequest(page + "&format=json"))))
                .object()
                .value(QLatin1String("entries"))
                .toArray();
        QCOMPARE(json.size(), 1);
        QCOMPARE(json[0][QLatin1String("verified")].toBool(), true);
        QCOMPARE(json[0][QLatin1String("score")].toInt(), score);
        QCOMPARE(server.Stop(), 0);
    }
    QCOMPARE(ListedVerified(database, 2).size(), 1);
    const QList<QByteArray> all = Listed(database, 2, {QStringLiteral("--all")});
    QCOMPARE(all.size(), 2);
    QVERIFY(all[0].endsWith("\tungeprüft"));
    QVERIFY(!all[1].contains("ungeprüft"));

    // Shown: both, the unverified one marked, on the page and in the JSON.
    HighscoreServerProcess server;
    QVERIFY(Serve(server, database, {QStringLiteral("--unverified"), QStringLiteral("show")}));
    const QString page = QString::fromUtf8(
        BodyOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=2"))));
    QCOMPARE(page.count(QStringLiteral("<tr><td class=\"n\">")), 2);
    QCOMPARE(page.count(QStringLiteral(">ungeprüft</span>")), 1);
    const QJsonArray json =
        QJsonDocument::fromJson(
            BodyOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=2&format=json"))))
            .object()
            .value(QLatin1String("entries"))
            .toArray();
    QCOMPARE(json.size(), 2);
    QCOMPARE(json[0][QLatin1String("verified")].toBool(), false);
    QCOMPARE(json[1][QLatin1String("verified")].toBool(), true);
    QCOMPARE(server.Stop(), 0);
}

void TestServerRecords::entriesOfBeforeUnverified() {
    const QString file = folder_.filePath(QStringLiteral("before.sqlite"));
    QVERIFY(DatabaseOfVersion(file, VersionWithReceipts - 1, [](QSqlQuery& query) {
        return query.exec(QStringLiteral("INSERT INTO entries (level, name, community, score, "
                                         "submitted_at) VALUES (1, 'Alt', 'Nord', 500, 1000)"));
    }));
    const QString database = QStringLiteral("sqlite:") + file;
    QVERIFY(ListedVerified(database, 1).isEmpty());
    const QList<QByteArray> all = Listed(database, 1, {QStringLiteral("--all")});
    QCOMPARE(all.size(), 1);
    QVERIFY(all[0].contains("\tAlt\tNord\tungeprüft"));
}

void TestServerRecords::receiptsOfBefore() {
    const QString file = folder_.filePath(QStringLiteral("receipts-before.sqlite"));
    const int score = GameReplay::SentScore(game_.score);
    // Two entries of this game, each with a receipt as they were given then:
    // one is sent with the game's record, one with another's.
    const QByteArray honest = "0123456789abcdef0123456789abcdef";
    const QByteArray other = "fedcba9876543210fedcba9876543210";
    QVERIFY(DatabaseOfVersion(file, VersionWithNamedReceipts - 1, [&](QSqlQuery& query) {
        for (const QByteArray& receipt : {honest, other}) {
            if (!query.prepare(QStringLiteral(
                    "INSERT INTO entries (submission_id, level, name, community, score, "
                    "submitted_at, receipt_hash) VALUES (?, ?, 'Alt', 'Nord', ?, ?, ?)")))
                return false;
            // Ids were random then; these begin as the receipts do, so
            // the lookup by the id's beginning finds them and must refuse.
            query.addBindValue(QString::fromLatin1(receipt));
            query.addBindValue(game_.record.level);
            query.addBindValue(score);
            query.addBindValue(QDateTime::currentSecsSinceEpoch());
            query.addBindValue(QString::fromLatin1(ReceiptHash(receipt)));
            if (!query.exec())
                return false;
        }
        return true;
    }));

    const QString database = QStringLiteral("sqlite:") + file;
    HighscoreServerProcess server;
    QVERIFY(Serve(server, database));
    const QByteArray verlauf = GameRecord::Encode(game_.record);
    QCOMPARE(
        Exchange(server.Port(), RecordRequestOf("beleg=" + honest + "&verlauf=" + verlauf)).status,
        200);
    QCOMPARE(
        Exchange(server.Port(), RecordRequestOf("beleg=" + honest + "&verlauf=" + verlauf)).status,
        410);
    // Its first half with another second is no receipt, though an id begins so.
    QCOMPARE(Exchange(server.Port(), RecordRequestOf("beleg=" + honest.left(SubmissionIdKeyLength) +
                                                     QByteArray(SubmissionIdKeyLength, '0') +
                                                     "&verlauf=" + verlauf))
                 .status,
             404);
    // A new entry beside them, verified by its own receipt.
    const Answered stored =
        Exchange(server.Port(), SubmissionRequest(ScoreBody(game_.record.level, score)));
    QCOMPARE(stored.status, 200);
    QCOMPARE(Exchange(server.Port(),
                      RecordRequestOf("beleg=" + ReceiptIn(stored.body) + "&verlauf=" + verlauf))
                 .status,
             200);
    QCOMPARE(server.Stop(), 0);
    // The honest old one and the new one are verified; the other waits for its record.
    QCOMPARE(ListedVerified(database, game_.record.level).size(), 2);
    QCOMPARE(Listed(database, game_.record.level, {QStringLiteral("--all")}).size(), 3);

    // The old receipts keep their index, the new entry is not in it.
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("receipts"));
    db.setDatabaseName(file);
    QVERIFY(db.open());
    {
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT version FROM schema_version")) && query.next());
        QCOMPARE(query.value(0).toInt(), VersionWithNamedReceipts);
        QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM entries INDEXED BY "
                                          "entries_by_receipt WHERE receipt_hash IS NOT NULL")) &&
                query.next());
        QCOMPARE(query.value(0).toInt(), 2);
        QVERIFY(query.exec(QStringLiteral(
                    "SELECT sql FROM sqlite_master WHERE name = 'entries_by_receipt'")) &&
                query.next());
        QVERIFY2(
            query.value(0).toString().endsWith(QLatin1String("WHERE receipt_hash IS NOT NULL")),
            qPrintable(query.value(0).toString()));
        QVERIFY(
            query.exec(QStringLiteral("SELECT count(*) FROM entries WHERE "
                                      "keyed_receipt_hash IS NOT NULL AND receipt_hash IS NULL")) &&
            query.next());
        QCOMPARE(query.value(0).toInt(), 1);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("receipts"));
}

void TestServerRecords::submissionIdsGrow() {
    const QString database = FreshDatabase(QStringLiteral("sqlite"));
    HighscoreServerProcess server;
    QVERIFY(Serve(server, database, {QStringLiteral("--rate-limit"), QStringLiteral("0")}));
    // One after another, then eight clients at once.
    constexpr int OneAfterAnother = 20;
    constexpr int Clients = 8;
    constexpr int EachClient = 10;
    QList<QByteArray> receipts;
    for (int i = 0; i < OneAfterAnother; ++i) {
        const Answered stored = Exchange(server.Port(), SubmissionRequest(ScoreBody(1, 100 + i)));
        QCOMPARE(stored.status, 200);
        receipts.append(ReceiptIn(stored.body));
    }
    std::vector<QList<QByteArray>> together(Clients);
    std::vector<std::thread> clients;
    const int port = server.Port();
    for (int c = 0; c < Clients; ++c)
        clients.emplace_back([port, c, &together] {
            for (int i = 0; i < EachClient; ++i) {
                const Answered stored = Exchange(port, SubmissionRequest(ScoreBody(2, 1 + i)));
                together[static_cast<size_t>(c)].append(
                    stored.status == 200 ? ReceiptIn(stored.body) : QByteArray());
            }
        });
    for (std::thread& client : clients)
        client.join();
    QCOMPARE(server.Stop(), 0);

    const QString file = database.mid(static_cast<qsizetype>(sizeof "sqlite:") - 1);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ids"));
    db.setDatabaseName(file);
    QVERIFY(db.open());
    {
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT submission_id, keyed_receipt_hash, receipt_hash "
                                          "FROM entries ORDER BY id")));
        QStringList ids;
        QList<QByteArray> hashes;
        while (query.next()) {
            ids.append(query.value(0).toString());
            hashes.append(query.value(1).toString().toLatin1());
            QVERIFY(query.value(2).isNull());
        }
        QCOMPARE(ids.size(), OneAfterAnother + Clients * EachClient);
        for (const QString& id : ids)
            QVERIFY2(ReceiptToken::IsToken(id.toLatin1()), qPrintable(id));
        // Stored one after another, each id above the one before.
        for (int i = 1; i < OneAfterAnother; ++i)
            QVERIFY2(ids[i - 1] < ids[i], qPrintable(ids[i - 1] + QLatin1Char(' ') + ids[i]));
        // Each receipt begins as its entry's id does, its hash kept beside it.
        for (int i = 0; i < OneAfterAnother; ++i) {
            QCOMPARE(receipts[i].left(SubmissionIdKeyLength),
                     ids[i].left(SubmissionIdKeyLength).toLatin1());
            QCOMPARE(hashes[i], ReceiptHash(receipts[i]));
        }
        // No two ids, nor two beginnings, alike, also of submissions at once.
        QStringList beginnings;
        for (const QString& id : ids)
            beginnings.append(id.left(SubmissionIdKeyLength));
        beginnings.removeDuplicates();
        QCOMPARE(beginnings.size(), ids.size());
        for (const QList<QByteArray>& sent : together)
            for (const QByteArray& receipt : sent) {
                QVERIFY(!receipt.isEmpty());
                receipts.append(receipt);
            }
        QList<QByteArray> distinct = receipts;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        QCOMPARE(distinct.size(), ids.size());
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("ids"));
}

void TestServerRecords::rateLimitCountsRecords() {
    const QString database = FreshDatabase(QStringLiteral("sqlite"));
    HighscoreServerProcess server;
    QVERIFY(Serve(server, database, {QStringLiteral("--rate-limit"), QStringLiteral("3")}));
    const Answered stored = Exchange(
        server.Port(), SubmissionRequest(ScoreBody(2, GameReplay::SentScore(game_.score))));
    QCOMPARE(stored.status, 200);
    const QByteArray record = RecordRequestOf("beleg=" + ReceiptIn(stored.body) +
                                              "&verlauf=" + GameRecord::Encode(game_.record));
    QCOMPARE(Exchange(server.Port(), record).status, 200);
    QCOMPARE(Exchange(server.Port(), record).status, 410);
    QCOMPARE(Exchange(server.Port(), record).status, 429);
    QCOMPARE(Exchange(server.Port(), SubmissionRequest(ScoreBody(2, 5))).status, 429);
    QCOMPARE(server.Stop(), 0);
}

QTEST_GUILESS_MAIN(TestServerRecords)
#include "test_server_records.moc"
