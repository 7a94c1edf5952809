#pragma once
// A highscore server for the tests. It listens on 127.0.0.1 on a thread of its
// own, so it can answer while the game waits for it on the GUI thread; it
// records the raw bytes of every connection and answers as scripted.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

class ScriptedHttpServer {
public:
    struct Script {
        QByteArray answer;                 // sent once the whole request is in
        int dripMilliseconds = 0;          // > 0: the answer one byte at a time, this far apart
        qint64 moreBodyBytes = 0;          // then as many bytes more; -1: without end
        bool closeAfter = true;            // then close; false: stay open and silent
        QByteArray more = QByteArray("x"); // the bytes that follow the answer, over and over
        bool resetAfter = false;           // then reset the connection rather than close it
    };

    // Connection i follows scripts[i], the last script all later ones.
    explicit ScriptedHttpServer(QList<Script> scripts);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    quint16 Port() const { return port_; }
    QString BaseUrl() const; // "http://127.0.0.1:<port>"

    int Connections() const;
    // The bytes connection i sent, once its request is complete or the
    // connection ended; waits a few seconds for that.
    QByteArray Request(int i) const;
    // Whether the game has closed connection i; waits a few seconds for it.
    bool WaitForClose(int i) const;

    // Runs on the server's thread whenever a request is complete.
    void OnRequest(std::function<void()> action);

    // A port on 127.0.0.1 that nobody listens on.
    static quint16 ClosedPort();

    struct Shared;
    class Worker;

private:
    std::shared_ptr<Shared> shared_;
    QThread thread_;
    Worker* worker_;
    quint16 port_ = 0;
};
