// What the makers who run the list need, as plain functions: the folding that
// blocked words are matched after, the periods of a meeting's calendar, the
// list as JSON and the metrics page.

#include "server/BlockedWords.h"
#include "server/ListJson.h"
#include "server/Metrics.h"
#include "server/Periods.h"
#include "server/Texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace HighscoreServer;

namespace {
// The text carries no offset, so it is parsed as local time. setTimeZone keeps the clock reading
// and only relabels it, so 16:00 means 16:00 UTC in whatever zone the machine runs.
QDateTime Utc(const char* iso) {
    QDateTime at = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    at.setTimeZone(QTimeZone::utc());
    return at;
}

// The score doubles as the id, so entries with different scores have different ids. The
// submission's first field is 1 for every entry, while jsonFields expects level 3, so that figure
// has to come from ListJson's argument.
Entry MakeEntry(const QString& name, const QString& community, int score, const char* at) {
    Entry entry;
    entry.id = score;
    entry.submission = {1, name, community, score};
    entry.submittedAt = Utc(at);
    return entry;
}
} // namespace

// QtTest runs these slots in the order declared and calls each one once per row of the slot with
// the same name plus "_data". The class has no fields, so no test depends on another having run.
class TestServerOperators : public QObject {
    Q_OBJECT
private slots:
    void folding_data();
    void folding();
    void blockedWords_data();
    void blockedWords();
    void blockedWordsFile();
    void periodStart_data();
    void periodStart();
    void periodOfZeit();
    void jsonIsDataNeverMarkup();
    void jsonFields();
    void metricsPage();
    // Which language a request's Accept-Language asks for: English only when
    // it ranks English above German.
    void acceptLanguage_data();
    void acceptLanguage();
};

void TestServerOperators::folding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("case") << QStringLiteral("ArScH") << QStringLiteral("arsch");
    QTest::newRow("umlauts") << QStringLiteral("Ärger Öl Über")
                             << QStringLiteral("aerger oel ueber");
    QTest::newRow("sharp s, small and capital")
        << QStringLiteral("Straße STRAẞE") << QStringLiteral("strasse strasse");
    // 1 becomes i, 3 becomes e, 0 becomes o and 4 becomes a. The next row holds the digits that
    // must stay as they are.
    QTest::newRow("digits for letters")
        << QStringLiteral("H1tl3r 0 4") << QStringLiteral("hitler o a");
    QTest::newRow("other digits stay")
        << QStringLiteral("2 5 6 7 8 9") << QStringLiteral("2 5 6 7 8 9");
    // u followed by U+0308 looks like ü but is two code points. It must end as "ue" like the
    // single character, or a name typed this way would slip past the list.
    QTest::newRow("combining diaeresis") << QStringLiteral("Mu\u0308ll") << QStringLiteral("muell");
    QTest::newRow("written out already") << QStringLiteral("Muell") << QStringLiteral("muell");
    QTest::newRow("empty") << QString() << QString();
}

void TestServerOperators::folding() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(FoldForMatching(text), folded);
}

// The match column holds the word as the list spells it, not its folded form: "Müll" is expected
// back although "muell" is what was compared. An empty match means nothing is blocked.
void TestServerOperators::blockedWords_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("community");
    QTest::addColumn<QString>("match");
    // A word is found inside a longer one too, here "doof" in "doofkopf" after folding.
    QTest::newRow("plain") << QStringLiteral("Doofkopf") << QStringLiteral("Nord")
                           << QStringLiteral("doof");
    QTest::newRow("in the community")
        << QStringLiteral("Anna") << QStringLiteral("Mistgemeinde") << QStringLiteral("Mist");
    QTest::newRow("digits and case")
        << QStringLiteral("D00F") << QStringLiteral("") << QStringLiteral("doof");
    // Both sides are folded before they are compared: "Müll" becomes "muell", which "muellmann"
    // contains. The next row is the same case the other way round.
    QTest::newRow("umlaut written out in the name")
        << QStringLiteral("Muellmann") << QStringLiteral("") << QStringLiteral("Müll");
    QTest::newRow("umlaut in the name, written out in the list")
        << QStringLiteral("Schäfchen") << QStringLiteral("") << QStringLiteral("schaef");
    QTest::newRow("sharp s") << QStringLiteral("Scheisse") << QStringLiteral("")
                             << QStringLiteral("Scheiße");
    QTest::newRow("nothing") << QStringLiteral("Anna") << QStringLiteral("Nord") << QString();
    // Folding keeps the blank, so "do of" does not contain "doof".
    QTest::newRow("split by a blank is not the word")
        << QStringLiteral("do of") << QStringLiteral("") << QString();
}

