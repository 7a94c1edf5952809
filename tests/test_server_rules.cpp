// The highscore server's rules without a network: reading a submission,
// the list page, the rate limit and the log line.

#include "common/Windows1252.h"
#include "server/HttpServer.h"
#include "server/ListPage.h"
#include "server/Log.h"
#include "server/RateLimit.h"
#include "server/Submission.h"

#include <QImage>
#include <QTest>

using HighscoreServer::Submission;

namespace {
// "Z" (accepted) or the reason, for one column to compare.
QString Outcome(const std::variant<Submission, QString>& parsed) {
    if (const auto* reason = std::get_if<QString>(&parsed))
        return *reason;
    return QStringLiteral("accepted");
}

QByteArray Body(const QByteArray& name, const QByteArray& score = "123",
                const QByteArray& stufe = "highscore_2", const QByteArray& gemeinde = "Nord") {
    return "stufe=" + stufe + "&name=" + name + "&gemeinde=" + gemeinde + "&score=" + score;
}

HighscoreServer::Entry MakeEntry(const QString& name, const QString& community, int score) {
    HighscoreServer::Entry entry;
    entry.submission = {1, name, community, score};
    entry.submittedAt = QDateTime(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC);
    return entry;
}
} // namespace

class TestServerRules : public QObject {
    Q_OBJECT
private slots:
    // Every byte, escaped as %XX, reads as its Windows-1252 character, and so
    // does every raw byte the game leaves unescaped (0x21 to 0x80).
    void everyByteDecodes();
    // A submission is taken or refused, with its fields as they are kept.
    void submission_data();
    void submission();
    // The page shows a player's text as text, never as markup.
    void pageEscapesPlayerText_data();
    void pageEscapesPlayerText();
    // Rank, German number and date, and the four level links with their names.
    void pageShowsEntries();
    // Any "s" that is not 1 to 4 lists level 1.
    void listedLevel();
    // The logos: PNG, their key colour transparent.
    void logos();
    // At most N a minute per address, each address on its own, 0 for no limit.
    void rateLimit();
    // A path cannot break the log into lines.
    void logLine();
    // The database address never shows its password.
    void databaseAddress_data();
    void databaseAddress();
};

void TestServerRules::everyByteDecodes() {
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray escaped =
            '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        const auto decoded = HighscoreServer::DecodeFormValue(escaped);
        QVERIFY2(decoded && decoded->size() == 1, escaped.constData());
        const auto back = Windows1252::FromUnicode(decoded->at(0).unicode());
        QVERIFY2(back && *back == byte, escaped.constData());
        // Lower-case hex digits read the same.
        QCOMPARE(HighscoreServer::DecodeFormValue(escaped.toLower()), decoded);
    }
    for (int byte = 0x21; byte <= 0x80; ++byte) {
        if (byte == '%' || byte == '&' || byte == '=' || byte == '+')
            continue;
        const auto decoded =
            HighscoreServer::DecodeFormValue(QByteArray(1, static_cast<char>(byte)));
        QVERIFY(decoded);
        QCOMPARE(*decoded,
                 QString(QChar(Windows1252::ToUnicode(static_cast<unsigned char>(byte)))));
    }
    QCOMPARE(*HighscoreServer::DecodeFormValue("\x80"), QString(QChar(0x20AC)));
}

