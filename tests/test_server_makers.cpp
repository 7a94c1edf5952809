// What the makers who run the list do with the real program, on SQLite and on
// a throwaway PostgreSQL of the test's own: moderation beside the running
// server, with its audit; blocked words; the boards of a day, a week and a
// month at their midnights; the list as JSON; the metrics page; and a backup
// made under load, restored into a fresh server.

#include "ServerTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>
#include <QUrl>
#include <atomic>
#include <map>
#include <mutex>
#include <pwd.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Past PostgreSQL's list cache, which sees others' changes within a second.
constexpr int SeenMilliseconds = 5000;

QByteArray Body(int level, const QByteArray& name, const QByteArray& community, int score) {
    return "stufe=highscore_" + QByteArray::number(level) + "&name=" + name +
           "&gemeinde=" + community + "&score=" + QByteArray::number(score);
}

int StatusFor(int port, const QByteArray& request) {
    const auto answer = HttpExchange(port, request, 30000);
    return answer ? StatusOf(*answer) : -1;
}

QByteArray Get(int port, const QByteArray& target) {
    const auto answer = HttpExchange(port, GetRequest(target), 30000);
    return answer ? *answer : QByteArray();
}

// The value of header `name` in `answer`'s head; empty when it has none.
QByteArray HeaderOf(const QByteArray& answer, const QByteArray& name) {
    const QByteArray head = answer.left(answer.indexOf("\r\n\r\n")).toLower();
    const QByteArray key = "\r\n" + name.toLower() + ":";
    const qsizetype at = head.indexOf(key);
    if (at < 0)
        return QByteArray();
    const qsizetype from = at + key.size();
    const qsizetype end = head.indexOf("\r\n", from);
    return answer.mid(from, (end < 0 ? head.size() : end) - from).trimmed();
}

// The names on a level's list, best first, from its JSON.
QStringList JsonNames(int port, const QByteArray& query) {
    const QJsonObject list =
        QJsonDocument::fromJson(BodyOf(Get(port, "/html/highscore.php?" + query + "&format=json")))
            .object();
    QStringList names;
    for (const QJsonValue& entry : list.value(QLatin1String("entries")).toArray())
        names << entry[QLatin1String("name")].toString();
    return names;
}

// The figures of the server's /metrics by name and labels; empty when it
// did not answer them.
std::map<QByteArray, double> Scrape(int port) {
    std::map<QByteArray, double> values;
    const QByteArray answer = Get(port, "/metrics");
    if (StatusOf(answer) != 200)
        return values;
    for (const QByteArray& line : BodyOf(answer).split('\n'))
        if (!line.isEmpty() && !line.startsWith('#')) {
            const qsizetype blank = line.lastIndexOf(' ');
            values[line.left(blank)] = line.mid(blank + 1).toDouble();
        }
    return values;
}

