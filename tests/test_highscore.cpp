// The online highscore: what reaches the server from the game-over screen, how
// the game copes with whatever the server does, cookies, and the list page.

#include "ScriptedHttpServer.h"
#include "TestSupport.h"

#include "assets/TImage.h"
#include "net/HighscoreRequest.h"
#include "net/HttpAnswerReader.h"
#include "net/THighscoreHttp.h"
#include "windows/UAuswahl.h"
#include "windows/UGamOver.h"
#include "windows/Unit1.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QUrl>
#include <atomic>

using Script = ScriptedHttpServer::Script;
Q_DECLARE_METATYPE(ScriptedHttpServer::Script)

namespace {
// Short enough to keep the slow cases quick, long enough for any honest answer.
constexpr int TestTimeoutMilliseconds = 1500;
// An answer that did not wait for the time-out.
constexpr qint64 PromptMilliseconds = 1000;
// A submission that was cut off by the time-out, and a little slack.
constexpr qint64 CutOffMilliseconds = TestTimeoutMilliseconds + 1000;

const QString NotSent =
    QStringLiteral("Deine Punktzahl konnte nicht an die Highscore-Liste gesendet werden.");

const Script Taken{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};

QUrl ListPage(int level) {
    return QUrl(Highscore::ListPageAddress(QString::fromLatin1(HighscoreBaseUrl), level));
}

// The game-over screen's client, pointed at the test's server.
void UseServer(const QString& baseUrl, int timeoutMilliseconds = TestTimeoutMilliseconds) {
    delete GameOverForm()->IdHTTP1;
    GameOverForm()->IdHTTP1 = new THighscoreHttp(GameOverForm(), baseUrl, timeoutMilliseconds);
}

// The player clicks the retry button of the game-over screen; its result.
// `closed`: whether the click closed the screen.
ModalResult ClickRetry(bool* closed = nullptr) {
    WhenModal([closed](QWidget* modal) {
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"));
        const bool closedByClick = ClosedByThePlayer(modal);
        if (closed)
            *closed = closedByClick;
    });
    return OpenGameOver();
}

QByteArray BodyOf(const QByteArray& request) {
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    return headEnd < 0 ? QByteArray() : request.mid(headEnd + 4);
}

QByteArray HeaderOf(const QByteArray& request, const QByteArray& name) {
    for (const QByteArray& line : request.left(request.indexOf("\r\n\r\n")).split('\n'))
        if (line.startsWith(QByteArray(name + ": ")))
            return line.mid(name.size() + 2).trimmed();
    return QByteArray();
}
} // namespace

class TestHighscore : public QObject {
    Q_OBJECT
private slots:
    void init();
    // The whole request as the server receives it from the retry button, with
    // the busy pointer up while it is on its way and gone afterwards.
    void wholeRequestFromRetryButton();
    // Field values and the score as the server receives them: never less than 1.
    void fieldsFromRetryButton_data();
    void fieldsFromRetryButton();
    // Whatever the server does: the expected outcome, within its time; the
    // retry button still closes the screen at once after it. A score taken
    // opens the list; one that was not says so in one box, and no list opens.
    void serverBehaviours_data();
    void serverBehaviours();
    // Without a time-out of its own, a silent server holds the game no longer
    // than the default bound.
    void defaultTimeoutBoundsASilentServer();
    // A server named by host name is looked up and reached.
    void hostNameIsLookedUp();
    // No connection stays open after its submission.
    void connectionClosedAfterSubmission();
    // Cookies: none at first; those set are sent back only where they match.
    void cookies_data();
    void cookies();
    // Check box cleared: nothing sent, no browser, no box, the screen closes at once.
    void checkBoxCleared();
    // Return on the game-over screen sends and opens the list as the button does.
    void returnKeySendsLikeTheButton();
    // "Highscore" on the level screen opens the level-1 list; the screen stays.
    void highscoreLinkOnLevelScreen();

private:
    BrowserStandIn browser_;
};