void TestServerRules::submission_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("community");
    QTest::addColumn<int>("score");
    const QString ok = QStringLiteral("accepted");
    const QString badEscape = QStringLiteral("bad percent escape");
    const QString badScore = QStringLiteral("score must be a whole number from 1 to 2147483647");
    const QString badLevel = QStringLiteral("stufe must be highscore_1 to highscore_4");
    const QString u = QString::fromUtf8("Die Zwölf");
    const QString nord = QString::fromUtf8("Nord & Süd");
    const QString N = QStringLiteral("Nord");
    // clang-format off
    QTest::newRow("the game's own body") << QByteArray("stufe=highscore_2&name=Die%20Zw%F6lf&gemeinde=Nord%20%26%20S%FCd&score=123")
                                         << ok << 2 << u << nord << 123;
    QTest::newRow("fields in another order") << QByteArray("score=7&gemeinde=G&name=N&stufe=highscore_4") << ok << 4 << QStringLiteral("N") << QStringLiteral("G") << 7;
    QTest::newRow("empty name") << Body("") << ok << 2 << QString() << N << 123;
    QTest::newRow("raw euro 0x80") << Body("5\x80") << ok << 2 << QString::fromUtf8("5€") << N << 123;
    QTest::newRow("raw marks") << Body("!\"$'(),-./:;?@\\^_`{|}~") << ok << 2 << QStringLiteral("!\"$'(),-./:;?@\\^_`{|}~") << N << 123;
    QTest::newRow("plus is a blank") << Body("A+B") << ok << 2 << QStringLiteral("A B") << N << 123;
    QTest::newRow("escaped form marks stay in the value") << Body("A%26B%3DC%2BD") << ok << 2 << QStringLiteral("A&B=C+D") << N << 123;
    QTest::newRow("unknown field ignored") << Body("x") + "&extra=1" << ok << 2 << QStringLiteral("x") << N << 123;
    QTest::newRow("lone percent") << Body("50%") << badEscape << 0 << QString() << QString() << 0;
    QTest::newRow("percent with one digit") << Body("%4") << badEscape << 0 << QString() << QString() << 0;
    QTest::newRow("percent with non-hex") << Body("%G1") << badEscape << 0 << QString() << QString() << 0;
    QTest::newRow("bad percent in a key") << QByteArray("st%ufe=highscore_1&name=&gemeinde=&score=1") << badEscape << 0 << QString() << QString() << 0;
    QTest::newRow("missing score") << QByteArray("stufe=highscore_1&name=a&gemeinde=b") << QStringLiteral("field score missing") << 0 << QString() << QString() << 0;
    QTest::newRow("missing name") << QByteArray("stufe=highscore_1&gemeinde=b&score=1") << QStringLiteral("field name missing") << 0 << QString() << QString() << 0;
    QTest::newRow("empty body") << QByteArray() << QStringLiteral("field stufe missing") << 0 << QString() << QString() << 0;
    QTest::newRow("doubled score") << Body("a") + "&score=5" << QStringLiteral("field score more than once") << 0 << QString() << QString() << 0;
    QTest::newRow("doubled gemeinde") << Body("a") + "&gemeinde=x" << QStringLiteral("field gemeinde more than once") << 0 << QString() << QString() << 0;
    QTest::newRow("score 0") << Body("a", "0") << badScore << 0 << QString() << QString() << 0;
    QTest::newRow("score -5") << Body("a", "-5") << badScore << 0 << QString() << QString() << 0;
    QTest::newRow("score 2147483648") << Body("a", "2147483648") << badScore << 0 << QString() << QString() << 0;
    QTest::newRow("score of 30 digits") << Body("a", "999999999999999999999999999999") << badScore << 0 << QString() << QString() << 0;
    QTest::newRow("score 12a") << Body("a", "12a") << badScore << 0 << QString() << QString() << 0;
    QTest::newRow("score empty") << Body("a", "") << badScore << 0 << QString() << QString() << 0;
    QTest::newRow("score with blank") << Body("a", "%2012") << badScore << 0 << QString() << QString() << 0;
    QTest::newRow("score 2147483647") << Body("a", "2147483647") << ok << 2 << QStringLiteral("a") << N << 2147483647;
    QTest::newRow("score 1") << Body("a", "1") << ok << 2 << QStringLiteral("a") << N << 1;
    QTest::newRow("level 0") << Body("a", "1", "highscore_0") << badLevel << 0 << QString() << QString() << 0;
    QTest::newRow("level 5") << Body("a", "1", "highscore_5") << badLevel << 0 << QString() << QString() << 0;
    QTest::newRow("level 10") << Body("a", "1", "highscore_10") << badLevel << 0 << QString() << QString() << 0;
    QTest::newRow("level garbage") << Body("a", "1", "%FCber") << badLevel << 0 << QString() << QString() << 0;
    QTest::newRow("level without prefix") << Body("a", "1", "1") << badLevel << 0 << QString() << QString() << 0;
    QTest::newRow("level 1") << Body("a", "1", "highscore_1") << ok << 1 << QStringLiteral("a") << N << 1;
    QTest::newRow("41 characters cut to 40, score kept") << Body(QByteArray(40, 'x') + "Y") << ok << 2 << QString(40, QLatin1Char('x')) << N << 123;
    QTest::newRow("40 umlauts kept") << Body(QByteArray("%FC").repeated(40)) << ok << 2 << QString(40, QChar(0xFC)) << N << 123;
    QTest::newRow("control characters dropped") << Body("A%00B%09C%0AD%1FE%7FF%81G%9DH") << ok << 2 << QStringLiteral("ABCDEFGH") << N << 123;
    QTest::newRow("blanks trimmed") << Body("%20%20Anna%20%A0") << ok << 2 << QStringLiteral("Anna") << N << 123;
    QTest::newRow("trimmed after the cut") << Body(QByteArray(39, 'x') + "%20Y") << ok << 2 << QString(39, QLatin1Char('x')) << N << 123;
    QTest::newRow("control characters do not count") << Body(QByteArray("%01").repeated(10) + QByteArray(40, 'z')) << ok << 2 << QString(40, QLatin1Char('z')) << N << 123;
    QTest::newRow("gemeinde cleaned too") << Body("a", "1", "highscore_3", "%09" + QByteArray(45, 'g')) << ok << 3 << QStringLiteral("a") << QString(40, QLatin1Char('g')) << 1;
    // clang-format on
}