QString CurrentUser() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Runs `statements` on a connection of the test's own to `database` (an
// address as --database takes it), each with its values; "BEGIN" and
// "COMMIT" as the connection's transaction.
bool Exec(const QString& database,
          const std::vector<std::pair<QString, QVariantList>>& statements) {
    const QString name = QStringLiteral("the test's own");
    bool done = true;
    {
        QSqlDatabase db;
        if (database.startsWith(QLatin1String("sqlite:"))) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(database.mid(7));
        } else {
            const QUrl url(database);
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(url.host());
            db.setPort(url.port());
            db.setUserName(url.userName());
            db.setDatabaseName(url.path().mid(1));
        }
        done = db.open();
        for (const auto& [statement, values] : statements) {
            if (!done)
                break;
            if (statement == QLatin1String("BEGIN") || statement == QLatin1String("COMMIT")) {
                done = statement == QLatin1String("BEGIN") ? db.transaction() : db.commit();
                continue;
            }
            QSqlQuery query(db);
            done = query.prepare(statement);
            for (const QVariant& value : values)
                query.addBindValue(value);
            done = done && query.exec();
            if (!done)
                qWarning("%s", qPrintable(query.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

// A zone whose midnight is not near now, so that no period moves on during
// a test: Berlin, the default, unless its midnight is less than ten minutes
// away; the zone, and the server's arguments that name it (none for Berlin).
struct Calendar {
    QTimeZone zone;
    QStringList arguments;
};
Calendar AwayFromMidnight() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const char* name : {"Europe/Berlin", "Asia/Tokyo", "America/New_York"}) {
        const QTimeZone zone{QByteArray(name)};
        const int minute = now.toTimeZone(zone).time().msecsSinceStartOfDay() / 60000;
        if (minute > 10 && minute < 24 * 60 - 10)
            return {zone, zone.id() == "Europe/Berlin"
                              ? QStringList()
                              : QStringList{QStringLiteral("--time-zone"),
                                            QString::fromLatin1(zone.id())}};
    }
    return {QTimeZone::utc(), {QStringLiteral("--time-zone"), QStringLiteral("UTC")}};
}

// What a period test stands on: a fresh database with its tables, a zone
// whose midnight is not near, and the midnights there that begin today,
// this week (Monday) and this month.
struct PeriodFixture {
    QString database;
    Calendar calendar = AwayFromMidnight();
    QDateTime now = QDateTime::currentDateTimeUtc();
    QDate today = now.toTimeZone(calendar.zone).date();
    qint64 day = Midnight(today);
    qint64 week = Midnight(today.addDays(1 - today.dayOfWeek()));
    qint64 month = Midnight(QDate(today.year(), today.month(), 1));

    qint64 Midnight(const QDate& date) const {
        return QDateTime(date, QTime(0, 0), calendar.zone).toSecsSinceEpoch();
    }
};
} // namespace

class TestServerMakers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // Hide, show again, remove and erase beside the running server: each
    // shows on the page and in the JSON, and each is in the audit with the
    // user who ran it and the reason; an erased name is not.
    void moderation_data();
    void moderation();
    // A name or community with a blocked word is answered 200 and stored
    // hidden, for review; the audit says so.
    void blockedWords_data();
    void blockedWords();
    // Entries a second before and at the midnight that begins the day, the
    // week (Monday) and the month in the configured zone: each board holds
    // those of its period only, on the page and in the JSON.
    void periods_data();
    void periods();
    // A board whose period holds thousands of entries, and one with few, each
    // beside better entries from before: its best hundred, in order.
    void busyPeriods_data();
    void busyPeriods();
    // The JSON's head and fields; a level or period the address does not
    // know gives level 1 of all time, as the page does.
    void json_data();
    void json();
    // Counters and histograms move with the requests made; the page is
    // answered to this machine only, or with its bearer token.
    void metrics_data();
    void metrics();
    // Many requests at once for a list that must be read (never read yet,
    // just stored to, or its second passed): one read of the database
    // serves them all, each answered with the list as it is by then.
    void oneReadServesABurst_data();
    void oneReadServesABurst();
    // A backup while 8 clients submit without pause: a fresh server on the
    // copy lists every entry answered 200 before the backup began. It never
    // overwrites a file; --keep keeps the newest copies.
    void backupUnderLoad();
    void backupRefuses();
    void backupsKept();

private:
    void AddBackends();
    QString FreshDatabase(const QString& backend);
    ProgramRun Tool(const QString& database, const QStringList& arguments) {
        return RunHighscoreProgram(QStringList{QStringLiteral("--database"), database} + arguments);
    }
    // Whether the server refuses to start with `arguments`: exit code 2 and
    // one line that says `says`.
    bool StartRefused(const QString& database, const QStringList& arguments,
                      const QByteArray& says) {
        const ProgramRun run =
            Tool(database, arguments + QStringList{QStringLiteral("--listen"),
                                                   QStringLiteral("127.0.0.1:0")});
        if (run.exitCode == 2 && run.err.count('\n') == 1 && run.err.contains(says))
            return true;
        qWarning("exit code %d: %s", run.exitCode, run.err.constData());
        return false;
    }
    // A period test's fixture on a fresh database of `backend`; its database
    // is empty where it could not be made.
    PeriodFixture Periods(const QString& backend);
    // Stores `entries` (each a statement with its values) in one transaction,
    // then starts `server` on the fixture's database in its zone.
    bool ServeEntries(HighscoreServerProcess& server, const PeriodFixture& periods,
                      std::vector<std::pair<QString, QVariantList>> entries);
    // The id of the entry of `name` on the list of `level`; 0 when none.
    qint64 IdOf(const QString& database, int level, const QByteArray& name);

    QTemporaryDir folder_;
    int databases_ = 0;
    ThrowawayPostgres postgres_;
};

void TestServerMakers::initTestCase() {
    QVERIFY(folder_.isValid());
    // The audit's user is this one's, whoever ran the tests through sudo.
    qunsetenv("SUDO_USER");
    QVERIFY2(postgres_.Create(), qPrintable(postgres_.Problem()));
}

void TestServerMakers::cleanupTestCase() {
    QVERIFY2(postgres_.Stop(), qPrintable(postgres_.Problem()));
}

void TestServerMakers::AddBackends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << QStringLiteral("sqlite");
    QTest::newRow("PostgreSQL") << QStringLiteral("postgresql");
}

QString TestServerMakers::FreshDatabase(const QString& backend) {
    if (backend == QLatin1String("postgresql"))
        return postgres_.NewDatabase();
    return QStringLiteral("sqlite:") +
           folder_.filePath(QStringLiteral("highscore-%1.sqlite").arg(++databases_));
}

qint64 TestServerMakers::IdOf(const QString& database, int level, const QByteArray& name) {
    const ProgramRun list = Tool(database, {QStringLiteral("--list"), QString::number(level)});
    for (const QByteArray& line : list.out.split('\n'))
        if (line.split('\t').value(3) == name)
            return line.split('\t').value(0).toLongLong();
    return 0;
}

PeriodFixture TestServerMakers::Periods(const QString& backend) {
    PeriodFixture periods;
    periods.database = FreshDatabase(backend);
    // The tables first, so that the test can store entries at chosen moments.
    if (periods.database.isEmpty())
        return periods;
    const ProgramRun tables =
        Tool(periods.database, {QStringLiteral("--list"), QStringLiteral("1")});
    if (tables.exitCode != 0) {
        qWarning("exit code %d: %s", tables.exitCode, tables.err.constData());
        periods.database.clear();
    }
    return periods;
}

