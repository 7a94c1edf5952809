#include "BenchSupport.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>
#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString PostgresBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
} // namespace

double Percentile(std::vector<double> samples, double share) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<size_t>(std::ceil(share * double(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

double SecondsFromEnvironment(const char* name, double fallback) {
    bool ok = false;
    const double seconds = qEnvironmentVariable(name).toDouble(&ok);
    return ok && seconds > 0 ? seconds : fallback;
}

int ConnectLoopback(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A server that stops reading or answering fails the run, not hangs it.
    const timeval patience{30, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

int HttpStatus(int port, const QByteArray& request) {
    const int socket = ConnectLoopback(port);
    QByteArray answer;
    if (socket >= 0 && ::send(socket, request.constData(), static_cast<size_t>(request.size()),
                              MSG_NOSIGNAL) == request.size()) {
        char buffer[16384];
        for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, got);
    }
    if (socket >= 0)
        ::close(socket);
    return answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0;
}

qint64 PeakMemoryKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

BenchPostgres::~BenchPostgres() {
    if (running_)
        Run({PostgresBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"),
             folder_->filePath(QStringLiteral("data")), QStringLiteral("-w"), QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("stop")});
}

bool BenchPostgres::Run(const QStringList& command) {
    QStringList line = command;
    QString program = line.takeFirst();
    if (::geteuid() == 0) {
        line = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                           program} +
               line;
        program = QStringLiteral("runuser");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder_->path());
    process.start(program, line);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        problem_ = command.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                   QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

QString BenchPostgres::Start() {
    folder_ = std::make_unique<QTemporaryDir>();
    if (!folder_->isValid())
        return problem_ = QStringLiteral("no temporary folder"), QString();
    if (::geteuid() == 0 &&
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("postgres:postgres"), folder_->path()}) != 0)
        return problem_ = QStringLiteral("cannot give the folder to user postgres"), QString();
    // A port that is free now: bound once, then let go.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(probe);
    const QString data = folder_->filePath(QStringLiteral("data"));
    if (!Run({PostgresBin + QStringLiteral("initdb"), QStringLiteral("-D"), data,
              QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--auth=trust"),
              QStringLiteral("--no-sync")}))
        return QString();
    running_ = Run({PostgresBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data,
                    QStringLiteral("-l"), folder_->filePath(QStringLiteral("log")),
                    QStringLiteral("-w"), QStringLiteral("-o"),
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                   "-c max_connections=300")
                        .arg(port)
                        .arg(folder_->path()),
                    QStringLiteral("start")});
    if (!running_)
        return QString();
    bool made = false;
    {
        QSqlDatabase admin =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(port);
        admin.setUserName(QStringLiteral("postgres"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open()) {
            QSqlQuery query(admin);
            made = query.exec(QStringLiteral("CREATE DATABASE highscore"));
            if (!made)
                problem_ = query.lastError().text();
        } else {
            problem_ = admin.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
    return made ? QStringLiteral("postgresql://postgres:bench@127.0.0.1:%1/highscore").arg(port)
                : QString();
}
