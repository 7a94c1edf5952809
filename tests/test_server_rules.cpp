// The highscore server's rules without a network: reading a submission,
// the list page, the rate limit and the log line.

#include "common/Levels.h"
#include "common/Windows1252.h"
#include "server/HttpServer.h"
#include "server/ListPage.h"
#include "server/ListPages.h"
#include "server/Log.h"
#include "server/RateLimit.h"
#include "server/Submission.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <set>

using HighscoreServer::Submission;

namespace {
// A Storage on a new SQLite file in a folder of its own.
struct FreshStorage {
    QTemporaryDir folder;
    HighscoreServer::Storage storage{
        std::get<HighscoreServer::DatabaseAddress>(HighscoreServer::ParseDatabaseAddress(
            QStringLiteral("sqlite:") + folder.filePath(QStringLiteral("h.sqlite"))))};
};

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
    // An IPv6 /64 is one client, an IPv4 address is one, in any spelling.
    // One client alone, its submissions at the given seconds: which are let
    // through. What it sent in the last minute counts, however long ago its
    // first was.
    void rateLimitLoneClient_data();
    void rateLimitLoneClient();
    void rateLimitClients_data();
    void rateLimitClients();
    // The table never holds more than MaxClients; the one heard from longest
    // ago goes first, and those quiet for a minute go anyway.
    void rateLimitTableIsBounded();
    // Invisible characters are dropped from names wherever they stand.
    void invisibleCharacters_data();
    void invisibleCharacters();
    // Entries of the last ten minutes are marked "neu"; the level's logo is
    // the page's icon.
    void pageMarksNewEntries();
    // A page is rendered once per change of its entries, not per request,
    // and the database's answer is not kept past a store.
    void pagesRenderedOncePerChange();
    // An entry's "neu" goes once its ten minutes are over, with no other
    // change to the entries; the page at hand is handed out until then.
    void newMarkGoesWithoutAChange();
    // The nginx site passes exactly the levels' logos, and the server has a
    // logo resource for each level.
    void logosMatchTheLevels();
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

void TestServerRules::rateLimitLoneClient_data() {
    QTest::addColumn<int>("perMinute");
    // Seconds after the start, each with "+" when let through, "-" when not.
    QTest::addColumn<QString>("submissions");
    QTest::newRow("two, the first a minute old") << 2 << "0+ 50+ 61+ 62-";
    QTest::newRow("the newest keeps it known") << 2 << "0+ 59+ 61+ 100- 118- 119+ 120-";
    QTest::newRow("quiet for a minute") << 1 << "0+ 30- 61+ 62-";
    QTest::newRow("a burst, then one by one") << 3 << "0+ 0+ 0+ 1- 60+ 60+ 60+ 61-";
}

void TestServerRules::rateLimitLoneClient() {
    QFETCH(int, perMinute);
    QFETCH(QString, submissions);
    using Clock = HighscoreServer::RateLimit::Clock;
    const Clock::time_point start = Clock::now();
    HighscoreServer::RateLimit limit(perMinute);
    for (const QString& submission : submissions.split(QLatin1Char(' '))) {
        const int second = submission.chopped(1).toInt();
        const bool allowed = submission.endsWith(QLatin1Char('+'));
        QVERIFY2(limit.Allow("2001:db8::1", start + std::chrono::seconds(second)) == allowed,
                 qPrintable(submission));
    }
}

void TestServerRules::rateLimitClients_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("one /64") << "2001:db8:1:2::1"
                             << "2001:db8:1:2:ffff:ffff:ffff:ffff" << true;
    QTest::newRow("spelt otherwise") << "2001:db8:1:2::"
                                     << "2001:0DB8:0001:0002:0:0:0:9" << true;
    QTest::newRow("the next /64") << "2001:db8:1:2::1"
                                  << "2001:db8:1:3::1" << false;
    QTest::newRow("IPv4 addresses") << "10.0.0.1"
                                    << "10.0.0.2" << false;
    QTest::newRow("IPv4 as IPv6") << "10.0.0.1"
                                  << "::ffff:10.0.0.1" << true;
    QTest::newRow("IPv4 beside IPv6") << "0.0.0.1"
                                      << "::1" << false;
    QTest::newRow("no address") << "nonsense"
                                << "nonsense" << true;
    QTest::newRow("no address, long") << QString(100, QLatin1Char('x')) + QLatin1Char('a')
                                      << QString(100, QLatin1Char('x')) + QLatin1Char('b') << true;
}

