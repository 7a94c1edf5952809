#pragma once
// A server the benchmark measures: started with `--listen 127.0.0.1:0`, it
// prints "NAME: listening on http://HOST:PORT" on stderr. Its stderr (one line
// per request, tens of thousands in a run) goes to a file, so that a full pipe
// never holds it up.

#include <QProcess>
#include <QString>
#include <QStringList>

class ListeningProcess {
public:
    // Starts `program` and waits until it listens; Port() is 0 when it did not.
    ListeningProcess(const QString& program, const QStringList& arguments, const QString& logFile);
    ~ListeningProcess();
    ListeningProcess(const ListeningProcess&) = delete;
    ListeningProcess& operator=(const ListeningProcess&) = delete;

    int Port() const { return port_; }
    qint64 Pid() const { return process_.processId(); }
    QString Log() const; // what it wrote on stderr so far

private:
    QProcess process_;
    QString logFile_;
    int port_ = 0;
};
