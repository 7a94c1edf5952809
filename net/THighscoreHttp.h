#pragma once
// The game-over screen's HTTP client: posts one score to the highscore server and
// waits for the answer on the GUI thread, so the screen that sends stays
// unresponsive until the server has answered, failed, or run out of time.

#include "net/HighscoreRequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class QDeadlineTimer;
class QUrl;

class THighscoreHttp : public QObject {
    Q_OBJECT
public:
    // Name lookup, connect, sending and the whole answer together may take
    // this long; then the submission has failed.
    static constexpr int DefaultTimeoutMilliseconds = 8000;
    // Cookies kept for the whole run; beyond that the oldest go.
    static constexpr int MaxCookies = 32;
    // Bytes of the whole Cookie header line at most, "Cookie: " included and
    // its line end not; cookies that do not fit stay behind.
    static constexpr qsizetype MaxCookieHeader = 4096;

    explicit THighscoreHttp(QObject* parent,
                            QString baseUrl = QString::fromLatin1(HighscoreBaseUrl),
                            int timeoutMilliseconds = DefaultTimeoutMilliseconds);

    // Sends one score; true when the server took it (a 2xx answer, read to its
    // end). Never reports anything itself, never follows a redirection. Where
    // the server answers with a receipt, `verlauf` (the game's record) follows
    // within the same time; whether it arrives changes nothing here.
    bool Post(int level, const QString& name, const QString& gemeinde, int score,
              const QByteArray& verlauf = QByteArray());

private:
    // One request and its answer within `deadline`: the first bytes of the
    // answer's body when the server took it (2xx), none otherwise.
    std::optional<QByteArray> Exchange(const QUrl& address, int port, const QByteArray& request,
                                       const QDeadlineTimer& deadline);

    QString baseUrl_;
    int timeoutMilliseconds_;
    // Cookies the server set, for this run only; sent back where they match.
    class CookieJar;
    CookieJar* cookies_;
};
