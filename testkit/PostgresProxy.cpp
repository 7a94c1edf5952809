#include "PostgresProxy.h"

#include "ServerTestSupport.h"

#include <QByteArray>
#include <QtEndian>
#include <arpa/inet.h>
#include <list>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Closes with a reset, as a connection lost on the way does.
void Reset(int socket) {
    const linger now{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(socket);
}

bool SendAll(int socket, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// The first message a client sends that asks for encryption: PostgreSQL
// answers it with a single byte, not a message.
bool AsksForEncryption(const QByteArray& start) {
    if (start.size() < 8)
        return false;
    const quint32 code = qFromBigEndian<quint32>(start.constData() + 4);
    return qFromBigEndian<quint32>(start.constData()) == 8 &&
           (code == 80877103 || code == 80877104);
}
} // namespace

// One client's connection and PostgreSQL's, and what is known of the
// latter's messages.
struct PostgresProxy::Pair {
    int client = -1, server = -1;
    QByteArray clientStart;   // the client's first bytes, until known
    bool clientKnown = false; // whether its first message was looked at
    int singleBytes = 0;      // answers to encryption requests still to come
    QByteArray fromServer;    // the start of a message not yet whole
    bool insertAnswered = false;
    bool cut = false;
};

PostgresProxy::PostgresProxy(int targetPort) : targetPort_(targetPort) {
    listening_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listening_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listening_, 64) != 0 ||
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

PostgresProxy::~PostgresProxy() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    ::close(listening_);
}

// Passes on what one side sent; false when the pair is done.
bool PostgresProxy::Pass(Pair& pair, bool fromServer) {
    char buffer[16384];
    const ssize_t got = ::recv(fromServer ? pair.server : pair.client, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    if (!fromServer) {
        if (!pair.clientKnown) {
            pair.clientStart.append(buffer, got);
            if (pair.clientStart.size() >= 8) {
                pair.clientKnown = !AsksForEncryption(pair.clientStart);
                if (!pair.clientKnown) {
                    ++pair.singleBytes;
                    pair.clientStart.remove(0, 8);
                }
            }
        }
        return SendAll(pair.server, buffer, static_cast<size_t>(got));
    }
    pair.fromServer.append(buffer, got);
    // Passed on message by message, so a cut falls right after the answer.
    qsizetype whole = 0;
    while (whole < pair.fromServer.size()) {
        if (pair.singleBytes > 0) {
            --pair.singleBytes;
            ++whole;
            continue;
        }
        if (pair.fromServer.size() - whole < 5)
            break;
        const char type = pair.fromServer.at(whole);
        const auto length = static_cast<qsizetype>(
            qFromBigEndian<quint32>(pair.fromServer.constData() + whole + 1));
        if (pair.fromServer.size() - whole < 1 + length)
            break;
        if (type == 'C' && pair.fromServer.mid(whole + 5, 6) == "INSERT")
            pair.insertAnswered = true;
        whole += 1 + length;
        // Ready for the next query: the INSERT's transaction is over.
        if (type == 'Z' && pair.insertAnswered && cutting_) {
            SendAll(pair.client, pair.fromServer.constData(), static_cast<size_t>(whole));
            pair.cut = true;
            ++cuts_;
            return false;
        }
    }
    const bool sent = SendAll(pair.client, pair.fromServer.constData(), static_cast<size_t>(whole));
    pair.fromServer.remove(0, whole);
    return sent;
}

void PostgresProxy::Serve() {
    std::list<Pair> pairs;
    while (!stopping_) {
        if (cutAll_.exchange(false)) {
            for (const Pair& pair : pairs) {
                Reset(pair.client);
                Reset(pair.server);
                ++cuts_;
            }
            pairs.clear();
        }
        std::vector<pollfd> watched{{listening_, POLLIN, 0}};
        for (const Pair& pair : pairs) {
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), 100) <= 0)
            continue;
        if (watched[0].revents & POLLIN) {
            const int client = ::accept(listening_, nullptr, nullptr);
            const int server = client >= 0 ? ConnectFrom(targetPort_) : -1;
            if (server >= 0) {
                Pair& pair = pairs.emplace_back();
                pair.client = client;
                pair.server = server;
            } else if (client >= 0)
                ::close(client);
        }
        size_t index = 1;
        for (auto pair = pairs.begin(); pair != pairs.end() && index + 1 < watched.size();) {
            const short fromClient = watched[index++].revents;
            const short fromServer = watched[index++].revents;
            bool open = true;
            if (fromClient & (POLLIN | POLLHUP | POLLERR))
                open = Pass(*pair, false);
            if (open && (fromServer & (POLLIN | POLLHUP | POLLERR)))
                open = Pass(*pair, true);
            if (open) {
                ++pair;
                continue;
            }
            Reset(pair->client);
            Reset(pair->server);
            pair = pairs.erase(pair);
        }
    }
    for (const Pair& pair : pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
}
