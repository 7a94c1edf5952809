/*
 * Plays an HTTP server over real sockets, with the socket work on the server's own thread and the
 * results read from the test's thread. Accept gives a connection its script, Received collects
 * bytes until WholeRequest is satisfied, Answer sends the scripted bytes and SendMore the rest,
 * then closes or resets. Shared is the meeting point: the worker writes to it under the mutex and
 * wakes `changed`, and Request and WaitForClose sleep on that condition until their connection is
 * far enough.
 */
#include "ScriptedHttpServer.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWaitCondition>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {
constexpr int WaitMilliseconds = 5000;
constexpr qint64 FillerPiece = 64 * 1024;
constexpr qint64 MostQueued = 4 * FillerPiece; // keeps an endless body from piling up here
// Time for the bytes sent to arrive before a reset, which would discard them.
constexpr int ResetDelayMilliseconds = 100;

// Closes the connection abortively: the peer's next read fails with a reset.
void Reset(QTcpSocket& socket) {
    // A linger time of zero makes closing drop what is unsent and send a reset in place of the
    // orderly end. It must be set while the descriptor is still open, so before abort().
    linger abortive{};
    abortive.l_onoff = 1;
    abortive.l_linger = 0;
#ifdef Q_OS_WIN
    setsockopt(SOCKET(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER,
               reinterpret_cast<const char*>(&abortive), sizeof abortive);
#else
    setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
#endif
    socket.abort();
}

// Whether `bytes` hold a whole request: the head and as much body as it announced.
bool WholeRequest(const QByteArray& bytes) {
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Without the header the length stays 0 and the blank line ends the request. With it, a head
    // end at 80 and a length of 20 need 80 + 4 + 20 = 104 bytes.
    qsizetype length = 0;
    for (const QByteArray& line : bytes.left(headEnd).split('\n')) {
        const QByteArray header = line.trimmed();
        if (header.toLower().startsWith("content-length:"))
            length = header.mid(15).trimmed().toLongLong();
    }
    return bytes.size() >= headEnd + 4 + length;
}
} // namespace

// What the server's thread and the test's thread share.
struct ScriptedHttpServer::Shared {
    QList<Script> scripts;
    mutable QMutex mutex;
    mutable QWaitCondition changed;
    QList<QByteArray> received; // per connection
    QList<bool> complete;
    QList<bool> closed;
    std::function<void()> onRequest;
};

