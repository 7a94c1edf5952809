#pragma once
// Reads the server's answer to a score submission as its bytes arrive and
// decides whether the server took the score. Of the answer's body only its
// first bytes are kept (where a server that checks scores puts its receipt),
// the rest is counted and thrown away; lines, header lines and kept cookies
// have caps, so whatever the server sends, the reader's memory stays bounded.
//
// Qt Core only and no sockets, so it can be driven by tests and a fuzzer.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class THttpAnswerReader {
public:
    enum class Outcome { Pending, Success, Failure };

    static constexpr qsizetype MaxLineLength = 8192; // any line, without its line end
    // Header lines of the whole answer: of every head, interim ones (each
    // counting its status line too) and the trailer after a chunked body.
    static constexpr int MaxHeaderLines = 100;
    static constexpr int MaxCookies = 32;         // Set-Cookie values kept per exchange
    static constexpr qsizetype MaxKeptBody = 256; // bytes of the body kept

    // The next bytes from the server. Once decided, later bytes change nothing.
    Outcome Feed(QByteArrayView bytes);
    // The server closed the connection: an answer that runs until the close is
    // complete now, any other unfinished answer has failed.
    Outcome EndOfAnswer();
    Outcome Result() const { return outcome_; }

    // The Set-Cookie values of every answer head read to its end, in order.
    const QList<QByteArray>& SetCookies() const { return setCookies_; }
    // The first MaxKeptBody bytes of the body, of a chunked one without its
    // framing.
    const QByteArray& BodyStart() const { return bodyStart_; }

private:
    enum class Reading { // what comes next in the answer
        StatusLine,
        HeaderLine,
        BodyByLength,   // Content-Length
        BodyUntilClose, // no length given
        ChunkSizeLine,
        ChunkData,
        ChunkDataEnd, // the line end after a chunk's data
        TrailerLine,
    };

    qsizetype ReadLine(QByteArrayView bytes); // bytes used; sets lineComplete_
    void LineRead();
    void StatusLineRead();
    void HeaderLineRead();
    void HeadRead();
    void ChunkSizeLineRead();
    bool CountHeaderLine(); // false, and failed, once there are too many
    void KeepBody(QByteArrayView bytes);
    void Fail() { outcome_ = Outcome::Failure; }
    void Succeed() { outcome_ = Outcome::Success; }

    Outcome outcome_ = Outcome::Pending;
    Reading reading_ = Reading::StatusLine;
    QByteArray line_;
    bool lineComplete_ = false;
    quint64 bodyLeft_ = 0; // of the body or the current chunk
    int headerLines_ = 0;  // so far, in the whole answer

    // The answer whose head is being read.
    int status_ = 0;
    bool hasLocation_ = false;
    bool hasContentLength_ = false;
    quint64 contentLength_ = 0;
    bool chunked_ = false;
    bool hasTransferEncoding_ = false;
    QList<QByteArray> headCookies_;

    QList<QByteArray> setCookies_;
    QByteArray bodyStart_;
};