void TestHighscore::init() {
    browser_.Opened.clear();
}

void TestHighscore::wholeRequestFromRetryButton() {
    std::atomic<int> pointerWhileSending{-1};
    ScriptedHttpServer server({Taken});
    server.OnRequest([&pointerWhileSending] {
        // The game is blocked in its submission now: its pointer stands still.
        const QCursor* pointer = QGuiApplication::overrideCursor();
        pointerWhileSending = pointer ? pointer->shape() : -1;
    });
    GameFixture game(2);
    UseServer(server.BaseUrl());
    ControlNamed<TEdit>(GameOverForm(), "NameEDIT")->setText(QStringLiteral("Die Zwölf"));
    ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT")->setText(QStringLiteral("Nord & Süd"));
    Probe().SetScore(123);

    QCOMPARE(ClickRetry(), ModalResult::Next);
    const QByteArray body =
        "stufe=highscore_2&name=Die%20Zw%F6lf&gemeinde=Nord%20%26%20S%FCd&score=123";
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(server.Port()) + "\r\n";
    QCOMPARE(server.Request(0), WholeSubmission(host, QByteArray(), body));
    QCOMPARE(server.Connections(), 1);
    QCOMPARE(pointerWhileSending.load(), int(Qt::WaitCursor));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(browser_.Opened, QList<QUrl>{ListPage(2)});
}

void TestHighscore::fieldsFromRetryButton_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("gemeinde");
    QTest::addColumn<int>("score");
    QTest::addColumn<QByteArray>("body");
    // clang-format off
    QTest::newRow("empty name") << 1 << "" << "Brunnfeld" << 40
        << QByteArray("stufe=highscore_1&name=&gemeinde=Brunnfeld&score=40");
    QTest::newRow("name with & and =") << 3 << "Kai&Uwe=2" << "Ost" << 7
        << QByteArray("stufe=highscore_3&name=Kai%26Uwe%3D2&gemeinde=Ost&score=7");
    QTest::newRow("outside Windows-1252") << 4 << "Łukasz" << "Gdańsk" << 9
        << QByteArray("stufe=highscore_4&name=?ukasz&gemeinde=Gda?sk&score=9");
    QTest::newRow("negative score sent as 1") << 2 << "Pech" << "Süd" << -40
        << QByteArray("stufe=highscore_2&name=Pech&gemeinde=S%FCd&score=1");
    QTest::newRow("zero sent as 1") << 1 << "Null" << "Nord" << 0
        << QByteArray("stufe=highscore_1&name=Null&gemeinde=Nord&score=1");
    QTest::newRow("1 stays") << 1 << "Eins" << "Nord" << 1
        << QByteArray("stufe=highscore_1&name=Eins&gemeinde=Nord&score=1");
    // clang-format on
}

void TestHighscore::fieldsFromRetryButton() {
    QFETCH(int, level);
    QFETCH(QString, name);
    QFETCH(QString, gemeinde);
    QFETCH(int, score);
    QFETCH(QByteArray, body);
    ScriptedHttpServer server({Taken});
    GameFixture game(level);
    UseServer(server.BaseUrl());
    ControlNamed<TEdit>(GameOverForm(), "NameEDIT")->setText(name);
    ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT")->setText(gemeinde);
    Probe().SetScore(score);

    QCOMPARE(ClickRetry(), ModalResult::Next);
    const QByteArray request = server.Request(0);
    QCOMPARE(BodyOf(request), body);
    QCOMPARE(HeaderOf(request, "Content-Length"), QByteArray::number(body.size()));
    // The screen showed the game's own score, whatever was sent.
    QCOMPARE(ControlNamed<TLabel>(GameOverForm(), "PunkteLBL")->text(),
             QStringLiteral("Deine Punkttzahl: %1").arg(score));
    QCOMPARE(browser_.Opened, QList<QUrl>{ListPage(level)});
}