void TestServerOperators::blockedWords() {
    QFETCH(QString, name);
    QFETCH(QString, community);
    QFETCH(QString, match);
    // Six words go in and five count, because the one of blanks alone is dropped. Kept as an empty
    // word, it would be contained in every name.
    const BlockedWords words({QStringLiteral("doof"), QStringLiteral("  "), QStringLiteral("Mist"),
                              QStringLiteral("Müll"), QStringLiteral("schaef"),
                              QStringLiteral("Scheiße")});
    QCOMPARE(words.Size(), 5);
    QCOMPARE(words.Match(name, community), match);
    // A list without words blocks nothing, whatever the row's name.
    QCOMPARE(BlockedWords().Match(name, community), QString());
}

void TestServerOperators::blockedWordsFile() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("words.txt"));
    {
        // The block closes the file before Load reads it, so that everything written is on disk by
        // then.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Of the five lines two are words: the comment, the empty line and "#mist" do not count.
        // The carriage return after "doof" and the blanks around "Müll" must go as well, and the
        // match below returns "Müll" without them.
        file.write("# Liste der Jugendleitung\n\ndoof\r\n  Müll  \n#mist\n");
    }
    const auto loaded = BlockedWords::Load(path);
    QVERIFY(std::holds_alternative<BlockedWords>(loaded));
    const BlockedWords& words = std::get<BlockedWords>(loaded);
    QCOMPARE(words.Size(), 2);
    QCOMPARE(words.Match(QStringLiteral("Muell"), QString()), QStringLiteral("Müll"));
    QCOMPARE(words.Match(QStringLiteral("Mist"), QString()), QString());
    // A file that cannot be read gives the other alternative, a message with the file's name in
    // it, and not an empty list that would silently block nothing.
    const auto missing = BlockedWords::Load(folder.filePath(QStringLiteral("none.txt")));
    QVERIFY(std::holds_alternative<QString>(missing));
    QVERIFY(std::get<QString>(missing).contains(QLatin1String("none.txt")));
}

