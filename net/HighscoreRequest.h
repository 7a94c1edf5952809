#pragma once
// What the game sends to the highscore server, as plain functions: the two
// addresses, the form body and the whole request, byte for byte; the receipt
// a checking server answers with, and the record sent with it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The highscore server, "http://host" or "http://host:port", no trailing
// slash. Set when the game is built (HIGHSCORE_BASE_URL).
extern const char HighscoreBaseUrl[];

namespace Highscore {

constexpr int DefaultHttpPort = 80; // named in the Host header only when another is used

QString SubmissionAddress(const QString& baseUrl);          // where scores are posted
QString ListPageAddress(const QString& baseUrl, int level); // the list page of a level

// The text as Windows-1252 bytes; a character that has none becomes "?".
QByteArray ToWindows1252(const QString& text);

// A form value as the server expects it: Windows-1252 bytes, the bytes that
// could break the form or the line escaped as %XX with upper-case digits.
QByteArray EncodeFormValue(const QString& value);

// The four fields of a submission, in the server's order.
QByteArray FormBody(int level, const QString& name, const QString& gemeinde, int score);

// The request for `body`: HTTP/1.0 POST to the submission path. `host` as in
// the base address; the port is named only when it is not 80. `cookies` is the
// value of the Cookie header; with none, no such header is sent.
QByteArray Request(const QByteArray& host, int port, const QByteArray& body,
                   const QByteArray& cookies = QByteArray());

// A server that checks scores answers a stored one with a receipt, a line
// "beleg=" and the receipt (common/ReceiptToken.h) in the answer's body; a
// server of the plain protocol gives none, and hears nothing more.
std::optional<QByteArray> ReceiptIn(QByteArrayView body);

// The record of the game whose score got `receipt`, as the request that
// follows the score's: the same head, to the record's address.
QByteArray RecordRequest(const QByteArray& host, int port, const QByteArray& receipt,
                         const QByteArray& verlauf, const QByteArray& cookies = QByteArray());

} // namespace Highscore
