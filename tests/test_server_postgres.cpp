// The real highscore server program on a throwaway PostgreSQL of the test's
// own, each test with a fresh database: nothing lost under load, and a
// database that goes away and comes back.

#include "ServerTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

namespace {
QByteArray Body(int score) {
    return "stufe=highscore_3&name=Anna&gemeinde=Nord&score=" + QByteArray::number(score);
}

int StatusFor(int port, const QByteArray& request) {
    const auto answer = HttpExchange(port, request);
    return answer ? StatusOf(*answer) : -1;
}
} // namespace

class TestServerPostgres : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // 500 submissions from 50 clients at once: every one answered and kept.
    void nothingLostUnderLoad();
    // PostgreSQL stopped: health and submissions answer 503, the server stays
    // up; PostgreSQL back: it serves again without a restart.
    void databaseGoneAndBack();

private:
    ThrowawayPostgres postgres_;
};

void TestServerPostgres::initTestCase() {
    QVERIFY2(postgres_.Create(), qPrintable(postgres_.Problem()));
}

void TestServerPostgres::cleanupTestCase() {
    QVERIFY2(postgres_.Stop(), qPrintable(postgres_.Problem()));
}

void TestServerPostgres::nothingLostUnderLoad() {
    const QString database = postgres_.NewDatabase();
    QVERIFY2(!database.isEmpty(), qPrintable(postgres_.Problem()));
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), database, QStringLiteral("--rate-limit"),
                           QStringLiteral("0")}),
             server.Log().constData());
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

void TestServerPostgres::databaseGoneAndBack() {
    const QString database = postgres_.NewDatabase();
    QVERIFY2(!database.isEmpty(), qPrintable(postgres_.Problem()));
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), database}), server.Log().constData());
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(1))), 200);

    QVERIFY2(postgres_.Stop(), qPrintable(postgres_.Problem()));
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 503);
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(2))), 503);
    QCOMPARE(StatusFor(server.Port(), GetRequest("/html/highscore.php?s=3")), 503);
    QVERIFY(server.Running());

    QVERIFY2(postgres_.Start(), qPrintable(postgres_.Problem()));
    // Every worker that held a connection finds it lost and opens a new one.
    QCOMPARE(StatusFor(server.Port(), GetRequest("/healthz")), 200);
    QCOMPARE(StatusFor(server.Port(), SubmissionRequest(Body(3))), 200);
    const QByteArray page =
        BodyOf(*HttpExchange(server.Port(), GetRequest("/html/highscore.php?s=3")));
    QCOMPARE(page.count("<tr><td class=\"n\">"), 2);
    QCOMPARE(server.Stop(), 0);
    QVERIFY(!server.Log().contains(ThrowawayPostgres::Password().toUtf8()));
}

QTEST_GUILESS_MAIN(TestServerPostgres)
#include "test_server_postgres.moc"