bool TestServerMakers::ServeEntries(HighscoreServerProcess& server, const PeriodFixture& periods,
                                    std::vector<std::pair<QString, QVariantList>> entries) {
    entries.insert(entries.begin(), {QStringLiteral("BEGIN"), {}});
    entries.push_back({QStringLiteral("COMMIT"), {}});
    if (!Exec(periods.database, entries))
        return false;
    if (server.Start(QStringList{QStringLiteral("--database"), periods.database} +
                     periods.calendar.arguments))
        return true;
    qWarning("%s", server.Log().constData());
    return false;
}

void TestServerMakers::moderation_data() {
    AddBackends();
}

void TestServerMakers::moderation() {
    QFETCH(QString, backend);
    const QString database = FreshDatabase(backend);
    QVERIFY(!database.isEmpty());
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), database, QStringLiteral("--rate-limit"),
                           QStringLiteral("0")}),
             server.Log().constData());
    const int port = server.Port();
    for (const QByteArray& body :
         {Body(1, "Anna", "Nord", 30), Body(1, "Berta", "Ost", 20), Body(1, "Carl", "West", 10),
          Body(2, "Anna", "Nord", 5), Body(1, "Doppelt", "X", 4), Body(1, "Doppelt", "Y", 3)})
        QCOMPARE(StatusFor(port, SubmissionRequest(body)), 200);
    const qint64 berta = IdOf(database, 1, "Berta");
    const qint64 carl = IdOf(database, 1, "Carl");
    QVERIFY(berta > 0 && carl > 0);
    QCOMPARE(JsonNames(port, "s=1"),
             (QStringList{QStringLiteral("Anna"), QStringLiteral("Berta"), QStringLiteral("Carl"),
                          QStringLiteral("Doppelt"), QStringLiteral("Doppelt")}));

    // Hidden: on no list, the page's cache included, and kept.
    ProgramRun run = Tool(database, {QStringLiteral("--hide"), QString::number(berta),
                                     QStringLiteral("--reason"), QStringLiteral("Beleidigung")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("entry " + QByteArray::number(berta) + " hidden\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!BodyOf(Get(port, "/html/highscore.php?s=1")).contains("Berta"),
                             SeenMilliseconds);
    QVERIFY(!JsonNames(port, "s=1").contains(QStringLiteral("Berta")));
    QVERIFY(!JsonNames(port, "s=1&zeit=tag").contains(QStringLiteral("Berta")));
    QVERIFY(!BodyOf(Get(port, "/html/highscore.php?s=1&zeit=monat")).contains("Berta"));
    QCOMPARE(IdOf(database, 1, "Berta"), 0);
    run = Tool(database, {QStringLiteral("--list"), QStringLiteral("--hidden")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.count('\n'), 1);
    const QList<QByteArray> hidden = run.out.trimmed().split('\t');
    QCOMPARE(hidden.value(0).toLongLong(), berta);
    QCOMPARE(hidden.value(1), QByteArray("1"));
    QCOMPARE(hidden.value(4), QByteArray("Berta"));
    QCOMPARE(hidden.value(6), QByteArray("Beleidigung"));
    QCOMPARE(
        Tool(database, {QStringLiteral("--list"), QStringLiteral("2"), QStringLiteral("--hidden")})
            .out,
        QByteArray());
    // A hide needs its reason.
    run = Tool(database, {QStringLiteral("--hide"), QString::number(carl)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("--reason"), run.err.constData());

    // Shown again by a helper who came through sudo.
    qputenv("SUDO_USER", "helferin");
    QCOMPARE(Tool(database, {QStringLiteral("--unhide"), QString::number(berta)}).exitCode, 0);
    qunsetenv("SUDO_USER");
    QTRY_VERIFY_WITH_TIMEOUT(JsonNames(port, "s=1").contains(QStringLiteral("Berta")),
                             SeenMilliseconds);
    QVERIFY(BodyOf(Get(port, "/html/highscore.php?s=1")).contains("Berta"));
    run = Tool(database, {QStringLiteral("--unhide"), QString::number(berta)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("no hidden entry"), run.err.constData());

    // Removed for good.
    QCOMPARE(Tool(database, {QStringLiteral("--remove"), QString::number(carl),
                             QStringLiteral("--reason"), QStringLiteral("doppelt gesendet")})
                 .exitCode,
             0);
    QTRY_VERIFY_WITH_TIMEOUT(!JsonNames(port, "s=1").contains(QStringLiteral("Carl")),
                             SeenMilliseconds);
    run = Tool(database, {QStringLiteral("--remove"), QString::number(carl)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("there is no entry"), run.err.constData());

    // Erased by name in every level; by name and community.
    run = Tool(database, {QStringLiteral("--erase-name"), QStringLiteral("Anna"),
                          QStringLiteral("--reason"), QStringLiteral("auf Wunsch")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("2 entries erased\n"));
    run = Tool(database, {QStringLiteral("--erase-name"), QStringLiteral("Doppelt"),
                          QStringLiteral("--community"), QStringLiteral("X")});
    QCOMPARE(run.out, QByteArray("1 entries erased\n"));
    QCOMPARE(Tool(database, {QStringLiteral("--erase-name"), QStringLiteral("Niemand")}).out,
             QByteArray("0 entries erased\n"));
    QTRY_COMPARE_WITH_TIMEOUT(JsonNames(port, "s=1"),
                              (QStringList{QStringLiteral("Berta"), QStringLiteral("Doppelt")}),
                              SeenMilliseconds);
    QCOMPARE(JsonNames(port, "s=2"), QStringList());

    // The audit, oldest first: when, what, which entry, how many, who, why.
    run = Tool(database, {QStringLiteral("--audit")});
    QCOMPARE(run.exitCode, 0);
    QList<QList<QByteArray>> audit;
    for (const QByteArray& line : run.out.split('\n'))
        if (!line.isEmpty())
            audit << line.split('\t');
    QCOMPARE(audit.size(), 6);
    const QByteArray user = CurrentUser().toUtf8();
    const QByteArray id = QByteArray::number(berta);
    const QList<QList<QByteArray>> expected{
        {"hide", id, "1", user, "Beleidigung"},
        {"unhide", id, "1", "helferin (sudo as " + user + ")", ""},
        {"remove", QByteArray::number(carl), "1", user, "doppelt gesendet"},
        {"erase-name", "-", "2", user, "auf Wunsch"},
        {"erase-name", "-", "1", user, ""},
        {"erase-name", "-", "0", user, ""},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < audit.size(); ++i) {
        QCOMPARE(audit[i].size(), 7);
        QCOMPARE(audit[i].mid(2), expected[i]);
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(audit[i][1]), Qt::ISODate);
        QVERIFY2(at.isValid() && std::abs(at.secsTo(now)) < 120, audit[i][1].constData());
    }
    // The audit keeps no name it erased.
    QVERIFY(!run.out.contains("Anna"));
    QCOMPARE(server.Stop(), 0);
}

void TestServerMakers::blockedWords_data() {
    AddBackends();
}

void TestServerMakers::blockedWords() {
    QFETCH(QString, backend);
    const QString database = FreshDatabase(backend);
    QVERIFY(!database.isEmpty());
    const QString words = folder_.filePath(QStringLiteral("words.txt"));
    {
        QFile file(words);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# von der Jugendleitung\ndoof\nMüll\n");
    }
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), database, QStringLiteral("--rate-limit"),
                           QStringLiteral("0"), QStringLiteral("--blocked-words"), words}),
             server.Log().constData());
    const int port = server.Port();
    QCOMPARE(StatusFor(port, SubmissionRequest(Body(1, "D00fkopf", "Nord", 50))), 200);
    QCOMPARE(StatusFor(port, SubmissionRequest(Body(1, "Anna", "Muellhausen", 40))), 200);
    QCOMPARE(StatusFor(port, SubmissionRequest(Body(1, "Berta", "Nord", 30))), 200);
    QCOMPARE(JsonNames(port, "s=1"), QStringList{QStringLiteral("Berta")});
    QVERIFY(!BodyOf(Get(port, "/html/highscore.php?s=1")).contains("D00fkopf"));
    const ProgramRun hidden =
        Tool(database, {QStringLiteral("--list"), QStringLiteral("--hidden")});
    QCOMPARE(hidden.exitCode, 0);
    QVERIFY2(hidden.out.contains("\tD00fkopf\tNord\tblocked word \"doof\"\n"),
             hidden.out.constData());
    QVERIFY2(hidden.out.contains("\tAnna\tMuellhausen\tblocked word \"Müll\"\n"),
             hidden.out.constData());
    const ProgramRun audit = Tool(database, {QStringLiteral("--audit")});
    QCOMPARE(audit.out.count("\thide\t"), 2);
    QCOMPARE(audit.out.count("\tmorvani-highscore\tblocked word"), 2);
    // Reviewed and found harmless: listed again.
    qint64 anna = 0;
    for (const QByteArray& line : hidden.out.split('\n'))
        if (line.contains("\tAnna\t"))
            anna = line.split('\t').value(0).toLongLong();
    QVERIFY(anna > 0);
    QCOMPARE(Tool(database, {QStringLiteral("--unhide"), QString::number(anna)}).exitCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(JsonNames(port, "s=1"),
                              (QStringList{QStringLiteral("Anna"), QStringLiteral("Berta")}),
                              SeenMilliseconds);
    QCOMPARE(server.Stop(), 0);
    // A file that cannot be read stops the start.
    QVERIFY(StartRefused(
        database, {QStringLiteral("--blocked-words"), folder_.filePath(QStringLiteral("none.txt"))},
        "none.txt"));
}

void TestServerMakers::periods_data() {
    AddBackends();
}

void TestServerMakers::periods() {
    QFETCH(QString, backend);
    const PeriodFixture periods = Periods(backend);
    QVERIFY(!periods.database.isEmpty());
    const auto& [database, calendar, now, today, day, week, month] = periods;
    struct Placed {
        const char* name;
        qint64 at;
    };
    // The higher score first: each board is in score order.
    const Placed placed[] = {
        {"Heute", day},         {"Gestern", day - 1},
        {"DieseWoche", week},   {"LetzteWoche", week - 1},
        {"DiesenMonat", month}, {"LetztenMonat", month - 1},
    };
    std::vector<std::pair<QString, QVariantList>> inserts;
    int score = 1000;
    for (const Placed& entry : placed)
        inserts.push_back({QStringLiteral("INSERT INTO entries (level, name, community, score, "
                                          "submitted_at) VALUES (4, ?, 'G', ?, ?)"),
                           {QString::fromLatin1(entry.name), score--, entry.at}});
    HighscoreServerProcess server;
    QVERIFY(ServeEntries(server, periods, inserts));
    const int port = server.Port();
    // Each board: the entries from its beginning on, in score order. (Today
    // may be the week's Monday or the month's first, the Monday in the month
    // before.)
    QStringList dayBoard, weekBoard, monthBoard, allBoard;
    for (const Placed& entry : placed) {
        const QString name = QString::fromLatin1(entry.name);
        if (entry.at >= day)
            dayBoard << name;
        if (entry.at >= week)
            weekBoard << name;
        if (entry.at >= month)
            monthBoard << name;
        allBoard << name;
    }
    QVERIFY(dayBoard.contains(QStringLiteral("Heute")) &&
            !dayBoard.contains(QStringLiteral("Gestern")));
    QCOMPARE(JsonNames(port, "s=4&zeit=tag"), dayBoard);
    QCOMPARE(JsonNames(port, "s=4&zeit=woche"), weekBoard);
    QCOMPARE(JsonNames(port, "s=4&zeit=monat"), monthBoard);
    QCOMPARE(JsonNames(port, "s=4"), allBoard);
    // The page of a day holds its day's entries and links every board.
    const QByteArray page = BodyOf(Get(port, "/html/highscore.php?s=4&zeit=tag"));
    QVERIFY(page.contains("<td>Heute</td>"));
    QVERIFY(!page.contains("<td>Gestern</td>"));
    QVERIFY(page.contains("<title>Morvanispiel-Highscore für total Verrückte – Heute</title>"));
    for (const QByteArray& link :
         {QByteArray(
              "<a href=\"/html/highscore.php?s=4&amp;zeit=tag\" aria-current=\"page\">Heute</a>"),
          QByteArray("<a href=\"/html/highscore.php?s=4&amp;zeit=woche\">Diese Woche</a>"),
          QByteArray("<a href=\"/html/highscore.php?s=4&amp;zeit=monat\">Dieser Monat</a>"),
          QByteArray("<a href=\"/html/highscore.php?s=4\">Alle Zeiten</a>"),
          QByteArray("<a href=\"/html/highscore.php?s=1&amp;zeit=tag\">")})
        QVERIFY2(page.contains(link), link.constData());
    // Dates in the zone's calendar: yesterday's entry shows yesterday's date.
    const QByteArray all = BodyOf(Get(port, "/html/highscore.php?s=4"));
    const QByteArray yesterday =
        today.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    QVERIFY2(all.contains(
                 QByteArray("<td>Gestern</td><td>G</td><td class=\"n\">999</td><td>" + yesterday)),
             all.constData());
    QCOMPARE(server.Stop(), 0);
    QVERIFY(StartRefused(database,
                         {QStringLiteral("--time-zone"), QStringLiteral("Europe/Nirgendwo")},
                         "--time-zone"));
}

void TestServerMakers::busyPeriods_data() {
    AddBackends();
}

void TestServerMakers::busyPeriods() {
    QFETCH(QString, backend);
    const PeriodFixture periods = Periods(backend);
    QVERIFY(!periods.database.isEmpty());
    const qint64 day = periods.day;
    const qint64 at = std::min(periods.now.toSecsSinceEpoch(), day + 1);
    // Level 1: 8000 entries today, scores 1 to 8000 in a scrambled order, and
    // 200 better ones of yesterday. Level 2: 50 today among 8000 of yesterday.
    std::vector<std::pair<QString, QVariantList>> inserts;
    const QString insert = QStringLiteral("INSERT INTO entries (level, name, community, score, "
                                          "submitted_at) VALUES (?, ?, 'G', ?, ?)");
    for (int i = 0; i < 8000; ++i) {
        const int score = 1 + (i * 7919) % 8000;
        inserts.push_back({insert, {1, QStringLiteral("Heute%1").arg(score), score, at}});
        inserts.push_back({insert, {2, QStringLiteral("Gestern%1").arg(i), 100000 + i, day - 1}});
    }
    for (int i = 0; i < 200; ++i)
        inserts.push_back({insert, {1, QStringLiteral("Alt%1").arg(i), 9000 + i, day - 1}});
    for (int i = 0; i < 50; ++i)
        inserts.push_back({insert, {2, QStringLiteral("Neu%1").arg(i), 1 + i, at}});
    HighscoreServerProcess server;
    QVERIFY(ServeEntries(server, periods, std::move(inserts))); // one transaction, not 16,250
    QStringList busy, few;
    for (int score = 8000; score > 7900; --score)
        busy << QStringLiteral("Heute%1").arg(score);
    for (int i = 49; i >= 0; --i)
        few << QStringLiteral("Neu%1").arg(i);
    QCOMPARE(JsonNames(server.Port(), "s=1&zeit=tag"), busy);
    QCOMPARE(JsonNames(server.Port(), "s=2&zeit=tag"), few);
    QCOMPARE(JsonNames(server.Port(), "s=1").value(0), QStringLiteral("Alt199"));
    QCOMPARE(server.Stop(), 0);
}

void TestServerMakers::json_data() {
    AddBackends();
}

void TestServerMakers::json() {
    QFETCH(QString, backend);
    const QString database = FreshDatabase(backend);
    QVERIFY(!database.isEmpty());
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), database}), server.Log().constData());
    const int port = server.Port();
    QCOMPARE(StatusFor(port, SubmissionRequest(Body(2, "%3Cb%3EZo%EB%3C%2Fb%3E", "Nord", 4711))),
             200);
    const QByteArray answer = Get(port, "/html/highscore.php?s=2&format=json");
    QCOMPARE(StatusOf(answer), 200);
    QCOMPARE(HeaderOf(answer, "Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(HeaderOf(answer, "Access-Control-Allow-Origin"), QByteArray("*"));
    QCOMPARE(HeaderOf(answer, "X-Content-Type-Options"), QByteArray("nosniff"));
    QVERIFY(!BodyOf(answer).contains('<'));
    const QJsonObject list = QJsonDocument::fromJson(BodyOf(answer)).object();
    QCOMPARE(list.value(QLatin1String("level")).toInt(), 2);
    QCOMPARE(list.value(QLatin1String("period")).toString(), QStringLiteral("all"));
    const QJsonObject entry = list.value(QLatin1String("entries")).toArray().at(0).toObject();
    QCOMPARE(entry.value(QLatin1String("rank")).toInt(), 1);
    QCOMPARE(entry.value(QLatin1String("name")).toString(), QStringLiteral("<b>Zoë</b>"));
    QCOMPARE(entry.value(QLatin1String("community")).toString(), QStringLiteral("Nord"));
    QCOMPARE(entry.value(QLatin1String("score")).toInt(), 4711);
    QCOMPARE(entry.value(QLatin1String("verified")).toBool(true), false);
    const QDateTime submitted =
        QDateTime::fromString(entry.value(QLatin1String("submitted")).toString(), Qt::ISODate);
    QVERIFY(std::abs(submitted.secsTo(QDateTime::currentDateTimeUtc())) < 120);
    QCOMPARE(submitted.offsetFromUtc(),
             QTimeZone(QByteArray("Europe/Berlin")).offsetFromUtc(submitted));
    // Unknown values are the page's own defaults; the page stays HTML.
    const QJsonObject other =
        QJsonDocument::fromJson(BodyOf(Get(port, "/html/highscore.php?s=9&zeit=jahr&format=json")))
            .object();
    QCOMPARE(other.value(QLatin1String("level")).toInt(), 1);
    QCOMPARE(other.value(QLatin1String("period")).toString(), QStringLiteral("all"));
    const QByteArray html = Get(port, "/html/highscore.php?s=2&format=xml");
    QCOMPARE(HeaderOf(html, "Content-Type"), QByteArray("text/html; charset=utf-8"));
    QVERIFY(HeaderOf(html, "Access-Control-Allow-Origin").isEmpty());
    QCOMPARE(server.Stop(), 0);
}

void TestServerMakers::metrics_data() {
    AddBackends();
}

void TestServerMakers::metrics() {
    QFETCH(QString, backend);
    const QString database = FreshDatabase(backend);
    QVERIFY(!database.isEmpty());
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), database, QStringLiteral("--rate-limit"),
                           QStringLiteral("2")}),
             server.Log().constData());
    const int port = server.Port();
    const auto scrape = [port] { return Scrape(port); };
    const auto before = scrape();
    QVERIFY(!before.empty());
    QCOMPARE(HeaderOf(Get(port, "/metrics"), "Content-Type"),
             QByteArray("text/plain; version=0.0.4; charset=utf-8"));
    QCOMPARE(StatusFor(port, SubmissionRequest(Body(1, "Anna", "Nord", 5))), 200);
    QCOMPARE(StatusFor(port, SubmissionRequest("stufe=highscore_9&name=a&gemeinde=b&score=1")),
             400);
    QCOMPARE(StatusFor(port, SubmissionRequest(Body(1, "Anna", "Nord", 6))), 429);
    QCOMPARE(StatusOf(Get(port, "/html/highscore.php?s=1")), 200);
    QCOMPARE(StatusOf(Get(port, "/html/highscore.php?s=1&format=json")), 200);
    QCOMPARE(StatusOf(Get(port, "/nirgends")), 404);
    const auto after = scrape();
    const auto moved = [&](const char* name) {
        const auto found = [name](const std::map<QByteArray, double>& values) {
            const auto it = values.find(QByteArray(name));
            return it == values.end() ? 0.0 : it->second;
        };
        return found(after) - found(before);
    };
    QCOMPARE(moved("morvani_requests_total{route=\"submit\",status=\"200\"}"), 1.0);
    QCOMPARE(moved("morvani_requests_total{route=\"submit\",status=\"400\"}"), 1.0);
    QCOMPARE(moved("morvani_requests_total{route=\"submit\",status=\"429\"}"), 1.0);
    QCOMPARE(moved("morvani_requests_total{route=\"list\",status=\"200\"}"), 2.0);
    QCOMPARE(moved("morvani_requests_total{route=\"other\",status=\"404\"}"), 1.0);
    // The scrape before this one.
    QCOMPARE(moved("morvani_requests_total{route=\"metrics\",status=\"200\"}"), 2.0);
    QCOMPARE(moved("morvani_submissions_stored_total"), 1.0);
    QCOMPARE(moved("morvani_submissions_refused_total{reason=\"malformed\"}"), 1.0);
    QCOMPARE(moved("morvani_submissions_refused_total{reason=\"rate_limited\"}"), 1.0);
    QCOMPARE(moved("morvani_store_seconds_count"), 1.0);
    QCOMPARE(moved("morvani_store_seconds_bucket{le=\"+Inf\"}"), 1.0);
    QCOMPARE(moved("morvani_list_page_seconds_count"), 2.0);
    QCOMPARE(after.at("morvani_rate_limit_clients"), 1.0);
    QCOMPARE(after.at("morvani_submissions_storing"), 0.0);
    QCOMPARE(after.at("morvani_database_errors_total"), 0.0);
    QVERIFY(after.at("morvani_connections_open") >= 1.0);
    // Through a proxy (nginx sets X-Real-IP) it is not this machine asking.
    QCOMPARE(
        StatusOf(*HttpExchange(port, "GET /metrics HTTP/1.0\r\nX-Real-IP: 203.0.113.9\r\n\r\n")),
        403);
    QCOMPARE(server.Stop(), 0);

    // With a token, only with the token; from the environment too.
    for (const bool fromEnvironment : {false, true}) {
        HighscoreServerProcess guarded;
        QStringList arguments{QStringLiteral("--database"), database};
        if (fromEnvironment)
            qputenv("MORVANI_METRICS_TOKEN", "s3cret-token");
        else
            arguments << QStringLiteral("--metrics-token") << QStringLiteral("s3cret-token");
        QVERIFY2(guarded.Start(arguments), guarded.Log().constData());
        qunsetenv("MORVANI_METRICS_TOKEN");
        const auto with = [&guarded](const QByteArray& authorization) {
            return StatusOf(*HttpExchange(guarded.Port(),
                                          "GET /metrics HTTP/1.0\r\n" + authorization + "\r\n"));
        };
        QCOMPARE(with(""), 401);
        QCOMPARE(with("Authorization: Bearer wrong\r\n"), 401);
        QCOMPARE(with("Authorization: Bearer s3cret-tokenX\r\n"), 401);
        QCOMPARE(with("Authorization: Bearer s3cret-token\r\n"), 200);
        QCOMPARE(with("Authorization: Bearer s3cret-token\r\nX-Real-IP: 203.0.113.9\r\n"), 200);
        QCOMPARE(guarded.Stop(), 0);
        QVERIFY(!guarded.Log().contains("s3cret"));
    }
}

