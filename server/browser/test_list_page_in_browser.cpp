// The list page as a player's browser shows it: names and communities that
// try to be markup, sent through the game's own submission code to the real
// server, come out of Debian's chromium as text and never as elements or
// scripts. On a phone and on a wide screen the longest names fit without
// sideways scrolling, points and dates whole. A hidden entry is on neither
// the page nor its JSON, which another page can read; the board of a day
// begins at midnight in the zone the server is told. And screenshots, for the
// README.

#include "ServerTestSupport.h"

#include "net/THighscoreHttp.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrl>
#include <cmath>
#include <unistd.h>

namespace {
// Chromium starting cold on a busy machine, and the page with it. A page
// that opens a dialog (a script from a name that ran) never finishes.
constexpr int BrowserMilliseconds = 60000;

// Texts a player could send that mean something in HTML; each fits the 40
// characters the server keeps. A script that ran would change the page's
// title or text, so the check sees it even where no element is left behind.
struct Hostile {
    const char* name;
    const char* community;
};
constexpr Hostile HostileEntries[] = {
    {"<script>alert(1)</script>", "<script>document.title=9</script>"},
    {"\"><img src=x onerror=alert(1)>", "'><img src=x onerror=alert(1)>"},
    {"<img src=x onerror=document.title=1>", "<svg onload=document.title=2>"},
    {"</td></tr></table><h1>Weg</h1>", "<b onmouseover=alert(1)>Nord</b>"},
    {"<!-- ab hier alles weg", "<style>*{display:none}</style>"},
    {"&lt;b&gt; &amp; &#60;i&#62;", "<a href=javascript:alert(1)>Link"},
    {"<iframe src=/healthz></iframe>", "<textarea><plaintext>"},
};
constexpr int HostileLevel = 3;
// As many entries with plain names: the page every hostile one must equal.
constexpr int PlainLevel = 4;
// The longest names and communities the server keeps, with and without
// blanks, and the highest score.
constexpr int LongLevel = 2;
struct Long {
    const char* name;
    const char* community;
    int score;
};
constexpr Long LongEntries[] = {
    {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "Gemeinde-Sankt-Johannes-der-Täufer-Nordos",
     2147483647},
    {"Maximilian Alexander von Hohenzollern-Wü", "Evangelische Kirchengemeinde Großröhrsdo",
     1234567},
    {"ÄÖÜßÄÖÜßÄÖÜßÄÖÜßÄÖÜßÄÖÜßÄÖÜßÄÖÜßÄÖÜßÄÖÜß", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 99999},
    {"Anna", "Nord", 5},
};

// Measures the list page in a frame of the given width, from a page of the
// test's own that fetches it (the browser runs without its same-origin
// rule for this): whether anything sticks out sideways, and for every
// entry whether it lies inside the frame and the text of its points and of
// its date stands on one line.
constexpr char Measuring[] = R"(<!DOCTYPE html>
<html><body style="margin:0">
<iframe id="frame" style="border:0;width:WIDTHpx;height:900px"></iframe>
<script>
fetch("PAGE").then(answer => answer.text()).then(html => {
  frame.onload = () => {
    const page = frame.contentDocument;
    const oneLine = element => {
      const range = page.createRange();
      range.selectNodeContents(element.firstChild);
      return new Set([...range.getClientRects()].map(r => Math.round(r.top))).size === 1;
    };
    const body = page.body.getBoundingClientRect();
    const rows = [...page.querySelectorAll("tbody tr")].map(row => {
      const cells = [...row.cells];
      return {
        inside: cells.every(cell => cell.getBoundingClientRect().right <= WIDTH),
        points: oneLine(cells[3]),
        date: oneLine(cells[4]),
      };
    });
    document.body.setAttribute("data-measured", JSON.stringify({
      scrollWidth: page.documentElement.scrollWidth,
      left: body.left, right: WIDTH - body.right, width: body.width,
      rows: rows,
      marked: page.querySelectorAll(".neu").length,
    }));
  };
  frame.srcdoc = html;
});
</script></body></html>
)";

// How the browser writes a text node back out: only these are escaped.
QString AsSerializedText(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    escaped.replace(QChar(0xA0), QLatin1String("&nbsp;"));
    return escaped;
}

