// morvani-highscore: the makers' highscore server, and their tools for its list.

#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/MakerTools.h"
#include "server/Storage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimeZone>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <variant>

namespace {
constexpr int BadStart = 2; // exit code for every way the program cannot start

constexpr QLatin1String Program("morvani-highscore");

[[noreturn]] void Fail(const QString& why) {
    HighscoreServer::LogLine(Program + QStringLiteral(": ") + why.simplified());
    std::exit(BadStart);
}

void Print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

// "HOST:PORT", the host bracketed when it is an IPv6 address.
std::pair<QString, int> ListenAddress(const QString& text) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon < 0 ? -1 : QStringView(text).mid(colon + 1).toInt(&ok);
    QString host = text.left(colon < 0 ? 0 : colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (!ok || port < 0 || port > 65535 || host.isEmpty())
        Fail(QStringLiteral("--listen must be HOST:PORT, as in 127.0.0.1:8080, not \"%1\"")
                 .arg(text));
    return {host, port};
}

int Number(const QCommandLineParser& options, const QString& name, int lowest, int highest) {
    bool ok = false;
    const QString text = options.value(name);
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest)
        Fail(QStringLiteral("--%1 must be a whole number from %2 to %3, not \"%4\"")
                 .arg(name)
                 .arg(lowest)
                 .arg(highest)
                 .arg(text));
    return value;
}

// An option's value, else the environment's variable: a secret there stays
// out of the process list.
QString ValueOrEnvironment(const QCommandLineParser& options, const QString& name,
                           const char* variable) {
    const QString value = options.value(name);
    return value.isEmpty() ? qEnvironmentVariable(variable) : value;
}

HighscoreServer::DatabaseAddress Database(const QCommandLineParser& options) {
    // The environment keeps a database password out of the process list.
    QString url = ValueOrEnvironment(options, QStringLiteral("database"), "MORVANI_DATABASE");
    if (url.isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (folder.isEmpty() || !QDir().mkpath(folder))
            Fail(QStringLiteral("no data folder for the database; name one with --database"));
        url = QStringLiteral("sqlite:") + folder + QStringLiteral("/highscore.sqlite");
    }
    const auto address = HighscoreServer::ParseDatabaseAddress(url);
    if (const auto* why = std::get_if<QString>(&address))
        Fail(*why);
    return std::get<HighscoreServer::DatabaseAddress>(address);
}

} // namespace

