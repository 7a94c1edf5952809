/*
 * Builds the bytes of the two POST requests and finds the receipt in an answer. A score's texts
 * pass through ToWindows1252 and EncodeFormValue into FormBody, and Request puts the head before
 * the result. Once ReceiptIn has found a receipt, RecordRequest sends it with the game's record
 * under the same kind of head. Nothing here keeps state or opens a connection, so the order of the
 * exchange is up to the caller.
 */
#include "net/HighscoreRequest.h"

#include "common/ReceiptToken.h"
#include "common/Windows1252.h"

#ifndef MORVANI_HIGHSCORE_BASE_URL
#error "MORVANI_HIGHSCORE_BASE_URL comes from the build setting HIGHSCORE_BASE_URL"
#endif
const char HighscoreBaseUrl[] = MORVANI_HIGHSCORE_BASE_URL;

namespace Highscore {

namespace {
// The blank falls into the first range and becomes %20, not "+". "%" is listed so that a typed
// percent sign is not read as the start of an escape.
bool Escaped(unsigned char byte) {
    if (byte <= 0x20 || byte >= 0x81)
        return true;
    switch (byte) {
    case '#':
    case '%':
    case '*':
    case '<':
    case '>':
    case '[':
    case ']':
    case '&':
    case '+':
    case '=':
        return true;
    default:
        return false;
    }
}

constexpr char SubmissionPath[] = "/highscore/add_score.php";
constexpr char RecordPath[] = "/highscore/add_record.php";
constexpr QByteArrayView ReceiptField = "beleg=";
constexpr char HexDigits[] = "0123456789ABCDEF";
} // namespace

QString SubmissionAddress(const QString& baseUrl) {
    return baseUrl + QLatin1String(SubmissionPath);
}

QString ListPageAddress(const QString& baseUrl, int level) {
    return baseUrl + QStringLiteral("/html/highscore.php?s=") + QString::number(level);
}

QByteArray ToWindows1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character beyond the 16-bit range is one character, one "?".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        // A lone half of a surrogate pair ends up as "?" too, just as a whole pair does.
        const auto byte = c.isSurrogate() ? std::nullopt : Windows1252::FromUnicode(c.unicode());
        bytes.append(byte ? static_cast<char>(*byte) : '?');
    }
    return bytes;
}

QByteArray EncodeFormValue(const QString& value) {
    QByteArray encoded;
    const QByteArray bytes = ToWindows1252(value);
    for (const char b : bytes) {
        // char may be signed: without the cast 0xFC would be negative and index outside HexDigits.
        // As unsigned it splits into 15 and 12, so "ü" becomes %FC.
        const auto byte = static_cast<unsigned char>(b);
        if (Escaped(byte)) {
            encoded.append('%');
            encoded.append(HexDigits[byte >> 4]);
            encoded.append(HexDigits[byte & 0x0F]);
        } else {
            encoded.append(b);
        }
    }
    return encoded;
}

QByteArray FormBody(int level, const QString& name, const QString& gemeinde, int score) {
    // The numbers need no escaping, being digits with at most a leading minus. A name "A&B" goes
    // in as A%26B, so its "&" can't start a new field.
    return "stufe=highscore_" + QByteArray::number(level) + "&name=" + EncodeFormValue(name) +
           "&gemeinde=" + EncodeFormValue(gemeinde) + "&score=" + QByteArray::number(score);
}

namespace {
QByteArray PostRequest(const char* path, const QByteArray& host, int port, const QByteArray& body,
                       const QByteArray& cookies) {
    QByteArray hostHeader = host;
    if (port != DefaultHttpPort)
        hostHeader += ':' + QByteArray::number(port);
    QByteArray request = QByteArray("POST ") + path + " HTTP/1.0\r\n";
    request += "Connection: keep-alive\r\n";
    request += "Content-Type: application/x-www-form-urlencoded\r\n";
    // Counts bytes, not characters; it fits because the body is already encoded here.
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "Host: " + hostHeader + "\r\n";
    request += "Accept: text/html, */*\r\n";
    // Asks for an uncompressed body, since ReceiptIn looks for its line in the plain bytes.
    request += "Accept-Encoding: identity\r\n";
    request += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    if (!cookies.isEmpty())
        request += "Cookie: " + cookies + "\r\n";
    request += "\r\n" + body;
    return request;
}
} // namespace

QByteArray Request(const QByteArray& host, int port, const QByteArray& body,
                   const QByteArray& cookies) {
    return PostRequest(SubmissionPath, host, port, body, cookies);
}

std::optional<QByteArray> ReceiptIn(QByteArrayView body) {
    for (QByteArrayView rest = body; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        // The last line may lack its line end; the empty view then ends the loop after this pass.
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith(ReceiptField))
            continue;
        const QByteArrayView token = line.sliced(ReceiptField.size());
        // A line with the right start but no valid token is passed over and the search goes on.
        // The result is a copy, so it outlives the buffer behind `body`.
        if (ReceiptToken::IsToken(token))
            return token.toByteArray();
    }
    return std::nullopt;
}

QByteArray RecordRequest(const QByteArray& host, int port, const QByteArray& receipt,
                         const QByteArray& verlauf, const QByteArray& cookies) {
    // Both values go in unescaped, so they must already be free of characters that mean something
    // in a form.
    return PostRequest(RecordPath, host, port, "beleg=" + receipt + "&verlauf=" + verlauf, cookies);
}

} // namespace Highscore
