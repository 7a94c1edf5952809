// A score and its record: the score's request stays as it always was; only a
// server that answers with a receipt hears the record, once or twice, within
// the score's own time; whatever happens to the record, the score is sent.

#include "ScriptedHttpServer.h"
#include "TestSupport.h"

#include "net/HighscoreRequest.h"
#include "net/HttpAnswerReader.h"
#include "net/THighscoreHttp.h"

#include <QElapsedTimer>

using Script = ScriptedHttpServer::Script;
Q_DECLARE_METATYPE(ScriptedHttpServer::Script)

namespace {
constexpr int TestTimeoutMilliseconds = 1500;
// Within the time-out, and a little slack for a busy machine.
constexpr qint64 BoundMilliseconds = TestTimeoutMilliseconds + 1000;

const QByteArray Token = "0123456789abcdef0123456789abcdef";
const QByteArray Verlauf = "AQEAmAbNAwAB";

Script Answer(const QByteArray& body) {
    return {"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
            body};
}
const Script WithReceipt = Answer("OK\nbeleg=" + Token + "\n");
const Script Refused{"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"};
const Script Silent{QByteArray(), 0, 0, false};

QByteArray ScoreRequest(quint16 port) {
    return Highscore::Request(
        "127.0.0.1", port,
        Highscore::FormBody(2, QStringLiteral("Ida"), QStringLiteral("Nord"), 120));
}
} // namespace

class TestHighscoreRecord : public QObject {
    Q_OBJECT
private slots:
    // Which answers bring a record after the score, how often it is tried,
    // and that the score counts as sent either way.
    void exchanges_data();
    void exchanges();
    // The record's request: the score's head, the record's address and body.
    void recordRequest();
    // Where a receipt is read in a body, and where not.
    void receiptIn_data();
    void receiptIn();
};

void TestHighscoreRecord::exchanges_data() {
    QTest::addColumn<QList<Script>>("scripts");
    QTest::addColumn<QByteArray>("verlauf");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("connections");
    // clang-format off
    QTest::newRow("plain server") << QList<Script>{Answer("OK")} << Verlauf << true << 1;
    QTest::newRow("receipt, record taken")
        << QList<Script>{WithReceipt, Answer("OK")} << Verlauf << true << 2;
    QTest::newRow("receipt in a chunked body")
        << QList<Script>{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nOK\n\r\n27\r\nbeleg=" +
                          Token + "\n\r\n0\r\n\r\n"}, Answer("OK")}
        << Verlauf << true << 2;
    QTest::newRow("receipt, no record to send") << QList<Script>{WithReceipt} << QByteArray() << true << 1;
    QTest::newRow("score refused") << QList<Script>{Refused, Answer("OK")} << Verlauf << false << 1;
    QTest::newRow("record refused, tried once more")
        << QList<Script>{WithReceipt, Refused, Answer("OK")} << Verlauf << true << 3;
    QTest::newRow("record refused twice, then left")
        << QList<Script>{WithReceipt, Refused, Refused, Answer("OK")} << Verlauf << true << 3;
    QTest::newRow("record closed without answer")
        << QList<Script>{WithReceipt, Script{}, Answer("OK")} << Verlauf << true << 3;
    QTest::newRow("record never answered") << QList<Script>{WithReceipt, Silent} << Verlauf << true << 2;
    QTest::newRow("record answered without end")
        << QList<Script>{WithReceipt, {"HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n", 0, -1}}
        << Verlauf << true << 2;
    QTest::newRow("record redirected")
        << QList<Script>{WithReceipt, {"HTTP/1.1 302 Found\r\nLocation: /anderswo\r\n\r\n"}, Answer("OK")}
        << Verlauf << true << 3;
    // clang-format on
}

void TestHighscoreRecord::exchanges() {
    QFETCH(QList<Script>, scripts);
    QFETCH(QByteArray, verlauf);
    QFETCH(bool, taken);
    QFETCH(int, connections);
    ScriptedHttpServer server(scripts);
    THighscoreHttp client(nullptr, server.BaseUrl(), TestTimeoutMilliseconds);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(client.Post(2, QStringLiteral("Ida"), QStringLiteral("Nord"), 120, verlauf), taken);
    QVERIFY2(clock.elapsed() <= BoundMilliseconds, qPrintable(QString::number(clock.elapsed())));

    // The score's request is the same with a record as without one.
    QCOMPARE(server.Request(0), ScoreRequest(server.Port()));
    QTRY_COMPARE(server.Connections(), connections);
    for (int i = 1; i < connections; ++i)
        QCOMPARE(server.Request(i),
                 Highscore::RecordRequest("127.0.0.1", server.Port(), Token, verlauf));
}

void TestHighscoreRecord::recordRequest() {
    QCOMPARE(Highscore::RecordRequest("spiel.example", 8080, Token, Verlauf, "a=1"),
             "POST /highscore/add_record.php HTTP/1.0\r\n"
             "Connection: keep-alive\r\n"
             "Content-Type: application/x-www-form-urlencoded\r\n"
             "Content-Length: 59\r\n"
             "Host: spiel.example:8080\r\n"
             "Accept: text/html, */*\r\n"
             "Accept-Encoding: identity\r\n"
             "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
             "Cookie: a=1\r\n"
             "\r\n"
             "beleg=0123456789abcdef0123456789abcdef&verlauf=AQEAmAbNAwAB");
}

void TestHighscoreRecord::receiptIn_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("receipt"); // empty: none
    QTest::newRow("after OK") << "OK\nbeleg=" + Token + "\n" << Token;
    QTest::newRow("Windows line ends") << "OK\r\nbeleg=" + Token + "\r\n" << Token;
    QTest::newRow("at the end without line end") << "OK\nbeleg=" + Token << Token;
    QTest::newRow("plain OK") << QByteArray("OK") << QByteArray();
    QTest::newRow("one digit short") << "beleg=" + Token.left(31) << QByteArray();
    QTest::newRow("one digit more") << "beleg=" + Token + "0" << QByteArray();
    QTest::newRow("upper case") << "beleg=" + Token.toUpper() << QByteArray();
    QTest::newRow("not at a line's start") << "OK beleg=" + Token << QByteArray();
    QTest::newRow("cut off by the kept bytes")
        << QByteArray(THttpAnswerReader::MaxKeptBody - 20, 'x') + "\nbeleg=" + Token
        << QByteArray();
}

void TestHighscoreRecord::receiptIn() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, receipt);
    // Read as the client reads it: through the answer reader's kept bytes.
    THttpAnswerReader reader;
    const QByteArray answer =
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    reader.Feed(answer);
    QCOMPARE(reader.Result(), THttpAnswerReader::Outcome::Success);
    const std::optional<QByteArray> found = Highscore::ReceiptIn(reader.BodyStart());
    QCOMPARE(found.value_or(QByteArray()), receipt);
}

QTEST_MAIN(TestHighscoreRecord)
#include "test_highscore_record.moc"