void TestServerMakers::oneReadServesABurst_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("before");
    for (const char* backend : {"sqlite", "postgresql"})
        for (const char* before : {"never read", "stored to", "a second passed"})
            QTest::addRow("%s, %s", backend, before)
                << QString::fromLatin1(backend) << QString::fromLatin1(before);
}

void TestServerMakers::oneReadServesABurst() {
    QFETCH(QString, backend);
    QFETCH(QString, before);
    const QString database = FreshDatabase(backend);
    QVERIFY(!database.isEmpty());
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), database, QStringLiteral("--rate-limit"),
                           QStringLiteral("0")}),
             server.Log().constData());
    const int port = server.Port();
    QCOMPARE(StatusFor(port, SubmissionRequest(Body(1, "Anna", "Nord", 30))), 200);
    QByteArray expected = "<td>Anna</td>";
    if (before != QLatin1String("never read")) {
        QVERIFY(Get(port, "/html/highscore.php?s=1").contains(expected));
    }
    if (before == QLatin1String("stored to")) {
        QCOMPARE(StatusFor(port, SubmissionRequest(Body(1, "Berta", "Ost", 20))), 200);
        expected = "<td>Berta</td>";
    } else if (before == QLatin1String("a second passed")) {
        QTest::qWait(1200);
    }
    const double readsBefore = Scrape(port).at("morvani_list_reads_total");
    constexpr int Clients = 64;
    std::vector<QByteArray> answers(Clients);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < Clients; ++c)
        clients.emplace_back([&, c] {
            ++ready;
            while (!go)
                std::this_thread::yield();
            answers[static_cast<size_t>(c)] = Get(port, "/html/highscore.php?s=1");
        });
    while (ready < Clients)
        std::this_thread::yield();
    QElapsedTimer burst;
    burst.start();
    go = true;
    for (std::thread& client : clients)
        client.join();
    const qint64 lasted = burst.elapsed();
    const double reads = Scrape(port).at("morvani_list_reads_total") - readsBefore;
    for (const QByteArray& answer : answers) {
        QCOMPARE(StatusOf(answer), 200);
        QVERIFY(answer.contains(expected));
    }
    // One read, and on a machine so busy that the burst outlasted the
    // list's second, one more for each second it lasted.
    QVERIFY2(reads >= 1 && reads <= 1 + static_cast<double>(lasted / 1000),
             qPrintable(QStringLiteral("%1 reads in %2 ms").arg(reads).arg(lasted)));
    QCOMPARE(server.Stop(), 0);
}