// Every element of a serialized DOM as its tag and sorted attribute names,
// plus its comments. The browser escapes "<" in text and in attribute values,
// so every "<" left in its output opens a node.
QStringList Nodes(const QString& dom) {
    static const QRegularExpression tag(QStringLiteral("<([A-Za-z][A-Za-z0-9-]*)([^>]*)>"));
    static const QRegularExpression attribute(QStringLiteral("\\s([^\\s=/>]+)(=\"[^\"]*\")?"));
    QStringList nodes;
    for (const QRegularExpressionMatch& element : tag.globalMatch(dom)) {
        QStringList names;
        for (const QRegularExpressionMatch& a : attribute.globalMatch(element.captured(2)))
            names << a.captured(1).toLower();
        names.sort();
        nodes << element.captured(1).toLower() + QLatin1Char(' ') + names.join(QLatin1Char(' '));
    }
    for (qsizetype at = dom.indexOf(QLatin1String("<!--")); at >= 0;
         at = dom.indexOf(QLatin1String("<!--"), at + 1))
        nodes << QStringLiteral("comment");
    nodes.sort();
    return nodes;
}

// A page of another site (here a file) that reads the list's JSON, as a
// meeting's page would, and writes the names it got into an attribute.
constexpr char Reading[] = R"(<!DOCTYPE html>
<html><body><script>
fetch("ADDRESS").then(answer => answer.json()).then(list => {
  document.body.setAttribute("data-names",
    JSON.stringify(list.entries.map(entry => entry.name)));
}).catch(error => document.body.setAttribute("data-names", "failed: " + error));
</script></body></html>
)";

// A zone whose midnight is not near now, so that the day does not move on
// during the test.
QTimeZone ZoneAwayFromMidnight() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const char* name : {"Europe/Berlin", "Asia/Tokyo", "America/New_York"}) {
        const QTimeZone zone{QByteArray(name)};
        const int minute = now.toTimeZone(zone).time().msecsSinceStartOfDay() / 60000;
        if (minute > 10 && minute < 24 * 60 - 10)
            return zone;
    }
    return QTimeZone::utc();
}

QString Title(const QString& dom) {
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
    return title.match(dom).captured(1);
}
} // namespace

class TestListPageInBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostileTextShowsAsText_data();
    void hostileTextShowsAsText();
    void hostileTextMakesNoElement();
    // A browser set to English gets the page in English.
    void englishBrowser();
    void screenshotOfUmlautList();
    void longestNamesFit_data();
    void longestNamesFit();
    void hiddenEntryAndMidnight_data();
    void hiddenEntryAndMidnight();

private:
    // Chromium headless with a fresh profile; its standard output.
    // As a browser set to German asks, unless told another Accept-Language.
    QByteArray Chromium(const QStringList& arguments,
                        const QString& languages = QStringLiteral("de-DE,de"));
    void Submit(int level, const QString& name, const QString& community, int score);
    QString ListPage(int level) const {
        return base_ + QStringLiteral("/html/highscore.php?s=") + QString::number(level);
    }

    QTemporaryDir work_;
    HighscoreServerProcess server_;
    QString base_;
    QString chromium_;
    QString hostileDom_;
    QString plainDom_;
};

void TestListPageInBrowser::initTestCase() {
    QVERIFY(work_.isValid());
    chromium_ = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QVERIFY2(!chromium_.isEmpty(),
             "chromium is missing (Debian package chromium; make test installs it)");
    QVERIFY2(server_.Start(
                 {QStringLiteral("--database"),
                  QStringLiteral("sqlite:") + work_.filePath(QStringLiteral("highscore.sqlite")),
                  QStringLiteral("--rate-limit"), QStringLiteral("0")}),
             server_.Log().constData());
    base_ = server_.BaseUrl();

    for (const Long& entry : LongEntries)
        Submit(LongLevel, QString::fromUtf8(entry.name), QString::fromUtf8(entry.community),
               entry.score);
    int score = 1000;
    for (const Hostile& entry : HostileEntries) {
        Submit(HostileLevel, QString::fromUtf8(entry.name), QString::fromUtf8(entry.community),
               score);
        Submit(PlainLevel, QStringLiteral("Spieler %1").arg(score),
               QStringLiteral("Gemeinde %1").arg(score), score);
        --score;
    }
    hostileDom_ =
        QString::fromUtf8(Chromium({QStringLiteral("--dump-dom"), ListPage(HostileLevel)}));
    plainDom_ = QString::fromUtf8(Chromium({QStringLiteral("--dump-dom"), ListPage(PlainLevel)}));
    QVERIFY2(!hostileDom_.isEmpty(),
             "chromium did not finish the page with hostile names: did a script from a name "
             "open a dialog?");
    QVERIFY2(plainDom_.contains(QLatin1String("Spieler 1000")), qPrintable(plainDom_));
}