// Both times of a row are in UTC, so the zone's offset shows in the expected start: midnight in
// Berlin is 23:00 the day before in winter and 22:00 in summer.
void TestServerOperators::periodStart_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("period");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("start");
    const QString berlin = QString::fromLatin1(DefaultTimeZone);
    const auto row = [](const char* name, const QString& zone, Period period, const char* now,
                        const char* start) {
        QTest::newRow(name) << zone << static_cast<int>(period) << Utc(now) << Utc(start);
    };
    // Winter: Berlin is UTC+1.
    row("day, winter", berlin, Period::Day, "2026-12-21T16:00:00", "2026-12-20T23:00:00");
    // 22:59:59 UTC is 23:59:59 in Berlin, still 21 December. One second later, in the next row,
    // the new day has begun, and its start is that very instant.
    row("day, a second before midnight", berlin, Period::Day, "2026-12-21T22:59:59",
        "2026-12-20T23:00:00");
    row("day, at midnight", berlin, Period::Day, "2026-12-21T23:00:00", "2026-12-21T23:00:00");
    // 23:30 UTC on the 21st is 00:30 on the 22nd in Berlin. The zone's date decides, not UTC's.
    row("day, before UTC's midnight", berlin, Period::Day, "2026-12-21T23:30:00",
        "2026-12-21T23:00:00");
    // Summer: UTC+2.
    row("day, summer", berlin, Period::Day, "2026-07-01T12:00:00", "2026-06-30T22:00:00");
    // The day the clocks go forward begins at the old offset.
    row("day, clocks forward", berlin, Period::Day, "2026-03-29T12:00:00", "2026-03-28T23:00:00");
    // Weeks begin on Monday at the zone's midnight. 21 December 2026 is a Monday, so its week
    // starts at 23:00 UTC on the 20th and lasts through Sunday the 27th.
    row("week, on a Monday", berlin, Period::Week, "2026-12-21T08:00:00", "2026-12-20T23:00:00");
    row("week, on a Sunday night", berlin, Period::Week, "2026-12-27T22:59:59",
        "2026-12-20T23:00:00");
    row("week, Monday midnight", berlin, Period::Week, "2026-12-27T23:00:00",
        "2026-12-27T23:00:00");
    // 2 July 2026 is a Thursday. Its Monday is 29 June, whose midnight at UTC+2 is 22:00 UTC on
    // the 28th.
    row("week over a month's end", berlin, Period::Week, "2026-07-02T10:00:00",
        "2026-06-28T22:00:00");
    row("week over a year's end", berlin, Period::Week, "2027-01-01T10:00:00",
        "2026-12-27T23:00:00");
    row("month", berlin, Period::Month, "2026-12-21T16:00:00", "2026-11-30T23:00:00");
    row("month, its first minute", berlin, Period::Month, "2026-11-30T23:00:00",
        "2026-11-30T23:00:00");
    // In Berlin it is 30 November, 23:59:59, so the month is still November, which began at 23:00
    // UTC on 31 October.
    row("month, its last second", berlin, Period::Month, "2026-11-30T22:59:59",
        "2026-10-31T23:00:00");
    row("month after the clocks went back", berlin, Period::Month, "2026-11-02T10:00:00",
        "2026-10-31T23:00:00");
    // All time starts at the epoch in UTC and is not shifted by the zone.
    row("all time", berlin, Period::All, "2026-12-21T16:00:00", "1970-01-01T00:00:00");
    // 03:00 UTC is still 22:00 on 20 December in New York, and that day began at 05:00 UTC. In UTC
    // itself, the row below, the same instant belongs to the 21st.
    row("another zone", QStringLiteral("America/New_York"), Period::Day, "2026-12-21T03:00:00",
        "2026-12-20T05:00:00");
    row("UTC", QStringLiteral("UTC"), Period::Day, "2026-12-21T03:00:00", "2026-12-21T00:00:00");
    // São Paulo skipped its midnight when its summer time began in 2018: the
    // day began at 01:00.
    row("a midnight the zone skips", QStringLiteral("America/Sao_Paulo"), Period::Day,
        "2018-11-04T12:00:00", "2018-11-04T03:00:00");
}

void TestServerOperators::periodStart() {
    QFETCH(QString, zone);
    QFETCH(int, period);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, start);
    // The zone's rules have to be known on the machine. A missing zone fails here by itself and
    // not as a wrong start.
    const QTimeZone timeZone(zone.toLatin1());
    QVERIFY(timeZone.isValid());
    const QDateTime found = PeriodStart(static_cast<Period>(period), now, timeZone);
    QVERIFY(found.isValid());
    // Instants are compared, so it does not matter in which zone PeriodStart expresses its result.
    QCOMPARE(found.toSecsSinceEpoch(), start.toSecsSinceEpoch());
}