void TestServerMakers::backupUnderLoad() {
    const QString database = FreshDatabase(QStringLiteral("sqlite"));
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), database, QStringLiteral("--rate-limit"),
                           QStringLiteral("0")}),
             server.Log().constData());
    const int port = server.Port();
    constexpr int Clients = 8;
    std::atomic<bool> sending{true};
    std::atomic<int> next{0};
    std::mutex mutex;
    // Each submission's name, and whether it was answered 200 before the
    // backup began.
    std::atomic<bool> backupBegan{false};
    std::set<QByteArray> storedBefore;
    int storedAfter = 0, refused = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < Clients; ++c)
        clients.emplace_back([&] {
            while (sending) {
                const int i = next++;
                const QByteArray name = "Spieler" + QByteArray::number(i);
                const int status =
                    StatusFor(port, SubmissionRequest(Body(1 + i % 4, name, "G", i + 1)));
                const bool before = !backupBegan;
                const std::lock_guard<std::mutex> lock(mutex);
                if (status != 200)
                    ++refused;
                else if (before)
                    storedBefore.insert(name);
                else
                    ++storedAfter;
            }
        });
    QTRY_VERIFY_WITH_TIMEOUT(next > 2000, 60000);
    const QString copy = folder_.filePath(QStringLiteral("copy.sqlite"));
    // An answer read after this point was not necessarily stored before it.
    backupBegan = true;
    std::set<QByteArray> mustHave;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        mustHave = storedBefore;
    }
    const ProgramRun backup = Tool(database, {QStringLiteral("--backup"), copy});
    QCOMPARE(backup.exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(storedAfter > 200, 60000);
    sending = false;
    for (auto& client : clients)
        client.join();
    QCOMPARE(refused, 0);
    QCOMPARE(server.Stop(), 0);
    // A fresh server on the copy, where the original was.
    HighscoreServerProcess restored;
    const QString copyAddress = QStringLiteral("sqlite:") + copy;
    QVERIFY2(restored.Start({QStringLiteral("--database"), copyAddress}),
             restored.Log().constData());
    std::set<QByteArray> listed;
    for (int level = 1; level <= 4; ++level) {
        const ProgramRun list =
            Tool(copyAddress, {QStringLiteral("--list"), QString::number(level)});
        QCOMPARE(list.exitCode, 0);
        for (const QByteArray& line : list.out.split('\n'))
            if (!line.isEmpty())
                listed.insert(line.split('\t').value(3));
    }
    for (const QByteArray& name : mustHave)
        QVERIFY2(listed.count(name) == 1, name.constData());
    QVERIFY(listed.size() >= mustHave.size());
    QCOMPARE(StatusOf(Get(restored.Port(), "/healthz")), 200);
    QCOMPARE(StatusFor(restored.Port(), SubmissionRequest(Body(1, "Danach", "G", 1))), 200);
    QCOMPARE(restored.Stop(), 0);
    qInfo("%zu entries answered before the backup began, %zu in the copy, %d after",
          mustHave.size(), listed.size(), storedAfter);
}

