/*
 * Runs the highscore server, nginx and PostgreSQL as child processes for tests and talks to them
 * over plain sockets. A start launches a program and then waits for proof that it is ready: a log
 * line with the port, a pid file, or pg_ctl's own wait. BaseUrl(), HttpExchange() and
 * ListenQueue() work only after that. Failures come back as return values, with the reason in
 * Log() or Problem(). FreePort() supplies PostgreSQL's port, and ConnectFrom() opens the sockets
 * for both single exchanges and Tricklers. Tricklers hands its sockets to a thread of its own and
 * shares only atomic counters with the test.
 */
#include "ServerTestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#ifndef MORVANI_HIGHSCORE_PROGRAM
#error "MORVANI_HIGHSCORE_PROGRAM names the built server program"
#endif
#ifndef MORVANI_DEPLOY_DIR
#error "MORVANI_DEPLOY_DIR names the folder of the nginx site and its test configuration"
#endif

namespace {
// Each wait gets this budget anew: a Start() may spend it once until the process runs and once
// more until it listens.
constexpr int StartMilliseconds = 15000;
constexpr int StopMilliseconds = 15000;
const QString PostgresBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

bool RunningAsRoot() {
    return ::geteuid() == 0;
}
} // namespace

namespace {
// Writes `text` to the file at `path` as one write; system calls only.
bool WriteWhole(const char* path, const QByteArray& text) {
    // Opened without O_CREAT: the targets are files under /proc that the kernel provides, so a
    // missing one is a failure.
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // A short write counts as failure. The kernel takes an id map in a single write only, so the
    // rest could not be sent afterwards.
    const bool written = ::write(file, text.constData(), static_cast<size_t>(text.size())) ==
                         static_cast<ssize_t>(text.size());
    // Closes first, so the descriptor is released even when the write failed.
    return ::close(file) == 0 && written;
}
} // namespace

// The maps are built here because they need the ids from outside: in a new user namespace
// geteuid() no longer gives them until a map is written. With user id 1000 the line is "0 1000 1":
// id 0 inside stands for 1000 outside, for one id. Building them here also spares Enter() any
// allocation between fork and exec.
OwnNetwork::OwnNetwork(int somaxconn)
    : somaxconn_(somaxconn > 0 ? QByteArray::number(somaxconn) : QByteArray()),
      uidMap_("0 " + QByteArray::number(::geteuid()) + " 1"),
      gidMap_("0 " + QByteArray::number(::getegid()) + " 1"), asRoot_(RunningAsRoot()) {}

// Leaves the caller in the new namespace even when a later step fails, so after false the process
// should end rather than go on.
bool OwnNetwork::Enter() const {
    // Root may unshare the network directly. Others need the user namespace in the same call, and
    // must write "deny" to setgroups before gid_map, or the kernel refuses the group map.
    if (asRoot_) {
        if (::unshare(CLONE_NEWNET) != 0)
            return false;
    } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 ||
               !WriteWhole("/proc/self/setgroups", "deny") ||
               !WriteWhole("/proc/self/uid_map", uidMap_) ||
               !WriteWhole("/proc/self/gid_map", gidMap_)) {
        return false;
    }
    // The socket carries no traffic; the interface ioctls merely need some socket, and it must be
    // opened after unshare to belong to the new namespace.
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    ifreq loopback{};
    // Three bytes, so the terminating zero is copied too.
    std::memcpy(loopback.ifr_name, "lo", 3);
    // The present flags are read first so that setting them back adds IFF_UP and drops none.
    bool up = ::ioctl(socket, SIOCGIFFLAGS, &loopback) == 0;
    loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
    up = up && ::ioctl(socket, SIOCSIFFLAGS, &loopback) == 0;
    ::close(socket);
    // somaxconn belongs to the network namespace, so this write leaves the machine's own value
    // alone. An empty text means the kernel's default stays.
    return up && (somaxconn_.isEmpty() || WriteWhole("/proc/sys/net/core/somaxconn", somaxconn_));
}

QString HighscoreProgram() {
    return QStringLiteral(MORVANI_HIGHSCORE_PROGRAM);
}

QStringList WithUnverifiedShown(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("--unverified")))
        return arguments;
    // Appends to a copy; the caller's list stays as it was.
    return QStringList(arguments) << QStringLiteral("--unverified") << QStringLiteral("show");
}