void TestServerRules::rateLimitClients() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    using HighscoreServer::RateLimit;
    QCOMPARE(RateLimit::ClientOf(a.toStdString()) == RateLimit::ClientOf(b.toStdString()), same);
    const RateLimit::Clock::time_point now = RateLimit::Clock::now();
    RateLimit limit(1);
    QVERIFY(limit.Allow(a.toStdString(), now));
    QCOMPARE(limit.Allow(b.toStdString(), now), !same);
}

void TestServerRules::rateLimitTableIsBounded() {
    using HighscoreServer::RateLimit;
    const RateLimit::Clock::time_point start = RateLimit::Clock::now();
    RateLimit limit(1);
    const auto address = [](size_t n) {
        return QStringLiteral("2001:db8:%1:%2::1")
            .arg(n >> 16, 0, 16)
            .arg(n & 0xffff, 0, 16)
            .toStdString();
    };
    QVERIFY(limit.Allow(address(0), start));
    for (size_t n = 1; n <= RateLimit::MaxClients; ++n)
        QVERIFY(limit.Allow(address(n), start + std::chrono::milliseconds(1)));
    QCOMPARE(limit.Clients(), RateLimit::MaxClients);
    // The first was heard from longest ago: it went, and counts afresh.
    QVERIFY(limit.Allow(address(0), start + std::chrono::seconds(1)));
    QVERIFY(!limit.Allow(address(RateLimit::MaxClients), start + std::chrono::seconds(1)));
    QCOMPARE(limit.Clients(), RateLimit::MaxClients);
    // A minute later every one of them is quiet.
    QVERIFY(limit.Allow("10.0.0.1", start + std::chrono::seconds(62)));
    QCOMPARE(limit.Clients(), size_t(1));
}

void TestServerRules::invisibleCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    const QString admin = QStringLiteral("Admin");
    QTest::newRow("soft hyphen") << QString::fromUtf8("Ad\u00ADmin") << admin;
    QTest::newRow("zero-width space") << QString::fromUtf8("Ad\u200Bmin") << admin;
    QTest::newRow("zero-width joiner") << QString::fromUtf8("Ad\u200Dmin") << admin;
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("\u202Enimda") << QStringLiteral("nimda");
    QTest::newRow("bidi isolate") << QString::fromUtf8("\u2067Admin\u2069") << admin;
    QTest::newRow("byte order mark") << QString::fromUtf8("\uFEFFAdmin") << admin;
    QTest::newRow("language tag, outside the BMP") << QString::fromUtf8("Admin\U000E0001") << admin;
    QTest::newRow("not a blank when it stands outside")
        << QString::fromUtf8("\u00AD Admin \u200B") << admin;
    QTest::newRow("umlauts and emoji stay")
        << QString::fromUtf8("Jürgen 🎉") << QString::fromUtf8("Jürgen 🎉");
}

void TestServerRules::invisibleCharacters() {
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(HighscoreServer::CleanText(text), kept);
    // In the request log they show as "?".
    const QString line =
        HighscoreServer::RequestLogLine(QStringLiteral("GET"), QStringLiteral("/") + text, 404, 1);
    for (const char32_t c : line.toUcs4())
        QVERIFY(!HighscoreServer::IsInvisible(c));
}

void TestServerRules::pageMarksNewEntries() {
    const QDateTime now(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC);
    const auto at = [](const QString& name, const QDateTime& submittedAt) {
        HighscoreServer::Entry entry = MakeEntry(name, QStringLiteral("G"), 5);
        entry.submittedAt = submittedAt;
        return entry;
    };
    const QString page = QString::fromUtf8(HighscoreServer::ListPage(
        2,
        {at(QStringLiteral("Eben"), now), at(QStringLiteral("Neun"), now.addSecs(-9 * 60)),
         at(QStringLiteral("Zehn"), now.addSecs(-10 * 60)),
         at(QStringLiteral("Gestern"), now.addDays(-1))},
        now));
    QCOMPARE(page.count(QStringLiteral("<span class=\"neu\">neu</span>")), 2);
    const auto rowOf = [&page](const QString& name) {
        const qsizetype at = page.indexOf(QStringLiteral("<td>") + name + QStringLiteral("</td>"));
        return page.mid(at, page.indexOf(QStringLiteral("</tr>"), at) - at);
    };
    QVERIFY(rowOf(QStringLiteral("Eben")).contains(QStringLiteral(">neu<")));
    QVERIFY(rowOf(QStringLiteral("Neun")).contains(QStringLiteral(">neu<")));
    QVERIFY(!rowOf(QStringLiteral("Zehn")).contains(QStringLiteral(">neu<")));
    QVERIFY(!rowOf(QStringLiteral("Gestern")).contains(QStringLiteral(">neu<")));
    QVERIFY(page.contains(
        QStringLiteral("<link rel=\"icon\" type=\"image/png\" href=\"/html/logo_2.png\">")));
}