void TestListPageInBrowser::cleanupTestCase() {
    QCOMPARE(server_.Stop(), 0);
}

void TestListPageInBrowser::Submit(int level, const QString& name, const QString& community,
                                   int score) {
    THighscoreHttp game(nullptr, base_);
    QVERIFY2(game.Post(level, name, community, score), server_.Log().constData());
}

QByteArray TestListPageInBrowser::Chromium(const QStringList& arguments, const QString& languages) {
    QTemporaryDir profile;
    QStringList all{QStringLiteral("--headless"),
                    QStringLiteral("--accept-lang=") + languages,
                    QStringLiteral("--disable-gpu"),
                    QStringLiteral("--disable-quic"),
                    QStringLiteral("--no-first-run"),
                    QStringLiteral("--disable-background-networking"),
                    QStringLiteral("--disable-component-update"),
                    QStringLiteral("--disable-sync"),
                    QStringLiteral("--user-data-dir=") + profile.path()};
    // Chromium's sandbox refuses to run as root; as anyone else it stays on.
    if (geteuid() == 0)
        all << QStringLiteral("--no-sandbox");
    QProcess browser;
    browser.setProcessChannelMode(QProcess::SeparateChannels);
    browser.start(chromium_, all + arguments);
    const bool done = browser.waitForFinished(BrowserMilliseconds);
    const QByteArray out = browser.readAllStandardOutput();
    if (!done || browser.exitCode() != 0) {
        browser.kill();
        browser.waitForFinished();
        qWarning("chromium failed: %s", browser.readAllStandardError().constData());
        return QByteArray();
    }
    return out;
}

void TestListPageInBrowser::hostileTextShowsAsText_data() {
    QTest::addColumn<QString>("text");
    for (const Hostile& entry : HostileEntries) {
        QTest::newRow(entry.name) << QString::fromUtf8(entry.name);
        QTest::newRow(entry.community) << QString::fromUtf8(entry.community);
    }
}

// What the player typed is on the page, character for character, as text.
void TestListPageInBrowser::hostileTextShowsAsText() {
    QFETCH(QString, text);
    QVERIFY2(hostileDom_.contains(AsSerializedText(text)), qPrintable(hostileDom_));
}

// The page with hostile names has exactly the elements of the page with plain
// ones, and no script ran: the title is the page's own.
void TestListPageInBrowser::hostileTextMakesNoElement() {
    QCOMPARE(Nodes(hostileDom_), Nodes(plainDom_));
    QCOMPARE(Title(hostileDom_), QStringLiteral("Morvanispiel-Highscore für alte Hasen"));
    QVERIFY(!hostileDom_.contains(QLatin1String("<script")));
}

void TestListPageInBrowser::englishBrowser() {
    const QString dom = QString::fromUtf8(
        Chromium({QStringLiteral("--dump-dom"), ListPage(PlainLevel)}, QStringLiteral("en-US,en")));
    QCOMPARE(Title(dom), QStringLiteral("Morvanispiel highscores for the totally crazy"));
    QVERIFY2(dom.contains(QLatin1String("<html lang=\"en\">")), qPrintable(dom));
    QCOMPARE(Nodes(dom), Nodes(plainDom_));
}

