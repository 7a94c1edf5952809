#pragma once
// The server benchmark's own small helpers: statistics over samples, one HTTP
// exchange over a plain socket, a throwaway PostgreSQL, and a process's peak
// memory. Nothing here is shared with the game's benchmarks or the tests.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// The value below which `share` (0..1) of the samples lie (nearest rank).
double Percentile(std::vector<double> samples, double share);

// A duration in seconds from the environment, for a quick run; `fallback` otherwise.
double SecondsFromEnvironment(const char* name, double fallback);

// A new connection to 127.0.0.1:port, or -1.
int ConnectLoopback(int port);

// Sends `request` on a new connection to 127.0.0.1:port and reads the answer
// until the server closes; its status, 0 for none.
int HttpStatus(int port, const QByteArray& request);

// The most memory process `pid` has held so far (VmHWM), in KiB; 0 when unknown.
qint64 PeakMemoryKiB(qint64 pid);

// A PostgreSQL server in a temporary folder on a free port, fsync off, run as
// user postgres when the benchmark runs as root; stopped and removed at the end.
class BenchPostgres {
public:
    BenchPostgres() = default;
    ~BenchPostgres();
    BenchPostgres(const BenchPostgres&) = delete;
    BenchPostgres& operator=(const BenchPostgres&) = delete;

    // A fresh database's address as --database takes it, or empty with
    // Problem() saying why.
    QString Start();
    QString Problem() const { return problem_; }

private:
    bool Run(const QStringList& command);

    std::unique_ptr<QTemporaryDir> folder_;
    QString problem_;
    bool running_ = false;
};
