#pragma once
// The processes the server benchmark measures and needs: a program that
// listens on a port of its own choice and says so on stderr, and a throwaway
// PostgreSQL in a temporary folder.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A server program started with `--listen 127.0.0.1:0`, which prints
// "NAME: listening on http://HOST:PORT" on stderr. Its stderr (one line per
// request) goes to a file, so that a full pipe never slows it down.
class ListeningProcess {
public:
    // Starts `program` and waits until it listens; Port() is 0 when it did not.
    ListeningProcess(const QString& program, const QStringList& arguments, const QString& logFile);
    ~ListeningProcess();
    ListeningProcess(const ListeningProcess&) = delete;
    ListeningProcess& operator=(const ListeningProcess&) = delete;

    int Port() const { return port_; }
    QString Log() const; // what it wrote on stderr so far

private:
    QProcess process_;
    QString logFile_;
    int port_ = 0;
};

// A PostgreSQL of its own: initdb in a temporary folder, started with pg_ctl on
// a free local port, stopped and removed at the end. As root it runs as the
// user "postgres", which PostgreSQL insists on.
class ThrowawayPostgres {
public:
    ThrowawayPostgres();
    ~ThrowawayPostgres();
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    bool Running() const { return running_; }
    QString Error() const { return error_; }
    int Port() const { return port_; }
    // The address for the server's --database.
    QString Url() const;

private:
    bool Run(const QString& tool, const QStringList& arguments);

    QTemporaryDir folder_;
    QString binaries_;
    bool asPostgresUser_ = false;
    int port_ = 0;
    bool running_ = false;
    QString error_;
};

// A local TCP port that nobody listened on a moment ago.
int FreeLocalPort();