void TestHighscore::serverBehaviours_data() {
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("refused"); // nobody listens at all
    QTest::addColumn<bool>("taken");
    QTest::addColumn<qint64>("bound");
    const qint64 prompt = PromptMilliseconds;
    const qint64 cutOff = CutOffMilliseconds;
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const int noDrip = 0;        // the answer all at once
    const bool leftOpen = false; // the server keeps the connection afterwards

    // clang-format off
    QTest::newRow("200 by length, left open")
        << Script{ok + "Content-Length: 5\r\n\r\nHallo", noDrip, 0, leftOpen} << false << true << prompt;
    QTest::newRow("200 chunked, left open")
        << Script{ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nHallo\r\n0\r\n\r\n", noDrip, 0, leftOpen}
        << false << true << prompt;
    QTest::newRow("200 until close") << Script{"HTTP/1.0 200 OK\r\n\r\nHallo"} << false << true << prompt;
    QTest::newRow("200 until close, reset after a few bytes")
        << Script{"HTTP/1.0 200 OK\r\n\r\nHal", noDrip, 0, true, "x", true} << false << false << prompt;
    QTest::newRow("100 then 200")
        << Script{"HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok", noDrip, 0, leftOpen}
        << false << true << prompt;
    QTest::newRow("huge body") << Script{"HTTP/1.0 200 OK\r\n\r\n", noDrip, 16 << 20} << false << true << cutOff;
    QTest::newRow("301 with Location")
        << Script{"HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n"}
        << false << false << prompt;
    QTest::newRow("302 with Location")
        << Script{"HTTP/1.1 302 Found\r\nLocation: /anderswo\r\n\r\n"} << false << false << prompt;
    QTest::newRow("200 with Location")
        << Script{ok + "Location: /anderswo\r\nContent-Length: 2\r\n\r\nok"} << false << false << prompt;
    QTest::newRow("304")
        << Script{"HTTP/1.1 304 Not Modified\r\n\r\n", noDrip, 0, leftOpen} << false << false << prompt;
    QTest::newRow("101")
        << Script{"HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", noDrip, 0, leftOpen}
        << false << false << prompt;
    QTest::newRow("404")
        << Script{"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnicht da!"} << false << false << prompt;
    QTest::newRow("500") << Script{"HTTP/1.0 500 Internal Server Error\r\n\r\n"} << false << false << prompt;
    QTest::newRow("garbage status line")
        << Script{"Guten Tag!\r\n\r\n", noDrip, 0, leftOpen} << false << false << prompt;
    QTest::newRow("bad chunk size")
        << Script{ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nHallo\r\n0\r\n\r\n", noDrip, 0, leftOpen}
        << false << false << prompt;
    QTest::newRow("closed without answer") << Script{} << false << false << prompt;
    QTest::newRow("connection refused") << Script{} << true << false << prompt;
    QTest::newRow("never answers") << Script{QByteArray(), noDrip, 0, leftOpen} << false << false << cutOff;
    QTest::newRow("drips a byte a second")
        << Script{ok + "Content-Length: 2\r\n\r\nok", 1000} << false << false << cutOff;
    QTest::newRow("endless body")
        << Script{ok + "Content-Length: 999999999999\r\n\r\n", noDrip, -1} << false << false << cutOff;
    QTest::newRow("endless interim heads")
        << Script{QByteArray(), noDrip, -1, leftOpen, "HTTP/1.1 100 Continue\r\n\r\n"} << false << false << prompt;
    QTest::newRow("endless trailer")
        << Script{ok + "Transfer-Encoding: chunked\r\n\r\n0\r\n", noDrip, -1, leftOpen, "X-Mehr: 1\r\n"}
        << false << false << prompt;
    QTest::newRow("status line over the bound, then silence")
        << Script{"HTTP/1.1 200 " + QByteArray(THttpAnswerReader::MaxLineLength - 12, 'x'), noDrip, 0, leftOpen}
        << false << false << prompt;
    // clang-format on
}

void TestHighscore::serverBehaviours() {
    QFETCH(Script, script);
    QFETCH(bool, refused);
    QFETCH(bool, taken);
    QFETCH(qint64, bound);
    ScriptedHttpServer server({script});
    GameFixture game(3);
    UseServer(refused ? QStringLiteral("http://127.0.0.1:%1").arg(ScriptedHttpServer::ClosedPort())
                      : server.BaseUrl());

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(
        GameOverForm()->IdHTTP1->Post(3, QStringLiteral("Name"), QStringLiteral("Gemeinde"), 10),
        taken);
    QVERIFY2(clock.elapsed() <= bound, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!QGuiApplication::overrideCursor());

    clock.start();
    const AnsweredMessageBoxes boxes;
    bool closed = false;
    QCOMPARE(ClickRetry(&closed), ModalResult::Next);
    QVERIFY2(clock.elapsed() <= bound + PromptMilliseconds,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(closed);
    QVERIFY(!QGuiApplication::overrideCursor());
    if (taken) {
        QCOMPARE(boxes.Shown.size(), 0);
        QCOMPARE(browser_.Opened, QList<QUrl>{ListPage(3)});
    } else {
        QCOMPARE(boxes.Shown.size(), 1);
        QCOMPARE(boxes.Shown[0].title, QStringLiteral("Das Morvanispiel"));
        QCOMPARE(boxes.Shown[0].text, NotSent);
        QCOMPARE(boxes.Shown[0].buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(browser_.Opened.isEmpty());
    }
    if (!refused)
        QCOMPARE(server.Connections(), 2);
}

void TestHighscore::defaultTimeoutBoundsASilentServer() {
    ScriptedHttpServer server({Script{QByteArray(), 0, 0, false}});
    THighscoreHttp client(nullptr, server.BaseUrl());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!client.Post(1, QStringLiteral("a"), QStringLiteral("b"), 1));
    QVERIFY2(clock.elapsed() <= 10000, qPrintable(QString::number(clock.elapsed())));
}

void TestHighscore::hostNameIsLookedUp() {
    ScriptedHttpServer server({Taken});
    THighscoreHttp client(nullptr, QStringLiteral("http://localhost:%1").arg(server.Port()),
                          TestTimeoutMilliseconds);
    QVERIFY(client.Post(1, QStringLiteral("a"), QStringLiteral("b"), 1));
    QCOMPARE(HeaderOf(server.Request(0), "Host"), "localhost:" + QByteArray::number(server.Port()));
}

void TestHighscore::connectionClosedAfterSubmission() {
    // The server would keep the connection for another request.
    ScriptedHttpServer server({Script{Taken.answer, 0, 0, false}});
    THighscoreHttp client(nullptr, server.BaseUrl(), TestTimeoutMilliseconds);
    QVERIFY(client.Post(1, QStringLiteral("a"), QStringLiteral("b"), 1));
    QVERIFY(server.WaitForClose(0));
}

void TestHighscore::cookies_data() {
    QTest::addColumn<QByteArrayList>(
        "setCookies");                        // header lines of each answer before the last request
    QTest::addColumn<QByteArray>("sentBack"); // Cookie header of the last request
    using Answers = QByteArrayList;
    // Cookies of `count` lines "Set-Cookie: <prefix><i>=<value>", i from 0.
    const auto numbered = [](const QByteArray& prefix, int count, const QByteArray& value) {
        QByteArray lines;
        for (int i = 0; i < count; ++i)
            lines += "Set-Cookie: " + prefix + QByteArray::number(i) + "=" + value + "\r\n";
        return lines;
    };
    const auto pairs = [](const QByteArray& prefix, int from, int to, const QByteArray& value) {
        QByteArrayList list;
        for (int i = from; i < to; ++i)
            list += prefix + QByteArray::number(i) + "=" + value;
        return list.join("; ");
    };
    const QByteArray kilobyte(1000, 'k');
    // clang-format off
    QTest::newRow("none set") << Answers{QByteArray()} << QByteArray();
    QTest::newRow("for this host") << Answers{"Set-Cookie: sitzung=abc123\r\n"} << QByteArray("sitzung=abc123");
    QTest::newRow("two, for the whole site and the path")
        << Answers{"Set-Cookie: a=1; Path=/\r\nSet-Cookie: b=2; Path=/highscore\r\n"} << QByteArray("b=2; a=1");
    QTest::newRow("for another path") << Answers{"Set-Cookie: liste=1; Path=/html\r\n"} << QByteArray();
    QTest::newRow("for another host") << Answers{"Set-Cookie: fremd=1; Domain=example.org\r\n"} << QByteArray();
    QTest::newRow("only over https") << Answers{"Set-Cookie: geheim=1; Secure\r\n"} << QByteArray();
    QTest::newRow("matching and not")
        << Answers{"Set-Cookie: liste=1; Path=/html\r\nSet-Cookie: ja=1\r\nSet-Cookie: fremd=1; Domain=example.org\r\n"}
        << QByteArray("ja=1");
    QTest::newRow("expired at once") << Answers{"Set-Cookie: alt=1; Max-Age=0\r\n"} << QByteArray();
    // Without a path a cookie belongs to /highscore, so the second one replaces it.
    QTest::newRow("no path, then its default path")
        << Answers{"Set-Cookie: s=1\r\nSet-Cookie: s=2; Path=/highscore\r\n"} << QByteArray("s=2");
    QTest::newRow("no path, then its default path, one answer later")
        << Answers{"Set-Cookie: s=1\r\n", "Set-Cookie: s=2; Path=/highscore\r\n"} << QByteArray("s=2");
    QTest::newRow("replaced in a later answer")
        << Answers{"Set-Cookie: s=1\r\nSet-Cookie: t=1\r\n", "Set-Cookie: s=2\r\n"} << QByteArray("t=1; s=2");
    // The server's address has no parent domain to widen a cookie to.
    QTest::newRow("domain of the address's last numbers") << Answers{"Set-Cookie: weit=1; Domain=.0.0.1\r\n"} << QByteArray();
    QTest::newRow("domain of the address itself") << Answers{"Set-Cookie: hier=1; Domain=127.0.0.1\r\n"} << QByteArray("hier=1");
    QTest::newRow("domain of the address with a leading dot") << Answers{"Set-Cookie: punkt=1; Domain=.127.0.0.1\r\n"} << QByteArray("punkt=1");
    // 32 for the whole run, the newest win (one answer brings 32 at most).
    QTest::newRow("the newest 32 of the run")
        << Answers{numbered("a", 40, "1"), numbered("b", 10, "1")}
        << QByteArray(pairs("a", 10, 32, "1") + "; " + pairs("b", 0, 10, "1"));
    QTest::newRow("the newest 32, over three answers")
        << Answers{numbered("a", 20, "1"), numbered("b", 10, "1"), numbered("c", 10, "1")}
        << QByteArray(pairs("a", 8, 20, "1") + "; " + pairs("b", 0, 10, "1") + "; " + pairs("c", 0, 10, "1"));
    // At most 4 KiB of Cookie header line: whatever does not fit stays behind.
    QTest::newRow("as many as fit in 4 KiB")
        << Answers{numbered("a", 40, kilobyte), numbered("b", 40, kilobyte), numbered("c", 40, kilobyte)}
        << pairs("c", 0, 4, kilobyte);
    QTest::newRow("one too large, a smaller one after it")
        << Answers{"Set-Cookie: gross=" + QByteArray(3000, 'g') + "\r\nSet-Cookie: mittel=" + QByteArray(2000, 'm') +
                   "\r\nSet-Cookie: klein=1\r\n"}
        << QByteArray("gross=" + QByteArray(3000, 'g') + "; klein=1");
    QTest::newRow("larger than 4 KiB alone") << Answers{"Set-Cookie: riesig=" + QByteArray(4082, 'r') + "\r\n"} << QByteArray();
    QTest::newRow("exactly 4 KiB") << Answers{"Set-Cookie: voll=" + QByteArray(4083, 'v') + "\r\n"}
                                   << QByteArray("voll=" + QByteArray(4083, 'v'));
    // clang-format on
}

void TestHighscore::cookies() {
    QFETCH(QByteArrayList, setCookies);
    QFETCH(QByteArray, sentBack);
    QList<Script> scripts;
    for (const QByteArray& lines : setCookies)
        scripts.append(Script{"HTTP/1.1 200 OK\r\n" + lines + "Content-Length: 0\r\n\r\n"});
    scripts.append(Taken);
    ScriptedHttpServer server(scripts);
    GameFixture game(1);
    UseServer(server.BaseUrl());
    for (qsizetype i = 0; i < scripts.size(); ++i)
        QCOMPARE(ClickRetry(), ModalResult::Next);
    const QByteArray first = server.Request(0);
    const QByteArray last = server.Request(static_cast<int>(setCookies.size()));
    QVERIFY(!first.contains("\r\nCookie:"));
    QCOMPARE(HeaderOf(last, "Cookie"), sentBack);
    QCOMPARE(last.contains("\r\nCookie:"), !sentBack.isEmpty());
    // The header sits between User-Agent and the empty line.
    if (!sentBack.isEmpty())
        QVERIFY(last.contains(
            QByteArray("(compatible; Indy Library)\r\nCookie: " + sentBack + "\r\n\r\nstufe=")));
}

void TestHighscore::checkBoxCleared() {
    ScriptedHttpServer server({Script{QByteArray(), 0, 0, false}}); // would hold the game
    GameFixture game(2);
    UseServer(server.BaseUrl());
    Probe().SetScore(-5);
    const AnsweredMessageBoxes boxes;
    QElapsedTimer clock;
    WhenModal([&clock](QWidget*) {
        Click(ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX"), QPoint(6, 8));
        QVERIFY(!ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->isChecked());
        clock.start();
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"));
    });
    QCOMPARE(OpenGameOver(), ModalResult::Next);
    QVERIFY2(clock.elapsed() < PromptMilliseconds, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.Connections(), 0);
    QVERIFY(browser_.Opened.isEmpty());
    // Nothing sent, so nothing raised: the screen showed the score as it was.
    QCOMPARE(ControlNamed<TLabel>(GameOverForm(), "PunkteLBL")->text(),
             QStringLiteral("Deine Punkttzahl: -5"));
    QCOMPARE(boxes.Shown.size(), 0); // nor reported
}

void TestHighscore::returnKeySendsLikeTheButton() {
    ScriptedHttpServer server({Taken});
    GameFixture game(3);
    UseServer(server.BaseUrl());
    ControlNamed<TEdit>(GameOverForm(), "NameEDIT")->setText(QStringLiteral("Ute"));
    ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT")->setText(QStringLiteral("West"));
    Probe().SetScore(-12);
    WhenModal([](QWidget* modal) { QTest::keyClick(modal->windowHandle(), Qt::Key_Return); });
    QCOMPARE(OpenGameOver(), ModalResult::Next);
    QCOMPARE(BodyOf(server.Request(0)),
             QByteArray("stufe=highscore_3&name=Ute&gemeinde=West&score=1"));
    QCOMPARE(browser_.Opened, QList<QUrl>{ListPage(3)});
}

void TestHighscore::highscoreLinkOnLevelScreen() {
    ProgramWindows windows;
    bool stillOpen = false;
    WhenModal([&stillOpen](QWidget*) {
        Click(ControlNamed<TLabel>(LevelForm(), "Label5"));
        stillOpen = QApplication::activeModalWidget() == LevelForm() && LevelForm()->isVisible();
        Click(ControlNamed<TImage>(LevelForm(), "RLK2002IMAGE"));
    });
    QCOMPARE(ChosenLevel(), std::optional(2));
    QVERIFY(stillOpen);
    QCOMPARE(browser_.Opened, QList<QUrl>{ListPage(1)});
}

MORVANI_TEST_MAIN(TestHighscore)
#include "test_highscore.moc"
