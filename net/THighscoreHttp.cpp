#include "net/THighscoreHttp.h"

#include "net/HttpAnswerReader.h"

#include <QCursor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <optional>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace {
// However the time-out is set, the player never waits longer than this.
constexpr int LongestTimeoutMilliseconds = 10000;
// Bytes taken from the socket at a time; the socket buffers no more than this.
constexpr qint64 ReadPiece = 64 * 1024;
// A record is sent at most this often.
constexpr int RecordAttempts = 2;

// The busy pointer while a score is on its way, back to normal on every path.
class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

int MillisecondsLeft(const QDeadlineTimer& deadline) {
    return static_cast<int>(
        std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

// The addresses of `host`, looked up within the deadline. A blocking lookup
// could outlast it, so the lookup runs in the background while a local event
// loop that takes no user input waits for it.
QList<QHostAddress> Addresses(const QString& host, const QDeadlineTimer& deadline) {
    QHostAddress literal;
    if (literal.setAddress(host))
        return {literal};
    QEventLoop loop;
    std::optional<QList<QHostAddress>> found;
    const int lookup = QHostInfo::lookupHost(host, &loop, [&found, &loop](const QHostInfo& info) {
        found = info.addresses();
        loop.quit();
    });
    QTimer expiry;
    expiry.setSingleShot(true);
    QObject::connect(&expiry, &QTimer::timeout, &loop, &QEventLoop::quit);
    expiry.start(MillisecondsLeft(deadline));
    if (!found)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!found) {
        QHostInfo::abortHostLookup(lookup);
        return {};
    }
    return *found;
}

bool Connect(QTcpSocket& socket, const QString& host, int port, const QDeadlineTimer& deadline) {
    for (const QHostAddress& address : Addresses(host, deadline)) {
        if (deadline.hasExpired())
            return false;
        socket.connectToHost(address, static_cast<quint16>(port));
        if (socket.waitForConnected(MillisecondsLeft(deadline)))
            return true;
        socket.abort();
    }
    return false;
}

bool Send(QTcpSocket& socket, const QByteArray& request, const QDeadlineTimer& deadline) {
    if (socket.write(request) != request.size())
        return false;
    while (socket.bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket.waitForBytesWritten(MillisecondsLeft(deadline)))
            return false;
    return true;
}

// Qt reports a connection the server reset as one it closed, and an answer
// that runs until the close would then count as whole: the socket is looked
// at before Qt reads from it. Whether it can be read from within `ms`.
bool Readable(const QTcpSocket& socket, int ms) {
#ifdef Q_OS_WIN
    // Winsock's sets hold sockets, not bits: any socket fits.
    const SOCKET descriptor = SOCKET(socket.socketDescriptor());
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(descriptor, &readable);
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &wait) > 0;
#else
    pollfd watched{int(socket.socketDescriptor()), POLLIN, 0};
    return poll(&watched, 1, ms) > 0;
#endif
}

// Whether the server reset the connection: what comes next is an error, not
// data or the end of the stream. Nothing is taken from the socket.
bool ResetByServer(const QTcpSocket& socket) {
    char next = 0;
#ifdef Q_OS_WIN
    // Qt keeps the socket non-blocking.
    const int got = recv(SOCKET(socket.socketDescriptor()), &next, 1, MSG_PEEK);
    return got < 0 && WSAGetLastError() == WSAECONNRESET;
#else
    const ssize_t got = recv(int(socket.socketDescriptor()), &next, 1, MSG_PEEK | MSG_DONTWAIT);
    return got < 0 && errno == ECONNRESET;
#endif
}

THttpAnswerReader::Outcome ReadAnswer(QTcpSocket& socket, THttpAnswerReader& answer,
                                      const QDeadlineTimer& deadline) {
    while (answer.Result() == THttpAnswerReader::Outcome::Pending) {
        // Checked on every turn: a server that never stops sending is cut off too.
        if (deadline.hasExpired())
            return THttpAnswerReader::Outcome::Failure;
        if (socket.bytesAvailable() > 0) {
            answer.Feed(socket.read(ReadPiece));
        } else if (socket.state() != QAbstractSocket::ConnectedState) {
            // Closed by the server: the end of an answer that runs until then.
            if (socket.error() != QAbstractSocket::RemoteHostClosedError)
                return THttpAnswerReader::Outcome::Failure;
            return answer.EndOfAnswer();
        } else if (Readable(socket, MillisecondsLeft(deadline))) {
            if (ResetByServer(socket))
                return THttpAnswerReader::Outcome::Failure;
            socket.waitForReadyRead(0); // Qt reads what is there, or sees the close
        }
    }
    return answer.Result();
}

constexpr QByteArrayView CookieFieldName = "Cookie: ";