HighscoreServerProcess::~HighscoreServerProcess() {
    if (Running())
        Stop();
}

// Works in three stages: settle in the parent what the child will need, launch with a modifier
// that runs between fork and exec, then read stderr until the port appears.
bool HighscoreServerProcess::Start(const QStringList& arguments) {
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // waitForReadyRead() below watches the current read channel, and the line waited for comes on
    // stderr.
    process_->setReadChannel(QProcess::StandardError);
    uint uid = 0, gid = 0;
    // Looked up before the fork, since getpwnam may allocate and take locks, which a forked child
    // must not do. An unknown user fails before anything is launched.
    if (!user_.isEmpty() && !UserIds(user_, uid, gid))
        return false;
    const bool asUser = !user_.isEmpty();
    const rlim_t descriptors = static_cast<rlim_t>(descriptors_);
    // Made in the parent because its constructor allocates. A negative ownNetwork_ means no
    // namespace, while 0 means one with the kernel's somaxconn.
    const std::optional<OwnNetwork> network =
        ownNetwork_ >= 0 ? std::optional<OwnNetwork>(OwnNetwork(ownNetwork_)) : std::nullopt;
    // The order matters: the namespace and the limit are set while the process still has its
    // privileges, then groups, group id and user id are given up. With setuid first, setgroups and
    // setgid would be refused. A modifier cannot return an error, so it ends the child with _exit,
    // which skips the parent's exit handlers; Start() then sees no listening line and returns
    // false.
    process_->setChildProcessModifier([asUser, uid, gid, descriptors, network] {
        if (network && !network->Enter())
            ::_exit(127);
        // Soft and hard limit get the same value; 0 descriptors means the inherited limits are
        // kept.
        const rlimit limit{descriptors, descriptors};
        if (descriptors > 0 && ::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(127);
        if (asUser && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(127);
    });
    // Port 0 lets the kernel choose a free port, so servers started side by side do not collide;
    // the real number is known only from the log.
    process_->start(HighscoreProgram(), WithUnverifiedShown(arguments)
                                            << QStringLiteral("--listen")
                                            << QStringLiteral("127.0.0.1:0"));
    if (!process_->waitForStarted(StartMilliseconds))
        return false;
    static const QRegularExpression listening(
        QStringLiteral("^morvani-highscore: listening on http://127\\.0\\.0\\.1:(\\d+)$"),
        QRegularExpression::MultilineOption);
    const QDeadlineTimer deadline(StartMilliseconds);
    while (!deadline.hasExpired()) {
        // Output is gathered in log_ rather than matched piece by piece, as a line may arrive in
        // several reads, and Log() needs it later.
        log_ += process_->readAllStandardError();
        const auto match = listening.match(QString::fromUtf8(log_));
        if (match.hasMatch()) {
            port_ = match.captured(1).toInt();
            return true;
        }
        // Checked after the log was searched, so a server that has ended makes the wait stop early
        // instead of running to the deadline.
        if (process_->state() != QProcess::Running)
            return false;
        // Waits in short slices so that the deadline and the process state are looked at again
        // even when the server writes nothing.
        process_->waitForReadyRead(100);
    }
    return false;
}

// A server that has already ended by itself gets no signal; its exit code is still reported.
// process_ is kept, so Log() works afterwards.
int HighscoreServerProcess::Stop() {
    if (!process_)
        return -1;
    int code = -1;
    // Doubles as the flag for a forced end: its first letter stays 'c' unless the server had to be
    // killed, and only then may the exit code below be used.
    const char* how = "crashed";
    if (process_->state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(process_->processId()), SIGTERM);
        if (!process_->waitForFinished(StopMilliseconds)) {
            process_->kill();
            // Waits again after the kill so that the process is reaped and its last output can be
            // read.
            process_->waitForFinished(StopMilliseconds);
            how = "did not end after SIGTERM";
        }
    }
    log_ += process_->readAllStandardError();
    if (how[0] == 'c' && process_->exitStatus() == QProcess::NormalExit)
        code = process_->exitCode();
    // What the server said last tells why, in the test's own log.
    if (code != 0)
        qWarning("the server %s (exit code %d); its log ends:\n%s",
                 code == -1 ? how : "ended badly", code, log_.right(4000).constData());
    return code;
}

bool HighscoreServerProcess::Running() const {
    return process_ && process_->state() == QProcess::Running;
}

QString HighscoreServerProcess::BaseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

qint64 HighscoreServerProcess::PeakMemoryKiB() const {
    return Running() ? ::PeakMemoryKiB(process_->processId()) : 0;
}

qint64 PeakMemoryKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmHWM:   20480 kB" loses its 6-character label, is trimmed to "20480 kB",
    // and its first word gives 20480. A process that has ended but was not yet reaped has no such
    // line, which gives 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

QByteArray HighscoreServerProcess::Log() {
    if (process_)
        log_ += process_->readAllStandardError();
    return log_;
}

NginxSite::~NginxSite() {
    // nginx must be gone before the members are destroyed, because folder_ then deletes the
    // directory that holds its configuration, pid file and log.
    if (process_ && process_->state() == QProcess::Running) {
        process_->terminate();
        if (!process_->waitForFinished(StopMilliseconds))
            process_->kill();
        // Reaps the process after a kill; when it ended in time this returns at once.
        process_->waitForFinished(StopMilliseconds);
    }
}

// Goes through write, check and launch in that order, so a mistake in the site is reported with
// nginx's own words from the check instead of as a timeout.
bool NginxSite::Start(int serverPort, int port, int workerConnections) {
    if (!folder_.isValid()) {
        problem_ = QStringLiteral("no temporary folder");
        return false;
    }
    const QString deploy = QStringLiteral(MORVANI_DEPLOY_DIR);
    const QString folder = folder_.path();
    QProcess configure;
    // Both channels are merged so that problem_ carries whatever the script printed, on either
    // one.
    configure.setProcessChannelMode(QProcess::MergedChannels);
    configure.start(QStringLiteral("bash"),
                    {deploy + QStringLiteral("/nginx_test_config.sh"), folder,
                     deploy + QStringLiteral("/morvani-highscore.nginx"),
                     QString::number(serverPort), QString::number(port),
                     QString::number(workerConnections), QStringLiteral("ipv6")});
    if (!configure.waitForFinished() || configure.exitCode() != 0) {
        problem_ = QStringLiteral("the configuration was not written: ") +
                   QString::fromUtf8(configure.readAll());
        return false;
    }
    // /usr/sbin is often missing from an ordinary user's PATH, so the full path is tried before
    // the bare name.
    const QString nginx = QFile::exists(QStringLiteral("/usr/sbin/nginx"))
                              ? QStringLiteral("/usr/sbin/nginx")
                              : QStringLiteral("nginx");
    // The check and the real run share these arguments. With -e even errors from before the
    // configuration is read go to the temporary folder, where ErrorLog() looks.
    const QStringList arguments{QStringLiteral("-p"), folder + QLatin1Char('/'),
                                QStringLiteral("-c"), folder + QStringLiteral("/nginx.conf"),
                                QStringLiteral("-e"), folder + QStringLiteral("/error.log")};
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(nginx, QStringList{QStringLiteral("-t")} + arguments);
    if (!check.waitForFinished() || check.exitStatus() != QProcess::NormalExit ||
        check.exitCode() != 0) {
        problem_ =
            QStringLiteral("nginx -t rejects the site: ") + QString::fromUtf8(check.readAll());
        return false;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(nginx, arguments);
    if (!process_->waitForStarted(StartMilliseconds)) {
        problem_ = QStringLiteral("nginx did not start");
        return false;
    }
    // nginx writes its pid file once it listens.
    const QByteArray pid = QByteArray::number(process_->processId());
    const QDeadlineTimer deadline(StartMilliseconds);
    while (!deadline.hasExpired() && process_->state() == QProcess::Running) {
        // Opened anew in each round, as the file may not exist yet. Its content must equal the pid
        // of the process started here, so a file left by an earlier run in the same folder does
        // not count.
        QFile written(folder + QStringLiteral("/nginx.pid"));
        if (written.open(QIODevice::ReadOnly) && written.readAll().trimmed() == pid)
            return true;
        QThread::msleep(20);
    }
    problem_ = QStringLiteral("nginx did not listen: ") + QString::fromUtf8(ErrorLog()) +
               QString::fromUtf8(process_->readAll());
    return false;
}

// Empty both when nothing was logged and when there is no log file yet.
QByteArray NginxSite::ErrorLog() const {
    QFile log(folder_.filePath(QStringLiteral("error.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

ProgramRun RunHighscoreProgram(const QStringList& arguments, int timeoutMilliseconds) {
    QProcess process;
    process.start(HighscoreProgram(), WithUnverifiedShown(arguments));
    ProgramRun run;
    // False also when the program could not be launched; exitCode then keeps its -1, as it does
    // after a crash.
    if (!process.waitForFinished(timeoutMilliseconds)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    // Read after a kill too, so a test can see what a hanging program had written.
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

bool UserIds(const QString& user, uint& uid, uint& gid) {
    // The entry lies in static storage that the next lookup may overwrite, so the ids are copied
    // out at once. On failure uid and gid are left untouched.
    const passwd* entry = ::getpwnam(user.toLocal8Bit().constData());
    if (!entry)
        return false;
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    return true;
}

ThrowawayPostgres::~ThrowawayPostgres() {
    if (running_)
        Stop();
}

// Runs one command to its end; the folder must exist already. As root, a command "initdb -D x"
// becomes "runuser -u postgres -- initdb -D x", because PostgreSQL's tools refuse to run as root;
// the "--" keeps runuser from taking the options for its own.
bool ThrowawayPostgres::Run(const QStringList& command, int timeoutMilliseconds) {
    QStringList line = command;
    QString program = line.takeFirst();
    if (RunningAsRoot()) {
        line = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                           program} +
               line;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // User postgres may have no right to enter the directory the test was started in, but it owns
    // this folder.
    process.setWorkingDirectory(folder_->path());
    process.start(program, line);
    if (!process.waitForFinished(timeoutMilliseconds)) {
        process.kill();
        process.waitForFinished();
        problem_ = program + QStringLiteral(" did not end in time");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        problem_ = command.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                   QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool ThrowawayPostgres::Create() {
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                              QStringLiteral("/morvani-postgres-XXXXXX"));
    if (!folder_->isValid()) {
        problem_ = QStringLiteral("no temporary folder");
        return false;
    }
    // QTemporaryDir makes the folder accessible to its owner alone, so without the change of owner
    // initdb, run as postgres, could not write there.
    if (RunningAsRoot()) {
        QProcess chown;
        chown.start(QStringLiteral("chown"),
                    {QStringLiteral("postgres:postgres"), folder_->path()});
        if (!chown.waitForFinished() || chown.exitCode() != 0) {
            problem_ = QStringLiteral("cannot give the folder to user postgres");
            return false;
        }
    }
    if (!Run({PostgresBin + QStringLiteral("initdb"), QStringLiteral("-D"),
              folder_->filePath(QStringLiteral("data")), QStringLiteral("-U"),
              QStringLiteral("postgres"), QStringLiteral("--auth=trust"),
              QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8")}))
        return false;
    // Chosen last, so that it is still free when PostgreSQL starts.
    port_ = FreePort();
    return Start();
}

// Usable again after Stop(): port and data folder stay the same, so databases and their addresses
// outlast a restart.
bool ThrowawayPostgres::Start() {
    // fsync off: the folder is thrown away, and the tests go faster.
    const QString settings =
        QStringLiteral(
            "-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=300")
            .arg(port_)
            .arg(folder_->path());
    // -w returns only once the server takes connections, so a caller may connect right after true.
    // The settings travel as one argument behind -o, which pg_ctl hands on to the server.
    running_ = Run({PostgresBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"),
                    folder_->filePath(QStringLiteral("data")), QStringLiteral("-l"),
                    folder_->filePath(QStringLiteral("log")), QStringLiteral("-w"),
                    QStringLiteral("-o"), settings, QStringLiteral("start")});
    return running_;
}

bool ThrowawayPostgres::Stop() {
    // Cleared before the attempt, so the destructor does not try a second time.
    running_ = false;
    // Mode "fast" disconnects the clients still there; "smart" would wait for them to leave, and a
    // test may hold connections open.
    return Run({PostgresBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"),
                folder_->filePath(QStringLiteral("data")), QStringLiteral("-w"),
                QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")});
}

// The postmaster, named in its pid file, and every process it started.
bool ThrowawayPostgres::SignalAll(int signal) {
    QFile pidFile(folder_->filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        problem_ = QStringLiteral("no postmaster.pid");
        return false;
    }
    // The first line of postmaster.pid is the process id; the lines after it hold other facts.
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    std::vector<qint64> processes{postmaster};
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, not ')'.
        const QByteArray line = stat.readAll();
        // Cutting behind the last ')' makes the positions fixed: "812 (postgres) S 790 ..."
        // becomes "S 790 ...", so field 0 is the state and field 1 the parent, 790.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == postmaster)
            processes.push_back(entry.toLongLong());
    }
    for (const qint64 pid : processes)
        if (::kill(static_cast<pid_t>(pid), signal) != 0) {
            problem_ = QStringLiteral("cannot signal process %1").arg(pid);
            return false;
        }
    return true;
}

bool ThrowawayPostgres::Freeze() {
    return SignalAll(SIGSTOP);
}

// Needed before Stop() after a Freeze(): a stopped postmaster cannot act on the request to shut
// down, and pg_ctl would wait for it in vain.
bool ThrowawayPostgres::Thaw() {
    return SignalAll(SIGCONT);
}

QString ThrowawayPostgres::Password() {
    return QStringLiteral("geheim-9f3c");
}

QString ThrowawayPostgres::NewDatabase() {
    // The counter goes up before use, also when the creation then fails, so a name is not tried
    // twice: highscore_1, highscore_2 and so on.
    const QString name = QStringLiteral("highscore_%1").arg(++databases_);
    const QString connection = QStringLiteral("throwaway-postgres-admin");
    bool made = false;
    {
        // This block ends the life of the connection object and the query before removeDatabase(),
        // which otherwise warns that the connection is still in use.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(port_);
        admin.setUserName(QStringLiteral("postgres"));
        // A client must be connected to some database to create another; initdb always makes the
        // one called postgres.
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open()) {
            QSqlQuery query(admin);
            // The name is put together from a fixed word and a number, so it needs no quoting.
            made = query.exec(QStringLiteral("CREATE DATABASE ") + name);
            if (!made)
                problem_ = query.lastError().text();
        } else {
            problem_ = admin.lastError().text();
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!made)
        return QString();
    return QStringLiteral("postgresql://postgres:%1@127.0.0.1:%2/%3")
        .arg(Password())
        .arg(port_)
        .arg(name);
}

namespace {
// The first local port Linux gives to outgoing connections.
int FirstOutgoingPort() {
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    // 32768 is the usual Linux default.
    if (!range.open(QIODevice::ReadOnly))
        return 32768;
    return QString::fromLatin1(range.readAll())
        .simplified()
        .section(QLatin1Char(' '), 0, 0)
        .toInt();
}

// Binds 127.0.0.1:port (0: any) for a moment; the port bound, or 0.
int BindOnce(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    int bound = 0;
    // After binding to port 0 the kernel's choice is known only through getsockname.
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        bound = ntohs(address.sin_port);
    ::close(probe);
    return bound;
}
} // namespace

int FreePort() {
    // Below the ports of outgoing connections: one of those, free now, may be
    // any connection's on the machine by the time the caller listens on it.
    constexpr int Lowest = 10000;
    // With 32768 the draw is 10000 + (0 to 22767), so ports 10000 to 32767 are tried.
    const int below = FirstOutgoingPort();
    // The second condition also keeps the argument of bounded() positive, for a machine whose
    // outgoing range begins at 10000 or lower.
    for (int attempt = 0; attempt < 100 && below > Lowest; ++attempt)
        if (const int port = BindOnce(Lowest + QRandomGenerator::global()->bounded(below - Lowest)))
            return port;
    // The fallback may give a port from the outgoing range after all; 0 means not even that could
    // be bound.
    return BindOnce(0);
}

// The caller owns the descriptor returned and must close it.
int ConnectFrom(int port, const QByteArray& from) {
    // A colon occurs in IPv6 addresses but not in dotted IPv4 ones, so it decides the family of
    // both ends.
    const bool six = from.contains(':');
    sockaddr_storage local{}, remote{};
    socklen_t length = sizeof(sockaddr_in);
    if (six) {
        length = sizeof(sockaddr_in6);
        auto* source = reinterpret_cast<sockaddr_in6*>(&local);
        auto* target = reinterpret_cast<sockaddr_in6*>(&remote);
        source->sin6_family = target->sin6_family = AF_INET6;
        target->sin6_addr = in6addr_loopback;
        target->sin6_port = htons(static_cast<uint16_t>(port));
        if (::inet_pton(AF_INET6, from.constData(), &source->sin6_addr) != 1)
            return -1;
    } else {
        auto* source = reinterpret_cast<sockaddr_in*>(&local);
        auto* target = reinterpret_cast<sockaddr_in*>(&remote);
        source->sin_family = target->sin_family = AF_INET;
        target->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target->sin_port = htons(static_cast<uint16_t>(port));
        if (!from.isEmpty() && ::inet_pton(AF_INET, from.constData(), &source->sin_addr) != 1)
            return -1;
    }
    const int socket = ::socket(six ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if ((!from.isEmpty() && ::bind(socket, reinterpret_cast<sockaddr*>(&local), length) != 0) ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&remote), length) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// The answer holds whatever arrived, also when time ran out, so a value does not mean the answer
// is complete.
std::optional<QByteArray> HttpExchange(int port, const QByteArray& request, int timeoutMilliseconds,
                                       qint64* silentBeforeClose) {
    const int socket = ConnectFrom(port);
    if (socket < 0)
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    qsizetype sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a connection closed by the server into an error return; otherwise
        // SIGPIPE would end the whole test program.
        const ssize_t n = ::send(socket, request.constData() + sent,
                                 static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
        // A failed send only ends the sending: a server may answer and close before it has read
        // the whole request, and that answer is still read below.
        if (n <= 0)
            break;
        sent += n;
    }
    QByteArray answer;
    char buffer[4096];
    qint64 lastReceived = 0;
    if (silentBeforeClose)
        *silentBeforeClose = -1;
    for (;;) {
        // Recomputed in each round, so the limit holds for the exchange as a whole and not for
        // each piece received.
        const qint64 left = timeoutMilliseconds - clock.elapsed();
        pollfd watched{socket, POLLIN, 0};
        if (left <= 0 || ::poll(&watched, 1, static_cast<int>(left)) <= 0)
            break;
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        // 0 is an orderly close, a negative value an error such as a reset; both count as closed.
        // With the last bytes at 40 ms and the close at 5040 ms, the silence is 5000.
        if (got <= 0) {
            if (silentBeforeClose)
                *silentBeforeClose = clock.elapsed() - lastReceived;
            break;
        }
        answer.append(buffer, got);
        lastReceived = clock.elapsed();
    }
    ::close(socket);
    return answer;
}

QByteArray SubmissionRequest(const QByteArray& body) {
    return "POST /highscore/add_score.php HTTP/1.0\r\n"
           "Connection: keep-alive\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\nHost: 127.0.0.1\r\n\r\n" + body;
}

QByteArray GetRequest(const QByteArray& target) {
    return "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
}

int StatusOf(const QByteArray& answer) {
    if (!answer.startsWith("HTTP/1."))
        return 0;
    // In "HTTP/1.1 200 OK" the version and its blank take 9 characters, so the next three are the
    // code, 200.
    return answer.mid(9, 3).toInt();
}

QByteArray BodyOf(const QByteArray& answer) {
    // The first empty line ends the head, so later ones belong to the body. The body is returned
    // as it was sent, without undoing any transfer encoding.
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

Tricklers::Tricklers(int port, const QStringList& addresses, int count, int intervalMilliseconds,
                     Trickled trickled) {
    // With 3 addresses and 5 connections the indexes are 0, 1, 2, 0, 1. The max() avoids a
    // division by zero for an empty list, whose value() is an empty address, meaning any.
    // Connections that fail are left out, so Connected() may be below count.
    for (int i = 0; i < count; ++i) {
        const int socket = ConnectFrom(
            port, addresses.value(i % std::max<qsizetype>(1, addresses.size())).toLatin1());
        if (socket >= 0) {
            sockets_.push_back(socket);
            ++connected_;
        }
    }
    // Started last: from here until the join, sockets_ belongs to the thread alone and needs no
    // lock.
    thread_ = std::thread(
        [this, intervalMilliseconds, trickled] { Trickle(intervalMilliseconds, trickled); });
}

Tricklers::~Tricklers() {
    // The flag must be set before the join, or the thread would not end; only after the join may
    // the sockets be closed here.
    stopping_ = true;
    thread_.join();
    for (const int socket : sockets_)
        if (socket >= 0)
            ::close(socket);
}

bool Tricklers::WaitUntilClosed(int count, int timeoutMilliseconds) const {
    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (closed_ < count && !deadline.hasExpired())
        QThread::msleep(10);
    // Asked once more, as the last connection may have closed just while the deadline passed.
    return closed_ >= count;
}

void Tricklers::Trickle(int intervalMilliseconds, Trickled trickled) {
    // A head that grows by a header line of its own without end; or a whole
    // head whose body is longer than it will ever get.
    const QByteArray head = "POST /highscore/add_score.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    const QByteArray bodyHead = "POST /highscore/add_score.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 4000\r\n\r\n";
    QElapsedTimer clock;
    clock.start();
    qint64 nextRound = 0;
    // sent counts rounds, not bytes: it picks the next byte of the head, and in body mode tells
    // the first round, which sends the whole head, from later ones.
    for (qsizetype sent = 0; !stopping_;) {
        if (clock.elapsed() >= nextRound) {
            // Once the head is used up, each further 'a' lengthens the value of X-Slow, and no
            // line end follows.
            const QByteArray piece = trickled == Trickled::Body
                                         ? (sent == 0 ? bodyHead : QByteArray("a"))
                                         : QByteArray(1, sent < head.size() ? head[sent] : 'a');
            ++sent;
            for (int& socket : sockets_)
                if (socket >= 0 &&
                    ::send(socket, piece.constData(), static_cast<size_t>(piece.size()),
                           MSG_NOSIGNAL) != piece.size()) {
                    ::close(socket);
                    // -1 marks the slot as closed, so it is skipped from now on and not closed or
                    // counted twice.
                    socket = -1;
                    ++closed_;
                }
            ++rounds_;
            // Added to the planned time, not to the present one, so delays do not add up: with 100
            // ms the rounds fall due at 0, 100, 200.
            nextRound += intervalMilliseconds;
        }
        // Built anew in each pass, since sockets may have been closed in the last one. When none
        // is left, poll only serves as a pause.
        std::vector<pollfd> watched;
        for (const int socket : sockets_)
            if (socket >= 0)
                watched.push_back({socket, POLLIN, 0});
        const qint64 untilRound = std::max<qint64>(0, nextRound - clock.elapsed());
        // At most 20 ms, however long the interval, so that stopping_ is noticed soon and the
        // destructor does not hang.
        if (::poll(watched.data(), watched.size(),
                   static_cast<int>(std::min<qint64>(untilRound, 20))) <= 0)
            continue;
        for (const pollfd& ready : watched) {
            // Not compared with POLLIN, because poll also reports errors and hangups, which were
            // not asked for; recv then returns 0 or less.
            if (ready.revents == 0)
                continue;
            char answer[512];
            // Read until it closes; a body answered early (nginx's 429) is
            // discarded as long as it comes, so the answer ends it.
            if (::recv(ready.fd, answer, sizeof answer, 0) > 0 && trickled == Trickled::Head)
                continue;
            // watched holds only copies of the descriptors, so the slot in sockets_ is found again
            // by number.
            for (int& socket : sockets_)
                if (socket == ready.fd) {
                    ::close(socket);
                    socket = -1;
                    ++closed_;
                }
        }
    }
}

ListenQueueState ListenQueue(int port, qint64 inNetworkOf) {
    QProcess ss;
    const QStringList arguments{QStringLiteral("-Hltn"), QStringLiteral("sport = :%1").arg(port)};
    if (inNetworkOf > 0) {
        // Not root: its namespace is in a user namespace of its own (OwnNetwork).
        QStringList enter{QStringLiteral("--target"), QString::number(inNetworkOf),
                          QStringLiteral("--net")};
        if (!RunningAsRoot())
            enter << QStringLiteral("--user") << QStringLiteral("--preserve-credentials");
        ss.start(QStringLiteral("nsenter"), enter << QStringLiteral("ss") << arguments);
    } else
        ss.start(QStringLiteral("ss"), arguments);
    ListenQueueState state;
    // Without ss or nsenter this fails and both numbers stay -1.
    if (!ss.waitForFinished())
        return state;
    // "LISTEN RECV-Q SEND-Q ADDRESS PEER": a listening socket's Send-Q is its backlog.
    const QList<QByteArray> columns = ss.readAllStandardOutput().simplified().split(' ');
    if (columns.value(0) == "LISTEN") {
        state.waiting = columns.value(1).toInt();
        state.backlog = columns.value(2).toInt();
    }
    return state;
}