int main(int argc, char* argv[]) {
    // SIGINT and SIGTERM are taken by one thread of ours; every other thread,
    // the workers among them, leaves them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(Program);
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANI_VERSION));

    const HighscoreServer::ServerSettings defaults;
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("The highscore server of the Morvanispiel: takes the scores the game "
                       "sends and shows the list of each level."));
    const QCommandLineOption help = options.addHelpOption();
    const QCommandLineOption version = options.addVersionOption();
    options.addOptions({
        {QStringLiteral("listen"),
         QStringLiteral("Address and port to serve (port 0: any free one)."),
         QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:8080")},
        {QStringLiteral("database"),
         QStringLiteral("sqlite:PATH or postgresql://USER:PASSWORD@HOST:PORT/NAME (default: "
                        "the environment's MORVANI_DATABASE, else highscore.sqlite in the "
                        "user's data folder)."),
         QStringLiteral("URL")},
        {QStringLiteral("threads"),
         QStringLiteral("HTTP threads; each serves many connections at once."), QStringLiteral("N"),
         QString::number(defaults.threads)},
        {QStringLiteral("read-timeout"),
         QStringLiteral("Seconds a request's head may take from its first byte, and its body "
                        "after the head."),
         QStringLiteral("SECONDS"), QString::number(defaults.readTimeoutSeconds)},
        {QStringLiteral("connections"), QStringLiteral("Open connections at most."),
         QStringLiteral("N"), QString::number(defaults.connections)},
        {QStringLiteral("connections-per-address"),
         QStringLiteral("Open connections at most from one client address; 0 for no limit (as "
                        "with --trust-proxy)."),
         QStringLiteral("N"), QString::number(defaults.connectionsPerAddress)},
        {QStringLiteral("rate-limit"),
         QStringLiteral("Submissions per client address and minute; 0 for no limit."),
         QStringLiteral("PER_MINUTE"), QString::number(defaults.rateLimitPerMinute)},
        {QStringLiteral("trust-proxy"),
         QStringLiteral("Take the client address from the proxy's X-Real-IP header.")},
        {QStringLiteral("blocked-words"),
         QStringLiteral("A file of words, one a line: a submission whose name or community "
                        "holds one is stored hidden, for --list --hidden."),
         QStringLiteral("FILE")},
        {QStringLiteral("time-zone"),
         QStringLiteral("The time zone of the boards of a day, a week and a month."),
         QStringLiteral("ZONE"), QString::fromLatin1(HighscoreServer::DefaultTimeZone)},
        {QStringLiteral("metrics-token"),
         QStringLiteral("Answer /metrics to any address that sends this bearer token (default: "
                        "the environment's MORVANI_METRICS_TOKEN; without one, to this machine "
                        "only)."),
         QStringLiteral("TOKEN")},
        {QStringLiteral("unverified"),
         QStringLiteral("hide: the lists show only entries whose game's record was played "
                        "again and earned the score; show: the others too, marked "
                        "\"ungeprüft\"."),
         QStringLiteral("hide|show"), QStringLiteral("hide")},
        {QStringLiteral("replay-threads"),
         QStringLiteral("Threads that play games' records again."), QStringLiteral("N"),
         QString::number(defaults.replayThreads)},
        {QStringLiteral("replay-queue"),
         QStringLiteral("Records that may wait for those threads; more are answered 503."),
         QStringLiteral("N"), QString::number(defaults.replayQueue)},
        {QStringLiteral("receipt-valid"),
         QStringLiteral("Seconds after its score that a game's record is taken."),
         QStringLiteral("SECONDS"), QString::number(defaults.receiptValidSeconds)},
    });
    options.addOptions(HighscoreServer::MakerTools::Options());
    if (!options.parse(QCoreApplication::arguments()))
        Fail(options.errorText());
    if (options.isSet(help) || options.isSet(QStringLiteral("help-all"))) {
        Print(options.helpText());
        return 0;
    }
    if (options.isSet(version)) {
        Print(Program + QStringLiteral(" ") + QCoreApplication::applicationVersion() +
              QStringLiteral("\n"));
        return 0;
    }
    if (!options.positionalArguments().isEmpty())
        Fail(QStringLiteral("unexpected argument \"%1\"")
                 .arg(options.positionalArguments().constFirst()));

    HighscoreServer::ServerSettings settings;
    const auto [host, port] = ListenAddress(options.value(QStringLiteral("listen")));
    settings.threads = Number(options, QStringLiteral("threads"), 1, 1024);
    settings.rateLimitPerMinute = Number(options, QStringLiteral("rate-limit"), 0, 1000000);
    settings.readTimeoutSeconds = Number(options, QStringLiteral("read-timeout"), 1, 3600);
    settings.connections = Number(options, QStringLiteral("connections"), 1, 1000000);
    settings.connectionsPerAddress =
        Number(options, QStringLiteral("connections-per-address"), 0, 1000000);
    settings.trustProxy = options.isSet(QStringLiteral("trust-proxy"));
    const QString zone = options.value(QStringLiteral("time-zone"));
    settings.timeZone = QTimeZone(zone.toUtf8());
    if (!settings.timeZone.isValid())
        Fail(QStringLiteral("--time-zone must name a time zone, as in %1, not \"%2\"")
                 .arg(QLatin1String(HighscoreServer::DefaultTimeZone), zone));
    if (options.isSet(QStringLiteral("blocked-words"))) {
        auto words =
            HighscoreServer::BlockedWords::Load(options.value(QStringLiteral("blocked-words")));
        if (const auto* why = std::get_if<QString>(&words))
            Fail(*why);
        settings.blockedWords = std::get<HighscoreServer::BlockedWords>(std::move(words));
    }
    const QString unverified = options.value(QStringLiteral("unverified"));
    if (unverified != QLatin1String("hide") && unverified != QLatin1String("show"))
        Fail(QStringLiteral("--unverified must be hide or show, not \"%1\"").arg(unverified));
    settings.listed = unverified == QLatin1String("show") ? HighscoreServer::Listed::All
                                                          : HighscoreServer::Listed::Verified;
    settings.replayThreads = Number(options, QStringLiteral("replay-threads"), 1, 1024);
    settings.replayQueue = Number(options, QStringLiteral("replay-queue"), 0, 1000000);
    settings.receiptValidSeconds = Number(options, QStringLiteral("receipt-valid"), 0, 86400);
    settings.metricsToken =
        ValueOrEnvironment(options, QStringLiteral("metrics-token"), "MORVANI_METRICS_TOKEN")
            .toUtf8();

    const HighscoreServer::DatabaseAddress address = Database(options);
    HighscoreServer::Storage storage(address);
    const QString problem = storage.Prepare();
    if (!problem.isEmpty())
        Fail(QStringLiteral("cannot open the database %1: %2").arg(address.Shown(), problem));
    if (HighscoreServer::MakerTools::Asked(options)) {
        const HighscoreServer::MakerTools::Outcome outcome =
            HighscoreServer::MakerTools::Run(options, storage, address);
        Print(outcome.out);
        if (outcome.exitCode != 0)
            Fail(outcome.reason);
        return 0;
    }

    settings.connections = HighscoreServer::ConnectionsTheDescriptorsAllow(settings);
    HighscoreServer::HttpServer server(storage, settings);
    const auto bound = server.Bind(host, port);
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (!bound)
        Fail(QStringLiteral("cannot listen on %1:%2 (in use, or not an address of this machine)")
                 .arg(shownHost)
                 .arg(port));
    // Tests and scripts wait for this line; it names the port taken for 0.
    HighscoreServer::LogLine(
        QStringLiteral("%1: listening on http://%2:%3").arg(Program, shownHost).arg(*bound));

    // A signal that comes before serving has begun is not lost: Stop() is
    // repeated until serving has ended.
    std::atomic<bool> finished{false};
    std::thread stopper([&server, &stopSignals, &finished] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        while (!finished) {
            server.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool served = server.Run();
    finished = true;
    pthread_kill(stopper.native_handle(), SIGTERM); // wakes it when serving ended on its own
    stopper.join();
    if (!served)
        Fail(QStringLiteral("serving on %1:%2 failed").arg(shownHost).arg(*bound));
    return 0;
}
