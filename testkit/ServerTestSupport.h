#pragma once
// Helpers for tests of the highscore server: the real morvani-highscore on a
// free local port, a throwaway PostgreSQL of the test's own, and plain HTTP
// exchanges over real sockets, usable from any thread.

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// The program under test, as built.
QString HighscoreProgram();

// Most tests of the server send scores without a game's record: they run it
// with the unverified entries listed (marked), unless they name
// --unverified themselves. HighscoreServerProcess::Start and
// RunHighscoreProgram pass every argument through this.
QStringList WithUnverifiedShown(const QStringList& arguments);

// A network namespace of its own for the calling thread (and what it starts
// after): loopback alone, up, and net.core.somaxconn as given (0: as the
// kernel sets it in a new namespace). As root; anyone else gets a user
// namespace of their own around it, as root there. Made ready here; Enter()
// makes only system calls, so a child may call it between fork and exec, and
// a test's main thread before it starts any other.
class OwnNetwork {
public:
    explicit OwnNetwork(int somaxconn = 0);
    // False when the system refused.
    bool Enter() const;

private:
    QByteArray somaxconn_, uidMap_, gidMap_;
    bool asRoot_ = true;
};

// The real server program. Start() adds "--listen 127.0.0.1:0" and waits for
// its line "morvani-highscore: listening on http://127.0.0.1:PORT".
class HighscoreServerProcess {
public:
    HighscoreServerProcess() = default;
    ~HighscoreServerProcess(); // stops it if still running
    HighscoreServerProcess(const HighscoreServerProcess&) = delete;
    HighscoreServerProcess& operator=(const HighscoreServerProcess&) = delete;

    // False when it did not report listening within a few seconds; Log() says why.
    bool Start(const QStringList& arguments);
    // Start() runs it as this user (a test run as root, to whom no file is
    // read-only); call before Start().
    void RunAs(const QString& user) { user_ = user; }
    // Start() runs it with at most `count` open descriptors, a limit it
    // cannot raise; call before Start().
    void LimitDescriptors(int count) { descriptors_ = count; }
    // Start() runs it in a network namespace of its own (see OwnNetwork),
    // with `somaxconn`; only ListenQueue(port, Pid()) sees its socket. Call
    // before Start().
    void InOwnNetwork(int somaxconn) { ownNetwork_ = somaxconn; }
    qint64 Pid() const { return process_ ? process_->processId() : 0; }
    // SIGTERM, then waits; the exit code, or -1 when it crashed or had to be killed.
    int Stop();
    bool Running() const;

    int Port() const { return port_; }
    QString BaseUrl() const; // "http://127.0.0.1:PORT"
    // The most memory it has held so far (VmHWM), in KiB; 0 when not running.
    qint64 PeakMemoryKiB() const;
    // Everything it wrote to stderr so far.
    QByteArray Log();

private:
    std::unique_ptr<QProcess> process_;
    QByteArray log_;
    int port_ = 0;
    QString user_;
    int descriptors_ = 0;
    int ownNetwork_ = -1;
};

// Debian's nginx with the shipped site (server/deploy/) in front of a server
// on 127.0.0.1:serverPort, listening on 127.0.0.1:port and [::1]:port, one
// worker with `workerConnections`, as server/deploy/nginx_test_config.sh
// writes it, everything in a temporary folder of its own.
class NginxSite {
public:
    NginxSite() = default;
    ~NginxSite(); // stopped
    NginxSite(const NginxSite&) = delete;
    NginxSite& operator=(const NginxSite&) = delete;

    // Checks the configuration with nginx -t, then starts nginx and waits
    // until it listens; false with Problem() saying why.
    bool Start(int serverPort, int port, int workerConnections);
    QString Problem() const { return problem_; }
    // What nginx has logged so far (its level "info" and above).
    QByteArray ErrorLog() const;

private:
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> process_;
    QString problem_;
};

// One run of the program to its end (the maker's tools, bad command lines).
struct ProgramRun {
    int exitCode = -1; // -1 when it crashed or did not end in time
    QByteArray out, err;
};
ProgramRun RunHighscoreProgram(const QStringList& arguments, int timeoutMilliseconds = 30000);

// A user's ids, for files that user must own; false when there is no such user.
bool UserIds(const QString& user, uint& uid, uint& gid);

