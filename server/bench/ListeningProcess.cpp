/*
 * Runs a server as a child process and learns its port by rereading its stderr log until the
 * listening line appears, then stops it on destruction.
 */
#include "ListeningProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {
// A program that has not said where it listens after this long has failed.
constexpr int StartMilliseconds = 20000;
// How long a program may take to stop when asked to before it is killed.
constexpr int StopMilliseconds = 10000;
} // namespace

ListeningProcess::ListeningProcess(const QString& program, const QStringList& arguments,
                                   const QString& logFile)
    : logFile_(logFile) {
    process_.setStandardOutputFile(QProcess::nullDevice());
    // Redirections must be set before start(); later changes do not reach a running child.
    process_.setStandardErrorFile(logFile_);
    // Port 0 lets the system pick a free port, so several servers can run side by side.
    process_.start(program, QStringList(arguments)
                                << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0"));
    if (!process_.waitForStarted(StartMilliseconds))
        return;
    static const QRegularExpression listening(
        QStringLiteral(": listening on http://127\\.0\\.0\\.1:(\\d+)"));
    // A new 20 s, separate from the wait for the start above.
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
    // A polite request first; with the kill below, stopping can take up to twice StopMilliseconds.
    process_.terminate();
    if (!process_.waitForFinished(StopMilliseconds)) {
        process_.kill();
        process_.waitForFinished(StopMilliseconds);
    }
}

QString ListeningProcess::Log() const {
    // An unreadable file gives an empty string, which the constructor's loop treats as "not
    // listening yet".
    QFile log(logFile_);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
