#include "ServerProcesses.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

namespace {
// A program that has not said where it listens after this long has failed.
constexpr int StartMilliseconds = 20000;
// How long a program may take to stop when asked to before it is killed.
constexpr int StopMilliseconds = 10000;

// Where pg_ctl lives: on the PATH, or where Debian's postgresql puts it.
QString PostgresBinaries() {
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pg_ctl"));
    if (!onPath.isEmpty())
        return QFileInfo(onPath).canonicalPath();
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    const QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = found.crbegin(); it != found.crend(); ++it)
        if (QFile::exists(versions.filePath(*it + QStringLiteral("/bin/pg_ctl"))))
            return versions.filePath(*it + QStringLiteral("/bin"));
    return QString();
}
} // namespace

ListeningProcess::ListeningProcess(const QString& program, const QStringList& arguments,
                                   const QString& logFile)
    : logFile_(logFile) {
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(logFile_);
    process_.start(program, arguments);
    if (!process_.waitForStarted(StartMilliseconds))
        return;
    static const QRegularExpression listening(
        QStringLiteral(": listening on http://[^\\s:]+:(\\d+)"));
    const QDeadlineTimer deadline(StartMilliseconds);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        const QRegularExpressionMatch match = listening.match(Log());
        if (match.hasMatch()) {
            port_ = match.captured(1).toInt();
            return;
        }
        QThread::msleep(20);
    }
}

ListeningProcess::~ListeningProcess() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(StopMilliseconds)) {
        process_.kill();
        process_.waitForFinished(StopMilliseconds);
    }
}

QString ListeningProcess::Log() const {
    QFile log(logFile_);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

ThrowawayPostgres::ThrowawayPostgres() : binaries_(PostgresBinaries()) {
    if (binaries_.isEmpty()) {
        error_ = QStringLiteral("pg_ctl not found (Debian package postgresql)");
        return;
    }
    if (!folder_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    // PostgreSQL refuses to run as root.
    if (geteuid() == 0) {
        const passwd* postgres = getpwnam("postgres");
        if (postgres == nullptr || chown(QFile::encodeName(folder_.path()).constData(),
                                         postgres->pw_uid, postgres->pw_gid) != 0) {
            error_ = QStringLiteral("as root, the user postgres must own the data folder");
            return;
        }
        asPostgresUser_ = true;
    }
    const QString data = folder_.filePath(QStringLiteral("data"));
    if (!Run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
              QStringLiteral("--auth=trust"), QStringLiteral("--encoding=UTF8"),
              QStringLiteral("--no-locale")}))
        return;
    // A port taken between the probe and the start is simply tried again.
    for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
        port_ = FreeLocalPort();
        running_ = Run(QStringLiteral("pg_ctl"),
                       {QStringLiteral("-D"), data, QStringLiteral("-l"),
                        folder_.filePath(QStringLiteral("postgres.log")), QStringLiteral("-w"),
                        QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                        QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1")
                            .arg(port_)
                            .arg(folder_.path()),
                        QStringLiteral("start")});
    }
}

ThrowawayPostgres::~ThrowawayPostgres() {
    if (running_)
        Run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
}

QString ThrowawayPostgres::Url() const {
    // Trusted locally, so any password does; the server's address wants one.
    return QStringLiteral("postgresql://postgres:throwaway@127.0.0.1:%1/postgres").arg(port_);
}

bool ThrowawayPostgres::Run(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = binaries_ + QLatin1Char('/') + tool;
    if (asPostgresUser_)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), program} +
                          arguments);
    else
        process.start(program, arguments);
    const bool done = process.waitForFinished(120000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!done)
        error_ = tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return done;
}

int FreeLocalPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
