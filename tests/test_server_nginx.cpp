// The shipped nginx site in front of the real server, in a network of the
// test's own (loopback alone, with the many addresses the attacks come from):
// crowds of slow senders from many IPv4 addresses and from one IPv6 /64, and
// a player beside them answered within the bound the deploy README states,
// nginx never short of worker connections.

#include "ServerTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>
#include <set>
#include <sys/resource.h>

namespace {
// As server/deploy/README.md has nginx.conf: one worker of 4096 connections,
// and each player at most 16 open connections (the site's limit_conn).
constexpr int WorkerConnections = 4096;
constexpr int ConnectionsPerPlayer = 16;
// Idle connections nginx keeps to the server (the upstream's keepalive).
constexpr int KeptToServer = 16;
// A player waits at most about the 5 s a head or a body may take; a margin
// for a busy machine.
constexpr int PlayerWaitsMilliseconds = 5000 + 4000;
constexpr int Port = 80;

// The addresses 127.0.x.y, all on loopback.
QStringList LoopbackAddresses(int count) {
    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses << QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(2 + i % 200);
    return addresses;
}

// Addresses of one /64, as one line of a provider has them.
QStringList AddressesOfOne64(int count) {
    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses << QStringLiteral("2001:db8:1:2::%1").arg(i + 1, 0, 16);
    return addresses;
}

// The players the site counts among `addresses`: IPv4 addresses, IPv6 /64s.
int PlayersAmong(const QStringList& addresses) {
    std::set<QString> players;
    for (const QString& address : addresses)
        players.insert(address.contains(QLatin1Char(':')) ? address.section(QLatin1Char(':'), 0, 3)
                                                          : address);
    return static_cast<int>(players.size());
}

// The figures of the server's /metrics by name.
std::map<QByteArray, double> Scrape(int port) {
    std::map<QByteArray, double> values;
    const auto answer = HttpExchange(port, GetRequest("/metrics"), 30000);
    if (!answer || StatusOf(*answer) != 200)
        return values;
    for (const QByteArray& line : BodyOf(*answer).split('\n'))
        if (!line.isEmpty() && !line.startsWith('#')) {
            const qsizetype blank = line.lastIndexOf(' ');
            values[line.left(blank)] = line.mid(blank + 1).toDouble();
        }
    return values;
}
} // namespace

class TestServerNginx : public QObject {
    Q_OBJECT
public:
    explicit TestServerNginx(bool ownNetwork) : ownNetwork_(ownNetwork) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Trickled heads or bodies from many addresses at once: a player at
    // another address is answered within the README's bound, nginx has
    // worker connections to spare, and what the site lets through to the
    // server stays within its count per player.
    void playerBesideACrowd_data();
    void playerBesideACrowd();

private:
    const bool ownNetwork_;
    QTemporaryDir folder_;
    HighscoreServerProcess server_;
    NginxSite nginx_;
};

void TestServerNginx::initTestCase() {
    QVERIFY(folder_.isValid());
    // The crowd's sockets and the test's own.
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, 4096));
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    QVERIFY(limit.rlim_cur >= 2048);
    QVERIFY2(ownNetwork_, "no network namespace of the test's own");
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")});
    QVERIFY(ip.waitForStarted());
    for (const QString& address : AddressesOfOne64(1000))
        ip.write(QStringLiteral("address add %1/128 dev lo nodad\n").arg(address).toLatin1());
    ip.closeWriteChannel();
    QVERIFY(ip.waitForFinished());
    QVERIFY2(ip.exitCode() == 0, ip.readAll().constData());

    QVERIFY2(
        server_.Start({QStringLiteral("--database"),
                       QStringLiteral("sqlite:") + folder_.filePath(QStringLiteral("h.sqlite")),
                       QStringLiteral("--trust-proxy")}),
        server_.Log().constData());
    QVERIFY2(nginx_.Start(server_.Port(), Port, WorkerConnections), qPrintable(nginx_.Problem()));
    const auto answer = HttpExchange(Port, GetRequest("/healthz"));
    QVERIFY(answer);
    QCOMPARE(StatusOf(*answer), 200);
}

void TestServerNginx::cleanupTestCase() {
    QCOMPARE(server_.Stop(), 0);
}

void TestServerNginx::playerBesideACrowd_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("bodies");
    QTest::newRow("heads, 1000 from 200 addresses") << LoopbackAddresses(200) << 1000 << false;
    QTest::newRow("bodies, 768 from 48 addresses") << LoopbackAddresses(48) << 768 << true;
    QTest::newRow("heads, 1000 addresses of one /64") << AddressesOfOne64(1000) << 1000 << false;
    QTest::newRow("bodies, 1000 addresses of one /64") << AddressesOfOne64(1000) << 1000 << true;
}

void TestServerNginx::playerBesideACrowd() {
    QFETCH(QStringList, addresses);
    QFETCH(int, count);
    QFETCH(bool, bodies);
    const qsizetype logged = nginx_.ErrorLog().size();
    const int mostPassedOn = ConnectionsPerPlayer * PlayersAmong(addresses);
    {
        Tricklers crowd(Port, addresses, count, 1000,
                        bodies ? Tricklers::Trickled::Body : Tricklers::Trickled::Head);
        QCOMPARE(crowd.Connected(), count);
        while (crowd.Rounds() < 2)
            QTest::qWait(20);
        if (bodies) {
            // Past its count per player, the site turns a body away at once.
            // Well before the server's deadline on the bodies it was given.
            QVERIFY2(crowd.WaitUntilClosed(count - mostPassedOn, 3000),
                     qPrintable(QStringLiteral("%1 closed").arg(crowd.ClosedByServer())));
            const double open = Scrape(server_.Port()).at("morvani_connections_open");
            // The crowd's bodies that reached the server, this scrape, and
            // what nginx keeps open to it.
            QVERIFY2(open >= 2 && open <= mostPassedOn + 1 + KeptToServer,
                     QByteArray::number(open).constData());
        }
        QElapsedTimer clock;
        clock.start();
        const auto answer = HttpExchange(Port, GetRequest("/healthz"), 60000);
        const qint64 waited = clock.elapsed();
        QVERIFY(answer);
        QCOMPARE(StatusOf(*answer), 200);
        QVERIFY2(waited < PlayerWaitsMilliseconds, QByteArray::number(waited).constData());
        if (!bodies)
            QCOMPARE(crowd.ClosedByServer(), 0); // all still held, the player answered beside them
    }
    const QByteArray log = nginx_.ErrorLog().mid(logged);
    QVERIFY2(!log.contains("worker_connections are not enough"), log.constData());
    QVERIFY2(!log.contains("[alert]") && !log.contains("[emerg]"), log.constData());
}

int main(int argc, char** argv) {
    // Before any thread (QtTest's watchdog among them), as a user namespace
    // needs: every process and thread after, nginx and the server too, is
    // in this network.
    const bool ownNetwork = OwnNetwork().Enter();
    QCoreApplication application(argc, argv);
    TestServerNginx test(ownNetwork);
    return QTest::qExec(&test, argc, argv);
}
#include "test_server_nginx.moc"