// Cookies as the Cookie header lists them, within its bound. One whose name or
// value holds a control character would break the request's lines, so it stays
// behind, as does one that no longer fits.
QByteArray CookieHeader(const QList<QNetworkCookie>& cookies) {
    QByteArray header;
    for (const QNetworkCookie& cookie : cookies) {
        const QByteArray pair = cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
        if (std::any_of(pair.begin(), pair.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            continue;
        const QByteArrayView separator = header.isEmpty() ? "" : "; ";
        if (CookieFieldName.size() + header.size() + separator.size() + pair.size() >
            THighscoreHttp::MaxCookieHeader)
            continue;
        header += separator;
        header += pair;
    }
    return header;
}

// The path a cookie without one gets from the address that set it: the
// address's path up to, not including, its last slash ("/highscore" for
// "/highscore/add_score.php"), and "/" at the top.
QString DefaultCookiePath(const QUrl& url) {
    const QString path = url.path();
    const qsizetype lastSlash = path.lastIndexOf(QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')) || lastSlash <= 0)
        return QStringLiteral("/");
    return path.left(lastSlash);
}
} // namespace

// Qt's jar as the game needs it: bounded for the whole run, and strict about
// where a cookie belongs.
class THighscoreHttp::CookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override {
        const bool numericHost = !QHostAddress(url.host()).isNull();
        QList<QNetworkCookie> accepted;
        for (QNetworkCookie cookie : cookies) {
            // Set without a path and again with the one it defaults to: the same cookie.
            if (cookie.path().isEmpty())
                cookie.setPath(DefaultCookiePath(url));
            // An address has no parent domains: a Domain is the host itself, or
            // the cookie is not for us.
            if (numericHost && !cookie.domain().isEmpty()) {
                QString domain = cookie.domain();
                if (domain.startsWith(QLatin1Char('.')))
                    domain.remove(0, 1);
                if (domain.compare(url.host(), Qt::CaseInsensitive) != 0)
                    continue;
                cookie.setDomain(QString());
            }
            accepted.append(cookie);
        }
        return QNetworkCookieJar::setCookiesFromUrl(accepted, url);
    }

protected:
    bool insertCookie(const QNetworkCookie& cookie) override {
        const bool inserted = QNetworkCookieJar::insertCookie(cookie);
        // Qt keeps its cookies oldest first, a replaced one moved to the end.
        QList<QNetworkCookie> kept = allCookies();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        kept.removeIf([&now](const QNetworkCookie& c) {
            return !c.isSessionCookie() && c.expirationDate() < now;
        });
        if (kept.size() > MaxCookies)
            kept.remove(0, kept.size() - MaxCookies);
        if (kept.size() != allCookies().size())
            setAllCookies(kept);
        return inserted;
    }
};

THighscoreHttp::THighscoreHttp(QObject* parent, QString baseUrl, int timeoutMilliseconds)
    : QObject(parent), baseUrl_(std::move(baseUrl)),
      timeoutMilliseconds_(std::clamp(timeoutMilliseconds, 0, LongestTimeoutMilliseconds)),
      cookies_(new CookieJar(this)) {}

bool THighscoreHttp::Post(int level, const QString& name, const QString& gemeinde, int score,
                          const QByteArray& verlauf) {
    const BusyPointer busy;
    const QDeadlineTimer deadline(timeoutMilliseconds_);

    const QUrl address(Highscore::SubmissionAddress(baseUrl_), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("http") || address.host().isEmpty())
        return false;
    const int port = address.port(Highscore::DefaultHttpPort);
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']'; // an IPv6 address, bracketed as in the address

    const std::optional<QByteArray> receipt =
        Exchange(address, port,
                 Highscore::Request(host, port, Highscore::FormBody(level, name, gemeinde, score),
                                    CookieHeader(cookies_->cookiesForUrl(address))),
                 deadline);
    if (!receipt)
        return false;
    // The score is in; its record only lets the server check it. A record
    // that does not arrive is tried once more, then left.
    const std::optional<QByteArray> token = Highscore::ReceiptIn(*receipt);
    if (token && !verlauf.isEmpty()) {
        for (int attempt = 0; attempt < RecordAttempts && !deadline.hasExpired(); ++attempt) {
            const QByteArray request = Highscore::RecordRequest(
                host, port, *token, verlauf, CookieHeader(cookies_->cookiesForUrl(address)));
            if (Exchange(address, port, request, deadline))
                break;
        }
    }
    return true;
}

std::optional<QByteArray> THighscoreHttp::Exchange(const QUrl& address, int port,
                                                   const QByteArray& request,
                                                   const QDeadlineTimer& deadline) {
    // Closed when this returns, whatever happened: no connection outlives its request.
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.setReadBufferSize(ReadPiece);
    if (!Connect(socket, address.host(), port, deadline) || !Send(socket, request, deadline))
        return std::nullopt;
    THttpAnswerReader answer;
    const bool taken = ReadAnswer(socket, answer, deadline) == THttpAnswerReader::Outcome::Success;
    for (const QByteArray& setCookie : answer.SetCookies())
        cookies_->setCookiesFromUrl(QNetworkCookie::parseCookies(setCookie), address);
    if (!taken)
        return std::nullopt;
    return answer.BodyStart();
}