// A PostgreSQL server in a temporary folder, on a free port, with its socket
// in that folder; run as user postgres when the test runs as root.
class ThrowawayPostgres {
public:
    ThrowawayPostgres() = default;
    ~ThrowawayPostgres(); // stopped and removed
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    // initdb and start; false with Problem() saying why.
    bool Create();
    bool Start();
    bool Stop();
    // Every process of the cluster stopped by SIGSTOP (the kernel still
    // takes connections and bytes for it, nothing answers), and let go on.
    bool Freeze();
    bool Thaw();
    QString Problem() const { return problem_; }
    int Port() const { return port_; }

    // A fresh, empty database; its address as --database takes it, or empty.
    QString NewDatabase();
    // The password in every address (the server trusts any, but it must
    // never show in a log).
    static QString Password();

private:
    bool Run(const QStringList& command, int timeoutMilliseconds = 60000);
    bool SignalAll(int signal);

    std::unique_ptr<QTemporaryDir> folder_;
    QString problem_;
    int port_ = 0;
    int databases_ = 0;
    bool running_ = false;
};

// The most memory process `pid` has held so far (VmHWM), in KiB; 0 when unknown.
qint64 PeakMemoryKiB(qint64 pid);

// A port on 127.0.0.1 that nothing holds right now, and that no outgoing
// connection takes meanwhile.
int FreePort();

// Sends `request` to 127.0.0.1:port and reads until the server closes or
// `timeoutMilliseconds` pass; none when it could not connect. POSIX sockets,
// so it may run on any thread. `silentBeforeClose`, when given, is how long
// the server sent nothing before it closed (-1: it did not close): a server
// that keeps the connection for another request waits its keep-alive time.
std::optional<QByteArray> HttpExchange(int port, const QByteArray& request,
                                       int timeoutMilliseconds = 10000,
                                       qint64* silentBeforeClose = nullptr);

// A submission as the game posts it (HTTP/1.0), with `body`.
QByteArray SubmissionRequest(const QByteArray& body);
// A GET with HTTP/1.0, so the server closes after its answer.
QByteArray GetRequest(const QByteArray& target);

// The status code of an answer, 0 when there is none.
int StatusOf(const QByteArray& answer);
// The body after the head.
QByteArray BodyOf(const QByteArray& answer);

// Connections from the given local addresses (127.0.x.y, or IPv6 ones to
// [::1]), the i-th from addresses[i % size], each sending one more byte of a
// request head that never ends every `intervalMilliseconds` (or, for a body,
// a submission's whole head first and then one more byte of its body that
// never ends), on a thread of their own, until destroyed.
class Tricklers {
public:
    enum class Trickled { Head, Body };
    Tricklers(int port, const QStringList& addresses, int count, int intervalMilliseconds,
              Trickled trickled = Trickled::Head);
    ~Tricklers();
    Tricklers(const Tricklers&) = delete;
    Tricklers& operator=(const Tricklers&) = delete;

    int Connected() const { return connected_; }
    // Connections the server has closed so far (or answered: it answers a
    // request head that never ended only to close; an answered body is
    // closed here, as it is not read to its end).
    int ClosedByServer() const { return closed_; }
    // How often every open connection has been sent a byte.
    int Rounds() const { return rounds_; }
    // Waits until at least `count` connections were closed by the server; false
    // when that had not happened after `timeoutMilliseconds`.
    bool WaitUntilClosed(int count, int timeoutMilliseconds) const;

private:
    void Trickle(int intervalMilliseconds, Trickled trickled);

    std::vector<int> sockets_;
    std::atomic<int> connected_{0}, closed_{0}, rounds_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A socket connected to 127.0.0.1:port from `from` (any local address when
// empty), or to [::1]:port from an IPv6 `from`; -1 when it could not connect.
int ConnectFrom(int port, const QByteArray& from = QByteArray());

// The listening socket on port `port` as ss shows it: connections waiting
// to be taken, and the longest queue it may have; -1 each when not found.
// In the network namespace of process `inNetworkOf` when given.
struct ListenQueueState {
    int waiting = -1;
    int backlog = -1;
};
ListenQueueState ListenQueue(int port, qint64 inNetworkOf = 0);
