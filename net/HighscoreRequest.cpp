#include "net/HighscoreRequest.h"

#include <array>

#ifndef MORVANI_HIGHSCORE_BASE_URL
#error "MORVANI_HIGHSCORE_BASE_URL comes from the build setting HIGHSCORE_BASE_URL"
#endif
const char HighscoreBaseUrl[] = MORVANI_HIGHSCORE_BASE_URL;

namespace Highscore {

namespace {
// Windows-1252 bytes 0x80 to 0x9F and the characters they stand for. The five
// bytes Windows leaves unassigned map to the C1 controls of the same number.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

char Windows1252Byte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (size_t i = 0; i < Windows1252High.size(); ++i)
        if (Windows1252High[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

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
        bytes.append(c.isSurrogate() ? '?' : Windows1252Byte(c.unicode()));
    }
    return bytes;
}

QByteArray EncodeFormValue(const QString& value) {
    QByteArray encoded;
    for (const char b : ToWindows1252(value)) {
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
    return "stufe=highscore_" + QByteArray::number(level) + "&name=" + EncodeFormValue(name) +
           "&gemeinde=" + EncodeFormValue(gemeinde) + "&score=" + QByteArray::number(score);
}

QByteArray Request(const QByteArray& host, int port, const QByteArray& body,
                   const QByteArray& cookies) {
    QByteArray hostHeader = host;
    if (port != DefaultHttpPort)
        hostHeader += ':' + QByteArray::number(port);
    QByteArray request = QByteArray("POST ") + SubmissionPath + " HTTP/1.0\r\n";
    request += "Connection: keep-alive\r\n";
    request += "Content-Type: application/x-www-form-urlencoded\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "Host: " + hostHeader + "\r\n";
    request += "Accept: text/html, */*\r\n";
    request += "Accept-Encoding: identity\r\n";
    request += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    if (!cookies.isEmpty())
        request += "Cookie: " + cookies + "\r\n";
    request += "\r\n" + body;
    return request;
}

} // namespace Highscore