void TestServerMakers::backupRefuses() {
    const QString database = FreshDatabase(QStringLiteral("sqlite"));
    const QString existing = folder_.filePath(QStringLiteral("existing.sqlite"));
    {
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("nicht überschreiben");
    }
    ProgramRun run = Tool(database, {QStringLiteral("--backup"), existing});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("exists already"), run.err.constData());
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("nicht überschreiben"));
    run = Tool(database, {QStringLiteral("--backup"),
                          folder_.filePath(QStringLiteral("no/such/folder/copy.sqlite"))});
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!QFileInfo::exists(folder_.filePath(QStringLiteral("no"))));
    // PostgreSQL has pg_dump for this.
    run = Tool(postgres_.NewDatabase(),
               {QStringLiteral("--backup"), folder_.filePath(QStringLiteral("pg.sqlite"))});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("pg_dump"), run.err.constData());
    QVERIFY(!QFileInfo::exists(folder_.filePath(QStringLiteral("pg.sqlite"))));
}

void TestServerMakers::backupsKept() {
    const QString database = FreshDatabase(QStringLiteral("sqlite"));
    QVERIFY(Exec(database, {}));
    const QString copies = folder_.filePath(QStringLiteral("copies"));
    QVERIFY(QDir().mkpath(copies));
    // Another file in the folder is left alone.
    QFile other(QDir(copies).filePath(QStringLiteral("notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    QStringList made;
    for (int day = 0; day < 9; ++day) {
        const ProgramRun run = Tool(database, {QStringLiteral("--backup"), copies,
                                               QStringLiteral("--keep"), QStringLiteral("7")});
        QCOMPARE(run.exitCode, 0);
        made << QFileInfo(QString::fromUtf8(run.out.split('\n').value(0).mid(13))).fileName();
    }
    QStringList kept = QDir(copies).entryList(QDir::Files, QDir::Name);
    QCOMPARE(kept.size(), 8);
    QVERIFY(kept.removeOne(QStringLiteral("notes.txt")));
    QCOMPARE(kept, made.mid(2));
    QCOMPARE(Tool(database, {QStringLiteral("--backup"), copies, QStringLiteral("--keep"),
                             QStringLiteral("0")})
                 .exitCode,
             2);
}

QTEST_GUILESS_MAIN(TestServerMakers)
#include "test_server_makers.moc"