void TestServerOperators::periodOfZeit() {
    QCOMPARE(PeriodOf(QStringLiteral("tag")), Period::Day);
    QCOMPARE(PeriodOf(QStringLiteral("woche")), Period::Week);
    QCOMPARE(PeriodOf(QStringLiteral("monat")), Period::Month);
    // The match is exact: case and a trailing blank count, and whatever is not one of the three
    // words, the empty text included, means all time.
    for (const QString& other :
         {QString(), QStringLiteral("Tag"), QStringLiteral("jahr"), QStringLiteral("tag ")})
        QCOMPARE(PeriodOf(other), Period::All);
    // The parameter written for a period must be read back as that same period, or a link made
    // from it would lead to another list.
    for (const Period period : Periods)
        QCOMPARE(PeriodOf(PeriodParameter(period)), period);
    QCOMPARE(PeriodName(Period::Day), QStringLiteral("Heute"));
    QCOMPARE(PeriodName(Period::Week), QStringLiteral("Diese Woche"));
    QCOMPARE(PeriodName(Period::Month), QStringLiteral("Dieser Monat"));
    QCOMPARE(PeriodName(Period::All), QStringLiteral("Alle Zeiten"));
    QCOMPARE(PeriodName(Period::Day, Language::English), QStringLiteral("Today"));
    QCOMPARE(PeriodName(Period::All, Language::English), QStringLiteral("All time"));
}