void TestServerRules::pagesRenderedOncePerChange() {
    FreshStorage fresh;
    QCOMPARE(fresh.storage.Prepare(), QString());
    HighscoreServer::Storage& storage = fresh.storage;
    // Entries stored here have no record: listed all the same.
    HighscoreServer::ListPages pages(storage,
                                     QTimeZone(QByteArray(HighscoreServer::DefaultTimeZone)),
                                     HighscoreServer::Listed::All);
    const QByteArray empty = pages.Page(1).value();
    for (int i = 0; i < 100; ++i)
        QCOMPARE(pages.Page(1).value(), empty);
    QCOMPARE(pages.Renders(), quint64(1));
    QVERIFY(storage.Add({1, QStringLiteral("Frisch"), QStringLiteral("G"), 7},
                        QDateTime::currentDateTimeUtc()));
    // The very next request shows it, however soon it comes.
    const QByteArray after = pages.Page(1).value();
    QVERIFY(after.contains("<td>Frisch</td>"));
    for (int i = 0; i < 100; ++i)
        QCOMPARE(pages.Page(1).value(), after);
    QCOMPARE(pages.Renders(), quint64(2));
    // A store on another level reads again, but the same entries are not
    // rendered again.
    QVERIFY(storage.Add({2, QStringLiteral("Anders"), QStringLiteral("G"), 7},
                        QDateTime::currentDateTimeUtc()));
    QCOMPARE(pages.Page(1).value(), after);
    QCOMPARE(pages.Renders(), quint64(2));
    QVERIFY(!pages.Page(0));
    QVERIFY(!pages.Page(5));
}

void TestServerRules::newMarkGoesWithoutAChange() {
    FreshStorage fresh;
    QCOMPARE(fresh.storage.Prepare(), QString());
    HighscoreServer::Storage& storage = fresh.storage;
    // Entries stored here have no record: listed all the same.
    HighscoreServer::ListPages pages(storage,
                                     QTimeZone(QByteArray(HighscoreServer::DefaultTimeZone)),
                                     HighscoreServer::Listed::All);
    // New for another second and a half.
    QVERIFY(storage.Add({3, QStringLiteral("Knapp"), QStringLiteral("G"), 7},
                        QDateTime::currentDateTimeUtc().addSecs(-10 * 60).addMSecs(1500)));
    QVERIFY(pages.Page(3).value().contains(">neu<"));
    bool due = false;
    QVERIFY(pages.Fresh(3, due).value().contains(">neu<"));
    QVERIFY(!due);
    QTest::qWait(3000);
    QVERIFY(pages.Fresh(3, due));
    QVERIFY(due);
    QVERIFY(!pages.Page(3).value().contains(">neu<"));
    QCOMPARE(pages.Renders(), quint64(2));
}

void TestServerRules::logosMatchTheLevels() {
    const auto read = [](const char* path) {
        QFile file(QStringLiteral(MORVANI_SOURCE_DIR "/") + QLatin1String(path));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString site = read("server/deploy/morvani-highscore.nginx");
    const auto pattern =
        QRegularExpression(
            QStringLiteral("location ~ \"\\^/html/logo_\\[(\\d)-(\\d)\\]\\\\\\.png\\$\""))
            .match(site);
    QVERIFY2(pattern.hasMatch(), "the nginx site has no location for the logos");
    QCOMPARE(pattern.captured(1).toInt(), Levels::First);
    QCOMPARE(pattern.captured(2).toInt(), Levels::Last);

    const QString cmake = read("server/CMakeLists.txt");
    const qsizetype logos = cmake.indexOf(QStringLiteral("qt_add_resources(morvani_server logos"));
    QVERIFY(logos >= 0);
    const QString resources = cmake.mid(logos, cmake.indexOf(QLatin1Char(')'), logos) - logos);
    std::set<int> listed;
    for (const auto& match :
         QRegularExpression(QStringLiteral("pictures/(\\d+)\\.bmp")).globalMatch(resources))
        listed.insert(match.captured(1).toInt());
    std::set<int> wanted;
    for (const Levels::Level& level : Levels::All) {
        wanted.insert(level.logo);
        QVERIFY(!HighscoreServer::LogoPng(level.number).isEmpty());
    }
    QCOMPARE(listed, wanted);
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