class ScriptedHttpServer::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    quint16 Listen() {
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            qFatal("the test server cannot listen");
        connect(server_, &QTcpServer::newConnection, this, &Worker::Accept);
        return server_->serverPort();
    }

    void Stop() { qDeleteAll(findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly)); }

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        int index = 0;
        Script script;
        QByteArray request;
        bool answering = false;
        bool answerQueued = false;
        qsizetype dripped = 0;
        qint64 moreLeft = 0;
        bool closing = false;
        QByteArray filler; // the script's bytes after the answer, repeated to about a piece
    };

    void Accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            socket->setParent(this);
            // The handlers below hold shares of this state, so it lives as long as the socket's
            // connections to them do.
            auto connection = std::make_shared<Connection>();
            connection->socket = socket;
            {
                QMutexLocker lock(&shared_->mutex);
                connection->index = static_cast<int>(shared_->received.size());
                connection->script = shared_->scripts.at(
                    std::min<qsizetype>(connection->index, shared_->scripts.size() - 1));
                shared_->received.append(QByteArray());
                shared_->complete.append(false);
                shared_->closed.append(false);
                shared_->changed.wakeAll();
            }
            connection->moreLeft = connection->script.moreBodyBytes;
            // For a one-byte `more` this gives 65536 / 1 + 1 = 65537 bytes. For an empty one max()
            // avoids a division by zero, and clearing moreLeft below keeps SendMore from looping
            // forever on writes of nothing.
            connection->filler = connection->script.more.repeated(
                FillerPiece / std::max<qsizetype>(connection->script.more.size(), 1) + 1);
            if (connection->filler.isEmpty())
                connection->moreLeft = 0;
            connect(socket, &QTcpSocket::readyRead, socket,
                    [this, connection] { Received(*connection); });
            connect(socket, &QTcpSocket::bytesWritten, socket,
                    [this, connection] { SendMore(*connection); });
            connect(socket, &QTcpSocket::disconnected, socket,
                    [this, connection] { Closed(*connection); });
            // A peer that left before the handlers were connected brings no further signal, so its
            // end is recorded here.
            if (socket->state() != QAbstractSocket::ConnectedState)
                Closed(*connection);
        }
    }

    void Received(Connection& connection) {
        const QByteArray bytes = connection.socket->readAll();
        connection.request += bytes;
        const bool whole = !connection.answering && WholeRequest(connection.request);
        {
            QMutexLocker lock(&shared_->mutex);
            shared_->received[connection.index] += bytes;
            if (whole)
                shared_->complete[connection.index] = true;
            shared_->changed.wakeAll();
        }
        if (!whole)
            return;
        connection.answering = true;
        // Copied under the lock but called without it: the mutex is not recursive, and the action
        // may itself ask this server for Connections() or Request().
        std::function<void()> onRequest;
        {
            QMutexLocker lock(&shared_->mutex);
            onRequest = shared_->onRequest;
        }
        if (onRequest)
            onRequest();
        Answer(connection);
    }

    void Answer(Connection& connection) {
        const Script& script = connection.script;
        if (script.dripMilliseconds <= 0 || script.answer.isEmpty()) {
            connection.socket->write(script.answer);
            connection.answerQueued = true;
            // Called directly, because an empty answer writes nothing and so would bring no
            // bytesWritten to start the rest.
            SendMore(connection);
            return;
        }
        auto* drip = new QTimer(connection.socket);
        drip->setInterval(script.dripMilliseconds);
        connect(drip, &QTimer::timeout, connection.socket, [this, &connection, drip] {
            connection.socket->write(connection.script.answer.mid(connection.dripped++, 1));
            if (connection.dripped < connection.script.answer.size())
                return;
            drip->stop();
            connection.answerQueued = true;
            SendMore(connection);
        });
        drip->start();
    }

    void SendMore(Connection& connection) {
        if (!connection.answerQueued || connection.closing)
            return;
        QTcpSocket& socket = *connection.socket;
        // Writes until about 256 KiB are waiting; bytesWritten then calls this again to refill.
        // With 100000 bytes left and a filler of 65537, the pieces are 65537 and 34463.
        while (connection.moreLeft != 0 && socket.bytesToWrite() < MostQueued &&
               socket.state() == QAbstractSocket::ConnectedState) {
            const qint64 whole = connection.filler.size();
            const qint64 piece =
                connection.moreLeft < 0 ? whole : std::min(whole, connection.moreLeft);
            socket.write(connection.filler.left(piece));
            if (connection.moreLeft > 0)
                connection.moreLeft -= piece;
        }
        // The reset is looked at first, so it wins although closeAfter is true by default.
        // `closing` stops a later bytesWritten from arming a second timer.
        if (connection.moreLeft == 0 && connection.script.resetAfter) {
            connection.closing = true;
            QTimer::singleShot(ResetDelayMilliseconds, &socket, [&socket] { Reset(socket); });
            return;
        }
        if (connection.moreLeft == 0 && connection.script.closeAfter) {
            connection.closing = true;
            socket.disconnectFromHost(); // once everything queued is sent
        }
    }

    void Closed(Connection& connection) {
        {
            QMutexLocker lock(&shared_->mutex);
            // A connection that ends early counts as complete too, so Request returns what did
            // arrive instead of waiting out its time.
            shared_->complete[connection.index] = true;
            shared_->closed[connection.index] = true;
            shared_->changed.wakeAll();
        }
        connection.socket->deleteLater();
    }

    std::shared_ptr<Shared> shared_;
    QTcpServer* server_ = nullptr;
};

ScriptedHttpServer::ScriptedHttpServer(QList<Script> scripts)
    : shared_(std::make_shared<Shared>()), worker_(new Worker(shared_)) {
    // Accept picks the script at size() - 1 at most, which needs at least one script.
    if (scripts.isEmpty())
        scripts.append(Script());
    shared_->scripts = std::move(scripts);
    worker_->moveToThread(&thread_);
    thread_.start();
    // Blocks until the worker listens in its own thread, so the port is known when the constructor
    // returns.
    QMetaObject::invokeMethod(
        worker_, [this] { port_ = worker_->Listen(); }, Qt::BlockingQueuedConnection);
}

ScriptedHttpServer::~ScriptedHttpServer() {
    // The sockets and their timers must be deleted in the thread they live in, while its event
    // loop still runs; the worker itself goes only after the thread has ended.
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->Stop(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete worker_;
}

QString ScriptedHttpServer::BaseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

int ScriptedHttpServer::Connections() const {
    QMutexLocker lock(&shared_->mutex);
    return static_cast<int>(shared_->received.size());
}

QByteArray ScriptedHttpServer::Request(int i) const {
    QMutexLocker lock(&shared_->mutex);
    // One deadline serves the whole loop, so wake-ups caused by other connections don't extend the
    // wait. The index is checked first because connection i may not have come yet. A timeout
    // returns an empty array, as does a connection that closed without sending.
    const QDeadlineTimer deadline(WaitMilliseconds);
    while (!(i < shared_->complete.size() && shared_->complete[i]))
        if (!shared_->changed.wait(&shared_->mutex, deadline))
            return QByteArray();
    return shared_->received[i];
}

bool ScriptedHttpServer::WaitForClose(int i) const {
    QMutexLocker lock(&shared_->mutex);
    const QDeadlineTimer deadline(WaitMilliseconds);
    while (!(i < shared_->closed.size() && shared_->closed[i]))
        if (!shared_->changed.wait(&shared_->mutex, deadline))
            return false;
    return true;
}

void ScriptedHttpServer::OnRequest(std::function<void()> action) {
    QMutexLocker lock(&shared_->mutex);
    shared_->onRequest = std::move(action);
}

quint16 ScriptedHttpServer::ClosedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port");
    // The probe closes on return, which frees the port; nothing reserves it afterwards.
    return probe.serverPort();
}
