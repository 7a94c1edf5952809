// morvani-highscore: the makers' highscore server, and their tools for its list.

#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/Storage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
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

HighscoreServer::DatabaseAddress Database(const QCommandLineParser& options) {
    // The environment keeps a database password out of the process list.
    QString url = options.value(QStringLiteral("database"));
    if (url.isEmpty())
        url = qEnvironmentVariable("MORVANI_DATABASE");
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

// The maker's tool: a level's entries, best first, with the ids --remove takes.
int List(HighscoreServer::Storage& storage, int level) {
    const auto entries = storage.Best(level, std::numeric_limits<int>::max());
    if (!entries)
        Fail(QStringLiteral("the database does not answer"));
    for (const HighscoreServer::Entry& entry : *entries)
        Print(QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                  .arg(entry.id)
                  .arg(entry.submission.score)
                  .arg(entry.submittedAt.toString(Qt::ISODate), entry.submission.name,
                       entry.submission.community));
    return 0;
}

int Remove(HighscoreServer::Storage& storage, const QString& text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id < 1)
        Fail(QStringLiteral("--remove takes the id of an entry, as --list shows it, not \"%1\"")
                 .arg(text));
    const auto removed = storage.Remove(id);
    if (!removed)
        Fail(QStringLiteral("the database does not answer"));
    if (!*removed)
        Fail(QStringLiteral("there is no entry %1").arg(id));
    Print(QStringLiteral("entry %1 removed\n").arg(id));
    return 0;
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
        {QStringLiteral("list"), QStringLiteral("Print the entries of a level with their ids."),
         QStringLiteral("LEVEL")},
        {QStringLiteral("remove"), QStringLiteral("Delete one entry."), QStringLiteral("ID")},
    });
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
    const int listLevel = options.isSet(QStringLiteral("list"))
                              ? Number(options, QStringLiteral("list"), HighscoreServer::FirstLevel,
                                       HighscoreServer::LastLevel)
                              : 0;

    const HighscoreServer::DatabaseAddress address = Database(options);
    HighscoreServer::Storage storage(address);
    const QString problem = storage.Prepare();
    if (!problem.isEmpty())
        Fail(QStringLiteral("cannot open the database %1: %2").arg(address.Shown(), problem));
    if (listLevel > 0)
        return List(storage, listLevel);
    if (options.isSet(QStringLiteral("remove")))
        return Remove(storage, options.value(QStringLiteral("remove")));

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