void TestServerRules::submission() {
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    const auto parsed = HighscoreServer::ParseSubmission(body);
    QCOMPARE(Outcome(parsed), outcome);
    if (const auto* taken = std::get_if<Submission>(&parsed)) {
        QTEST(taken->level, "level");
        QTEST(taken->name, "name");
        QTEST(taken->community, "community");
        QTEST(taken->score, "score");
    }
}

void TestServerRules::pageEscapesPlayerText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("script") << QStringLiteral("<script>alert(1)</script>")
                            << QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;");
    QTest::newRow("attribute break-out")
        << QStringLiteral("\"><img src=x onerror=alert(1)>")
        << QStringLiteral("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;");
    QTest::newRow("ampersand") << QString::fromUtf8("Nord & Süd")
                               << QString::fromUtf8("Nord &amp; Süd");
}

void TestServerRules::pageEscapesPlayerText() {
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    const QString page =
        QString::fromUtf8(HighscoreServer::ListPage(1, {MakeEntry(text, text, 5)}));
    QVERIFY(!page.contains(text));
    QCOMPARE(page.count(escaped), 2); // name and community
    QVERIFY(!page.contains(QStringLiteral("<img src=x")));
    QVERIFY(!page.contains(QStringLiteral("<script")));
}

void TestServerRules::pageShowsEntries() {
    const QByteArray page = HighscoreServer::ListPage(
        3, {MakeEntry(QStringLiteral("Erste"), QStringLiteral("A"), 1234567),
            MakeEntry(QStringLiteral("Zweite"), QStringLiteral("B"), 5)});
    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    QVERIFY(page.contains("<meta charset=\"utf-8\">"));
    QVERIFY(page.contains("<html lang=\"de\">"));
    QVERIFY(page.contains("#91D2FF"));
    QVERIFY(page.contains("<img src=\"/html/logo_3.png\""));
    QVERIFY(page.contains(
        "<tr><td class=\"n\">1</td><td>Erste</td><td>A</td><td class=\"n\">1.234.567</td>"));
    QVERIFY(
        page.contains("<tr><td class=\"n\">2</td><td>Zweite</td><td>B</td><td class=\"n\">5</td>"));
    QVERIFY(page.contains(QDateTime(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC)
                              .toLocalTime()
                              .toString(QStringLiteral("dd.MM.yyyy"))
                              .toUtf8()));
    const char* names[] = {"für Einsteiger", "für Fortgeschrittene", "für alte Hasen",
                           "für total Verrückte"};
    for (int level = 1; level <= 4; ++level)
        QVERIFY(page.contains(QByteArray(
            "<a href=\"/html/highscore.php?s=" + QByteArray::number(level) + "\"" +
            (level == 3 ? " aria-current=\"page\"" : "") + ">" + names[level - 1] + "</a>")));
    QVERIFY(HighscoreServer::ListPage(2, {}).contains("Noch keine Einträge."));
}

void TestServerRules::listedLevel() {
    QCOMPARE(HighscoreServer::ListedLevel(QStringLiteral("4")), 4);
    QCOMPARE(HighscoreServer::ListedLevel(QStringLiteral("2")), 2);
    for (const char* s : {"", "0", "5", "-1", "x", "2x", "99999999999"})
        QCOMPARE(HighscoreServer::ListedLevel(QString::fromLatin1(s)), 1);
}