// A list as players fill it; the picture goes to the build folder, and from
// there to docs/highscore.png when the page's look has changed.
void TestListPageInBrowser::screenshotOfUmlautList() {
    struct Player {
        const char* name;
        const char* community;
        int score;
    };
    constexpr Player players[] = {
        {"Die Zwölf", "Nord & Süd", 18650},    {"Jürgen Groß", "Köln-Mülheim", 15210},
        {"Bärbel Öztürk", "Straßburg", 12475}, {"Änne", "Überlingen am See", 9980},
        {"Müller’s Söhne", "Görlitz", 7315},   {"Zoë", "Saint-Étienne", 5120},
        {"René", "Fürth – Süd", 3305},         {"Ömer", "Bad Dürkheim", 1240},
    };
    for (const Player& player : players)
        Submit(1, QString::fromUtf8(player.name), QString::fromUtf8(player.community),
               player.score);
    const QString picture =
        QDir(QStringLiteral(MORVANI_SCREENSHOT_FOLDER)).filePath(QStringLiteral("highscore.png"));
    QFile::remove(picture);
    Chromium({QStringLiteral("--hide-scrollbars"), QStringLiteral("--window-size=900,440"),
              QStringLiteral("--screenshot=") + picture, ListPage(1)});
    const QImage shot(picture);
    QCOMPARE(shot.size(), QSize(900, 440));
    const QString dom = QString::fromUtf8(Chromium({QStringLiteral("--dump-dom"), ListPage(1)}));
    for (const Player& player : players)
        QVERIFY2(dom.contains(AsSerializedText(QString::fromUtf8(player.name))), player.name);
}

void TestListPageInBrowser::longestNamesFit_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("phone, 390 px") << 390;
    QTest::newRow("wide screen, 1280 px") << 1280;
}

// Nothing scrolls sideways, every entry lies inside the screen with its
// points and its date whole; on a wide screen the list stands in the middle
// at a width still easy to read. Each screenshot goes to the build folder.
void TestListPageInBrowser::longestNamesFit() {
    QFETCH(int, width);
    const QString measuring = work_.filePath(QStringLiteral("measuring-%1.html").arg(width));
    {
        QFile file(measuring);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString::fromLatin1(Measuring)
                       .replace(QLatin1String("WIDTH"), QString::number(width))
                       .replace(QLatin1String("PAGE"), ListPage(LongLevel))
                       .toUtf8());
    }
    const QString dom = QString::fromUtf8(Chromium(
        {QStringLiteral("--disable-web-security"), QStringLiteral("--virtual-time-budget=10000"),
         QStringLiteral("--dump-dom"), QUrl::fromLocalFile(measuring).toString()}));
    static const QRegularExpression attribute(QStringLiteral("data-measured=\"([^\"]*)\""));
    const QString measured =
        attribute.match(dom).captured(1).replace(QLatin1String("&quot;"), QLatin1String("\""));
    const QJsonObject result = QJsonDocument::fromJson(measured.toUtf8()).object();
    QVERIFY2(!result.isEmpty(), qPrintable(dom));
    QCOMPARE(result.value(QLatin1String("scrollWidth")).toInt(), width);
    const QJsonArray rows = result.value(QLatin1String("rows")).toArray();
    QCOMPARE(rows.size(), static_cast<qsizetype>(std::size(LongEntries)));
    for (const QJsonValue& row : rows) {
        QVERIFY(row[QLatin1String("inside")].toBool());
        QVERIFY(row[QLatin1String("points")].toBool());
        QVERIFY(row[QLatin1String("date")].toBool());
    }
    // All were sent just now.
    QCOMPARE(result.value(QLatin1String("marked")).toInt(), rows.size());
    const double left = result.value(QLatin1String("left")).toDouble();
    const double right = result.value(QLatin1String("right")).toDouble();
    QVERIFY2(std::abs(left - right) <= 1, qPrintable(measured));
    QVERIFY2(result.value(QLatin1String("width")).toDouble() <= 860, qPrintable(measured));

    const QString picture = QDir(QStringLiteral(MORVANI_SCREENSHOT_FOLDER))
                                .filePath(QStringLiteral("highscore-%1.png").arg(width));
    QFile::remove(picture);
    Chromium({QStringLiteral("--hide-scrollbars"),
              QStringLiteral("--window-size=%1,900").arg(width),
              QStringLiteral("--screenshot=") + picture, ListPage(LongLevel)});
    QCOMPARE(QImage(picture).size(), QSize(width, 900));
}