// Whatever a player sent comes back as the same text, and nothing in the
// bytes could end a <script> or a string in a page that embeds them.
void TestServerOperators::jsonIsDataNeverMarkup() {
    // Each text goes for another weak spot: markup, a quote that would end the string, backslash
    // and comment, the two Unicode line separators, control characters, and plain non-ASCII text
    // that must survive.
    const QStringList hostile{
        QStringLiteral("</script><script>alert(1)</script>"),
        QStringLiteral("\"},{\"name\":\"fake"),
        QStringLiteral("back\\slash & <!-- -->"),
        QStringLiteral("line\u2028para\u2029"),
        QStringLiteral("tab\tbell\x07"),
        QStringLiteral("Ümlaut €"),
    };
    QList<Entry> entries;
    int score = 100;
    for (const QString& text : hostile)
        entries.append(MakeEntry(text, text, score--, "2026-12-21T16:00:00"));
    const QByteArray json =
        ListJson(2, Period::Week, entries, QTimeZone(QByteArray(DefaultTimeZone)));
    for (const char forbidden : {'<', '>', '&'})
        QVERIFY2(!json.contains(forbidden), json.constData());
    // The UTF-8 bytes of U+2028 and U+2029. JSON allows them raw in a string, but older JavaScript
    // takes them for line ends.
    QVERIFY(!json.contains("\xE2\x80\xA8"));
    QVERIFY(!json.contains("\xE2\x80\xA9"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray listed = document.object().value(QLatin1String("entries")).toArray();
    QCOMPARE(listed.size(), hostile.size());
    for (qsizetype i = 0; i < hostile.size(); ++i) {
        // Parsing must give back exactly what was sent, in the order the entries were passed, so
        // nothing may be dropped or replaced to meet the checks above.
        QCOMPARE(listed[i][QLatin1String("name")].toString(), hostile[i]);
        QCOMPARE(listed[i][QLatin1String("community")].toString(), hostile[i]);
    }
}

void TestServerOperators::jsonFields() {
    const QList<Entry> entries{
        MakeEntry(QStringLiteral("Anna"), QStringLiteral("Nord"), 4711, "2026-12-21T16:05:09"),
        MakeEntry(QStringLiteral("Ben"), QStringLiteral("Süd"), 12, "2026-07-01T12:00:00"),
    };
    const QByteArray json =
        ListJson(3, Period::All, entries, QTimeZone(QByteArray(DefaultTimeZone)));
    const QJsonObject list = QJsonDocument::fromJson(json).object();
    // keys() is sorted, so this compares the complete set of fields: one added or removed fails
    // here. The same holds for the entry's fields below.
    QCOMPARE(list.keys(), (QStringList{QStringLiteral("entries"), QStringLiteral("level"),
                                       QStringLiteral("period")}));
    QCOMPARE(list.value(QLatin1String("level")).toInt(), 3);
    QCOMPARE(list.value(QLatin1String("period")).toString(), QStringLiteral("all"));
    const QJsonArray listed = list.value(QLatin1String("entries")).toArray();
    QCOMPARE(listed.size(), 2);
    const QJsonObject first = listed[0].toObject();
    QCOMPARE(first.keys(), (QStringList{QStringLiteral("community"), QStringLiteral("name"),
                                        QStringLiteral("rank"), QStringLiteral("score"),
                                        QStringLiteral("submitted"), QStringLiteral("verified")}));
    // The rank comes from the position in the list, counted from 1.
    QCOMPARE(first.value(QLatin1String("rank")).toInt(), 1);
    QCOMPARE(first.value(QLatin1String("score")).toInt(), 4711);
    // The time is given in the zone passed in, with its offset on that date: 16:05:09 UTC becomes
    // 17:05:09+01:00 in December, and 12:00 becomes 14:00+02:00 in July.
    QCOMPARE(first.value(QLatin1String("submitted")).toString(),
             QStringLiteral("2026-12-21T17:05:09+01:00"));
    // The default is true, so a missing field or one that is no boolean fails too.
    QCOMPARE(first.value(QLatin1String("verified")).toBool(true), false);
    QCOMPARE(listed[1][QLatin1String("rank")].toInt(), 2);
    QCOMPARE(listed[1][QLatin1String("submitted")].toString(),
             QStringLiteral("2026-07-01T14:00:00+02:00"));
    // Compared byte for byte: an empty list is still an array, and the output is compact without a
    // newline at its end.
    QCOMPARE(ListJson(1, Period::Day, {}, QTimeZone::utc()),
             QByteArray("{\"entries\":[],\"level\":1,\"period\":\"day\"}"));
}

void TestServerOperators::metricsPage() {
    Metrics metrics;
    const QByteArray submit =
        Metrics::RouteOf(QStringLiteral("POST"), QStringLiteral("/highscore/add_score.php"));
    QCOMPARE(submit, QByteArray("submit"));
    QCOMPARE(Metrics::RouteOf(QStringLiteral("GET"), QStringLiteral("/html/logo_3.png")),
             QByteArray("logo"));
    QCOMPARE(Metrics::RouteOf(QStringLiteral("GET"), QStringLiteral("/html/highscore.php")),
             QByteArray("list"));
    // The path never becomes a label itself. This one, with its quote, brace and newline, would
    // break the page's format, and arbitrary paths would add series without end.
    QCOMPARE(Metrics::RouteOf(QStringLiteral("GET"), QStringLiteral("/\"}\n{x")),
             QByteArray("other"));
    // The method counts as well as the path.
    QCOMPARE(Metrics::RouteOf(QStringLiteral("POST"), QStringLiteral("/metrics")),
             QByteArray("other"));
    metrics.CountRequest(submit, 200);
    metrics.CountRequest(submit, 200);
    metrics.CountRequest(submit, 429);
    // The argument says whether the entry is hidden. A hidden one counts as stored too, hence 2
    // stored and 1 hidden below.
    metrics.CountStored(false);
    metrics.CountStored(true);
    metrics.CountRefused("rate_limited");
    // Buckets are cumulative: 0.3 ms falls in le="0.0005", 30 ms is added from le="0.05" on, and 9
    // s lies above le="5" and shows only in +Inf. The sum is 0.0003 + 0.03 + 9 = 9.0303.
    metrics.ObserveStore(std::chrono::microseconds(300));
    metrics.ObserveStore(std::chrono::milliseconds(30));
    metrics.ObserveStore(std::chrono::seconds(9));
    // Levels are not counted up in Metrics but handed over at rendering, and appear as gauges.
    MetricLevels levels;
    levels.connectionsOpen = 3;
    levels.rateLimitClients = 7;
    const QByteArray page = metrics.Render(levels);
    // Whole lines are compared, so a value of 20 would not pass for 2.
    const QList<QByteArray> lines = page.split('\n');
    for (const QByteArray& expected : QList<QByteArray>{
             "morvani_requests_total{route=\"submit\",status=\"200\"} 2",
             "morvani_requests_total{route=\"submit\",status=\"429\"} 1",
             "morvani_submissions_stored_total 2",
             "morvani_submissions_hidden_total 1",
             "morvani_submissions_refused_total{reason=\"rate_limited\"} 1",
             "morvani_store_seconds_bucket{le=\"0.0005\"} 1",
             "morvani_store_seconds_bucket{le=\"0.025\"} 1",
             "morvani_store_seconds_bucket{le=\"0.05\"} 2",
             "morvani_store_seconds_bucket{le=\"5\"} 2",
             "morvani_store_seconds_bucket{le=\"+Inf\"} 3",
             "morvani_store_seconds_count 3",
             "morvani_store_seconds_sum 9.0303",
             "morvani_list_page_seconds_count 0",
             "morvani_list_reads_total 0",
             "morvani_connections_open 3",
             "morvani_rate_limit_clients 7",
             "# TYPE morvani_store_seconds histogram",
             "# TYPE morvani_requests_total counter",
             "# TYPE morvani_connections_open gauge",
         })
        QVERIFY2(lines.contains(expected), expected.constData());
    // The newline at the end leaves an empty last piece after the split, which is why the loop
    // below lets empty lines pass.
    QVERIFY(page.endsWith('\n'));
    // Every line a comment or "name{labels} value".
    for (const QByteArray& line : lines)
        QVERIFY2(line.isEmpty() || line.startsWith("# ") ||
                     QRegularExpression(
                         QStringLiteral(
                             "^morvani_[a-z_]+(\\{[a-z]+=\"[^\"]*\"(,[a-z]+=\"[^\"]*\")*\\})? "
                             "[0-9.e+-]+$"))
                         .match(QString::fromLatin1(line))
                         .hasMatch(),
                 line.constData());
}

void TestServerOperators::acceptLanguage_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("english");
    const auto row = [](const char* name, const char* header, bool english) {
        QTest::newRow(name) << QByteArray(header) << english;
    };
    row("missing", "", false);
    row("English", "en", true);
    row("British English, upper case", "EN-GB", true);
    row("German", "de", false);
    row("a browser in the US", "en-US,en;q=0.9", true);
    row("a browser in Germany with English second", "de-DE,de;q=0.9,en-US;q=0.8,en;q=0.7", false);
    row("English ranked above German", "de;q=0.5, en;q=0.6", true);
    row("German ranked above English", "en;q=0.5 , de;q=0.6", false);
    // A tie goes to German, whichever comes first in the header.
    row("as good as each other", "en, de", false);
    // English counts with its best entry, 0.9 from en-GB, and not with the 0.2 of plain "en".
    row("the highest q of a language counts", "en;q=0.2, de;q=0.3, en-GB;q=0.9", true);
    row("French only", "fr-FR,fr;q=0.9", false);
    row("French, then English", "fr, en;q=0.5", true);
    row("English refused", "en;q=0", false);
    // The wildcard ranks both languages alike, so this is a tie and stays German.
    row("anything", "*", false);
    // A language's own entry goes before the wildcard: English has 0.4, while German gets the
    // wildcard's 0.5.
    row("anything, English below it", "*;q=0.5, en;q=0.4", false);
    // German is refused with 0, and English gets 1 from the wildcard.
    row("anything but German", "de;q=0, *", true);
    row("Q in upper case", "de;Q=0.1, en", true);
    // The whole entry is dropped. Were the q taken as 1 instead, English would win over German's
    // 0.1. The next row guards the same for a q out of range.
    row("unreadable q left out", "en;q=high, de;q=0.1", false);
    row("q above 1 left out", "en;q=1.5, de;q=0.1", false);
    // A q has at most three decimals. With its only entry dropped the header asks for nothing,
    // which means German.
    row("q of four decimals left out", "en;q=0.1234", false);
    row("a name that only begins like it", "english, deutsch", false);
    row("garbage", "\x01\x02;;,,=q", false);
}

void TestServerOperators::acceptLanguage() {
    QFETCH(QByteArray, header);
    QFETCH(bool, english);
    QCOMPARE(LanguageOf(header), english ? Language::English : Language::German);
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestServerOperators)
#include "test_server_operators.moc"