void TestServerRules::logos() {
    for (int level = 1; level <= 4; ++level) {
        const QImage logo = QImage::fromData(HighscoreServer::LogoPng(level), "PNG");
        QCOMPARE(logo.size(), QSize(90, 90));
        QCOMPARE(qAlpha(logo.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(logo.pixel(89, 89)), 0);
        QCOMPARE(qAlpha(logo.pixel(45, 45)), 255);
    }
    QVERIFY(HighscoreServer::LogoPng(1) != HighscoreServer::LogoPng(2));
    QVERIFY(HighscoreServer::LogoPng(0).isEmpty());
    QVERIFY(HighscoreServer::LogoPng(5).isEmpty());
}

void TestServerRules::rateLimit() {
    using Clock = HighscoreServer::RateLimit::Clock;
    const Clock::time_point start = Clock::now();
    HighscoreServer::RateLimit limit(2);
    QVERIFY(limit.Allow("a", start));
    QVERIFY(limit.Allow("a", start + std::chrono::seconds(1)));
    QVERIFY(!limit.Allow("a", start + std::chrono::seconds(2)));
    QVERIFY(limit.Allow("b", start + std::chrono::seconds(2)));
    QVERIFY(!limit.Allow("a", start + std::chrono::seconds(59)));
    // A minute after the first, one is free again.
    QVERIFY(limit.Allow("a", start + std::chrono::seconds(60)));
    QVERIFY(!limit.Allow("a", start + std::chrono::seconds(60)));
    HighscoreServer::RateLimit none(0);
    for (int i = 0; i < 1000; ++i)
        QVERIFY(none.Allow("a", start));
}

void TestServerRules::logLine() {
    QCOMPARE(
        HighscoreServer::RequestLogLine(QStringLiteral("GET"), QStringLiteral("/healthz"), 200, 3),
        QStringLiteral("GET /healthz 200 3 ms"));
    QCOMPARE(HighscoreServer::RequestLogLine(QStringLiteral("GET"),
                                             QStringLiteral("/a\nGET /b 200"), 404, 0),
             QStringLiteral("GET /a?GET?/b?200 404 0 ms"));
    // Format characters: a right-to-left override, a zero-width space, a soft hyphen.
    QCOMPARE(HighscoreServer::RequestLogLine(
                 QStringLiteral("GET"), QString::fromUtf8("/a\u202Egnp.\u200Bx\u00ADy"), 404, 0),
             QStringLiteral("GET /a?gnp.?x?y 404 0 ms"));
    QCOMPARE(HighscoreServer::RequestLogLine(QString(), QString(), 400, 1),
             QStringLiteral("- - 400 1 ms"));
    QCOMPARE(HighscoreServer::RequestLogLine(QStringLiteral("GET"), QString(500, QLatin1Char('a')),
                                             404, 1)
                 .size(),
             QStringLiteral("GET  404 1 ms").size() + 200);
}

void TestServerRules::databaseAddress_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown"); // empty: refused
    QTest::newRow("sqlite") << QStringLiteral("sqlite:/var/lib/h.sqlite")
                            << QStringLiteral("sqlite:/var/lib/h.sqlite");
    QTest::newRow("postgresql") << QStringLiteral(
                                       "postgresql://max:s3cr%40t@db.example:6543/highscore")
                                << QStringLiteral("postgresql://max@db.example:6543/highscore");
    QTest::newRow("postgresql, default port") << QStringLiteral("postgresql://max:pw@db/h")
                                              << QStringLiteral("postgresql://max@db:5432/h");
    QTest::newRow("sqlite without a file") << QStringLiteral("sqlite:") << QString();
    QTest::newRow("no user") << QStringLiteral("postgresql://db:5432/h") << QString();
    QTest::newRow("no database name") << QStringLiteral("postgresql://u:p@db:5432/") << QString();
    QTest::newRow("another scheme") << QStringLiteral("mysql://u:p@db/h") << QString();
    QTest::newRow("a bare path") << QStringLiteral("/var/lib/h.sqlite") << QString();
}

void TestServerRules::databaseAddress() {
    QFETCH(QString, url);
    QFETCH(QString, shown);
    const auto address = HighscoreServer::ParseDatabaseAddress(url);
    if (shown.isEmpty()) {
        QVERIFY(std::holds_alternative<QString>(address));
        QVERIFY(!std::get<QString>(address).contains(QStringLiteral("p@")));
        return;
    }
    QVERIFY(std::holds_alternative<HighscoreServer::DatabaseAddress>(address));
    const auto& parsed = std::get<HighscoreServer::DatabaseAddress>(address);
    QCOMPARE(parsed.Shown(), shown);
    if (parsed.kind == HighscoreServer::DatabaseAddress::Kind::Postgresql)
        QVERIFY(!parsed.password.isEmpty());
}

QTEST_GUILESS_MAIN(TestServerRules)
#include "test_server_rules.moc"