void TestListPageInBrowser::hiddenEntryAndMidnight_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("all time") << QStringLiteral("s=1")
                              << QStringList{QStringLiteral("Mitternacht"),
                                             QStringLiteral("Gestern")};
    QTest::newRow("today") << QStringLiteral("s=1&zeit=tag")
                           << QStringList{QStringLiteral("Mitternacht")};
}

// A server of its own in a zone away from midnight: an entry at the day's
// midnight, one a second before it, and a hidden one submitted just now.
void TestListPageInBrowser::hiddenEntryAndMidnight() {
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    const QString file = work_.filePath(QStringLiteral("midnight.sqlite"));
    const QString database = QStringLiteral("sqlite:") + file;
    const QTimeZone zone = ZoneAwayFromMidnight();
    QFile::remove(file);
    QCOMPARE(RunHighscoreProgram({QStringLiteral("--database"), database, QStringLiteral("--list"),
                                  QStringLiteral("1")})
                 .exitCode,
             0);
    const qint64 midnight =
        QDateTime(QDateTime::currentDateTimeUtc().toTimeZone(zone).date(), QTime(0, 0), zone)
            .toSecsSinceEpoch();
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("own"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO entries (level, name, community, "
                                             "score, submitted_at) VALUES (1, ?, 'G', ?, ?)")));
        for (const auto& [name, score, at] :
             {std::tuple{QStringLiteral("Mitternacht"), 20, midnight},
              std::tuple{QStringLiteral("Gestern"), 10, midnight - 1}}) {
            query.addBindValue(name);
            query.addBindValue(score);
            query.addBindValue(at);
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("own"));
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), database, QStringLiteral("--time-zone"),
                           QString::fromLatin1(zone.id())}),
             server.Log().constData());
    THighscoreHttp game(nullptr, server.BaseUrl());
    QVERIFY(game.Post(1, QStringLiteral("Versteckt"), QStringLiteral("G"), 30));
    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), database, QStringLiteral("--list"), QStringLiteral("1")});
    const QByteArray hidden = list.out.split('\n').value(0).split('\t').value(0);
    QCOMPARE(list.out.split('\n').value(0).split('\t').value(3), QByteArray("Versteckt"));
    QCOMPARE(RunHighscoreProgram({QStringLiteral("--database"), database, QStringLiteral("--hide"),
                                  QString::fromLatin1(hidden), QStringLiteral("--reason"),
                                  QStringLiteral("zur Prüfung")})
                 .exitCode,
             0);

    const QString address = server.BaseUrl() + QStringLiteral("/html/highscore.php?") + query;
    const QString dom = QString::fromUtf8(Chromium({QStringLiteral("--dump-dom"), address}));
    QVERIFY2(dom.contains(QLatin1String("<td>Mitternacht</td>")), qPrintable(dom));
    QCOMPARE(dom.contains(QLatin1String("<td>Gestern</td>")),
             names.contains(QStringLiteral("Gestern")));
    QVERIFY(!dom.contains(QLatin1String("Versteckt")));

    // The JSON, read by a page from elsewhere with the browser's own rules.
    const QString reading = work_.filePath(QStringLiteral("reading.html"));
    {
        QFile page(reading);
        QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        page.write(QString::fromLatin1(Reading)
                       .replace(QLatin1String("ADDRESS"), address + QStringLiteral("&format=json"))
                       .toUtf8());
    }
    const QString read = QString::fromUtf8(
        Chromium({QStringLiteral("--virtual-time-budget=10000"), QStringLiteral("--dump-dom"),
                  QUrl::fromLocalFile(reading).toString()}));
    static const QRegularExpression attribute(QStringLiteral("data-names=\"([^\"]*)\""));
    const QString got =
        attribute.match(read).captured(1).replace(QLatin1String("&quot;"), QLatin1String("\""));
    const QJsonArray listed = QJsonDocument::fromJson(got.toUtf8()).array();
    QStringList seen;
    for (const QJsonValue& name : listed)
        seen << name.toString();
    QVERIFY2(seen == names, qPrintable(got));
    QCOMPARE(server.Stop(), 0);
}

QTEST_MAIN(TestListPageInBrowser)
#include "test_list_page_in_browser.moc"
