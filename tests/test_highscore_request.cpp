// The highscore request and the reading of the server's answer, without a network.

#include "TestSupport.h"

#include "net/HighscoreRequest.h"
#include "net/HttpAnswerReader.h"

using Outcome = THttpAnswerReader::Outcome;
// QVariant has to know the type before addColumn<Outcome> and QFETCH can carry an Outcome through
// the test table, so this declaration stands ahead of their first use.
Q_DECLARE_METATYPE(THttpAnswerReader::Outcome)

// Outcomes by name in a failing comparison.
char* toString(Outcome outcome) {
    // QCOMPARE finds this overload through the enum's enclosing scope. There is no default case,
    // so a compiler that checks enum switches can warn when an enumerator is added without a name
    // here.
    switch (outcome) {
    case Outcome::Pending:
        // Qt Test releases the returned text with delete[], so each case must return a fresh
        // qstrdup copy and not the literal itself.
        return qstrdup("pending");
    case Outcome::Success:
        return qstrdup("success");
    case Outcome::Failure:
        return qstrdup("failure");
    }
    return qstrdup("?");
}

namespace {
// Returns the line count times, each copy followed by CRLF; a count of 0 gives an empty array. A
// line that already ends in CRLF thereby gains a blank line, which turns a bare status line into a
// complete head.
QByteArray Lines(int count, const QByteArray& line) {
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += line + "\r\n";
    return lines;
}
} // namespace

// Qt Test runs the private slots as test functions. A slot with a partner named _data runs once
// per row of the table that partner fills, and QFETCH looks columns up by name, so column and
// variable names must match.
class TestHighscoreRequest : public QObject {
    Q_OBJECT
private slots:
    // Each value reaches the server as Windows-1252 bytes, escaped where it
    // could break the form, the line, or be misread.
    void formValue_data();
    void formValue();
    // The four fields in the server's order, nothing before or after.
    void formBody_data();
    void formBody();
    // The request byte for byte: line, header order, Host with the port only
    // when it is not 80, Cookie only when there are cookies.
    void request_data();
    void request();
    // The two addresses the game uses, built from the server setting.
    void addresses();
    // Which answers mean the server took the score, fed at once and a byte
    // at a time, before and after the server closes.
    void answer_data();
    void answer();
    // A body of any length is counted through, never kept.
    void hugeBodyIsCountedNotStored();
    // Set-Cookie values come back from every answer head read to its end.
    void setCookies();
};

void TestHighscoreRequest::formValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("encoded");
    // clang-format off
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("blank is %20, never +") << "a b" << QByteArray("a%20b");
    QTest::newRow("umlauts") << "Zwölf Süd ÄÖÜß" << QByteArray("Zw%F6lf%20S%FCd%20%C4%D6%DC%DF");
    // The blank rule and this row belong together: form decoding reads a bare + as a blank, so a
    // typed + has to travel as %2B.
    QTest::newRow("form separators") << "A&B=C+D" << QByteArray("A%26B%3DC%2BD");
    QTest::newRow("escaped marks") << "#%*<>[]" << QByteArray("%23%25%2A%3C%3E%5B%5D");
    QTest::newRow("marks sent as they are") << "!\"$'(),-./:;?@\\^_`{|}~"
                                            << QByteArray("!\"$'(),-./:;?@\\^_`{|}~");
    QTest::newRow("letters and digits") << "Gemeinde42" << QByteArray("Gemeinde42");
    // The explicit length 4 is needed because the text starts with a NUL, where a length taken
    // from the C string would be 0.
    QTest::newRow("control bytes") << QString::fromLatin1("\0\t\n\x1f", 4) << QByteArray("%00%09%0A%1F");
    QTest::newRow("0x20 escaped, 0x21 not") << " !" << QByteArray("%20!");
    QTest::newRow("0x7E, 0x7F and euro 0x80 unchanged") << QString::fromUtf8("~\x7f€")
                                                        << QByteArray("~\x7f\x80");
    // Windows-1252 assigns no character to 0x81, yet U+0081 still travels as that byte. U+0080
    // further down differs: byte 0x80 belongs to the euro sign, so that character becomes a
    // question mark.
    QTest::newRow("0x81 escaped") << QString(QChar(0x81)) << QByteArray("%81");
    QTest::newRow("Windows-1252 letters of 0x80-0x9F") << "Šœž‚„…–—™Ÿ"
                                                       << QByteArray("%8A%9C%9E%82%84%85%96%97%99%9F");
    QTest::newRow("no-break space and ÿ") << QString::fromUtf8("\u00a0ÿ") << QByteArray("%A0%FF");
    // Only ó has a byte here, F3. Ł and ź each become a question mark, which is sent unescaped
    // like a typed one.
    QTest::newRow("outside Windows-1252 is ?") << "Łódź" << QByteArray("?%F3d?");
    QTest::newRow("C1 control without a byte is ?") << QString(QChar(0x80)) << QByteArray("?");
    QTest::newRow("beyond 16 bits: one ?") << QString::fromUtf8("a\U0001F600b") << QByteArray("a?b");
    // A high surrogate with no partner must not swallow the character after it: the x survives.
    QTest::newRow("lone surrogate is ?") << QString(QChar(0xD800)) + QLatin1Char('x') << QByteArray("?x");
    // clang-format on
}

void TestHighscoreRequest::formValue() {
    QFETCH(QString, value);
    QFETCH(QByteArray, encoded);
    QCOMPARE(Highscore::EncodeFormValue(value), encoded);
}

void TestHighscoreRequest::formBody_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("gemeinde");
    QTest::addColumn<int>("score");
    QTest::addColumn<QByteArray>("body");
    // clang-format off
    QTest::newRow("blanks, umlauts and an ampersand") << 2 << "Die Zwölf" << "Nord & Süd" << 123
        << QByteArray("stufe=highscore_2&name=Die%20Zw%F6lf&gemeinde=Nord%20%26%20S%FCd&score=123");
    // An empty value keeps its key and equals sign, so the server still receives all four fields.
    QTest::newRow("empty name") << 1 << "" << "Brunnfeld" << 5
        << QByteArray("stufe=highscore_1&name=&gemeinde=Brunnfeld&score=5");
    QTest::newRow("both empty") << 4 << "" << "" << 1
        << QByteArray("stufe=highscore_4&name=&gemeinde=&score=1");
    QTest::newRow("name with & and =") << 3 << "Tom&Jerry=1" << "X" << 7
        << QByteArray("stufe=highscore_3&name=Tom%26Jerry%3D1&gemeinde=X&score=7");
    // The substitution works per character: the emoji becomes ?, while á, š and ó have bytes and
    // go out as %E1, %9A and %F3.
    QTest::newRow("name outside Windows-1252") << 1 << "Anna 😀 Jánoš" << "Kraków" << 99
        << QByteArray("stufe=highscore_1&name=Anna%20?%20J%E1no%9A&gemeinde=Krak%F3w&score=99");
    // 2147483647 is the largest 32-bit signed int; it must come out in plain digits, without
    // grouping or an exponent.
    QTest::newRow("largest score") << 1 << "a" << "b" << 2147483647
        << QByteArray("stufe=highscore_1&name=a&gemeinde=b&score=2147483647");
    // clang-format on
}

void TestHighscoreRequest::formBody() {
    QFETCH(int, level);
    QFETCH(QString, name);
    QFETCH(QString, gemeinde);
    QFETCH(int, score);
    QFETCH(QByteArray, body);
    QCOMPARE(Highscore::FormBody(level, name, gemeinde, score), body);
}

// hostLine and cookieLine hold whole header lines with their CRLF. An empty cookieLine therefore
// means that the header is absent, not that it is sent with an empty value.
void TestHighscoreRequest::request_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("cookies");
    QTest::addColumn<QByteArray>("hostLine");
    QTest::addColumn<QByteArray>("cookieLine");
    // clang-format off
    QTest::newRow("port 80, no cookies") << QByteArray("highscore.example") << 80 << QByteArray()
        << QByteArray("Host: highscore.example\r\n") << QByteArray();
    QTest::newRow("other port") << QByteArray("highscore.example") << 8080 << QByteArray()
        << QByteArray("Host: highscore.example:8080\r\n") << QByteArray();
    QTest::newRow("cookies") << QByteArray("10.0.0.7") << 80 << QByteArray("a=1; sitzung=xyz")
        << QByteArray("Host: 10.0.0.7\r\n") << QByteArray("Cookie: a=1; sitzung=xyz\r\n");
    // clang-format on
}

void TestHighscoreRequest::request() {
    QFETCH(QByteArray, host);
    QFETCH(int, port);
    QFETCH(QByteArray, cookies);
    QFETCH(QByteArray, hostLine);
    QFETCH(QByteArray, cookieLine);
    const QByteArray body =
        Highscore::FormBody(2, QStringLiteral("Die Zwölf"), QStringLiteral("Nord & Süd"), 123);
    // The size counts escaped bytes, three for each %XX: the fields take 17, 18, 27 and 9 bytes,
    // and three ampersands make 74. It pins the body before it goes into the whole request.
    QCOMPARE(body.size(), 74);
    QCOMPARE(Highscore::Request(host, port, body, cookies),
             WholeSubmission(hostLine, cookieLine, body));
}

// The base carries scheme, host and port without a trailing slash, since the appended paths begin
// with one. The list page takes the level as its s parameter.
void TestHighscoreRequest::addresses() {
    const QString base = QStringLiteral("http://highscore.example:8080");
    QCOMPARE(Highscore::SubmissionAddress(base),
             QStringLiteral("http://highscore.example:8080/highscore/add_score.php"));
    QCOMPARE(Highscore::ListPageAddress(base, 1),
             QStringLiteral("http://highscore.example:8080/html/highscore.php?s=1"));
    QCOMPARE(Highscore::ListPageAddress(base, 4),
             QStringLiteral("http://highscore.example:8080/html/highscore.php?s=4"));
}

// beforeClose is the outcome once all bytes are in, afterClose the one after EndOfAnswer. Closing
// settles a pending answer as success or failure, and an outcome settled earlier stays as it was.
void TestHighscoreRequest::answer_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<Outcome>("beforeClose");
    QTest::addColumn<Outcome>("afterClose");
    const auto ok = Outcome::Success;
    const auto fail = Outcome::Failure;
    const auto pending = Outcome::Pending;
    // This is the status line alone: a row using it must add its own headers and the blank line.
    // The chunked prefix below is a finished head, so its rows add only body bytes.
    const QByteArray ok200 = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Exactly as long as a line may be. The boundary rows cut off as many characters as their
    // prefix takes, so they follow the constant if it changes.
    const QByteArray longLine(THttpAnswerReader::MaxLineLength, 'x');
    const int mostLines = THttpAnswerReader::MaxHeaderLines;

    // clang-format off
    QTest::newRow("200 by length") << ok200 + "Content-Length: 5\r\n\r\nHallo" << ok << ok;
    QTest::newRow("200 by length, body unfinished") << ok200 + "Content-Length: 9\r\n\r\nHallo" << pending << fail;
    QTest::newRow("200 with length 0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n") << ok << ok;
    QTest::newRow("201 by length") << QByteArray("HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok") << ok << ok;
    // A 204 is complete at the blank line even without a length. A 200 without a length stays
    // pending until the server closes, as in the row "until close".
    QTest::newRow("204 has no body") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << ok << ok;
    QTest::newRow("no reason phrase") << QByteArray("HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n") << ok << ok;
    QTest::newRow("lower-case names, odd blanks") << ok200 + "content-LENGTH:\t2  \r\n\r\nok" << ok << ok;
    QTest::newRow("bare LF line ends") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nok") << ok << ok;
    QTest::newRow("same length twice") << ok200 + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nok" << ok << ok;
    // The outcome is settled after the two promised bytes; the 500 line behind them is not read as
    // another answer.
    QTest::newRow("bytes after the answer") << ok200 + "Content-Length: 2\r\n\r\nokHTTP/1.1 500 X\r\n" << ok << ok;
    QTest::newRow("chunked") << chunked + "5\r\nHallo\r\n0\r\n\r\n" << ok << ok;
    // Sizes are hexadecimal: a is 10 bytes and 1A is 26. An extension after the semicolon and a
    // blank after the size are accepted, and the trailer line after the 0 chunk is read before the
    // answer counts as complete.
    QTest::newRow("chunked, hex, extension, trailer")
        << chunked + "a;name=wert\r\n0123456789\r\n1A \r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nX-Ende: 1\r\n\r\n" << ok << ok;
    // With chunked coding the length of 99 is ignored; obeying it would leave this answer pending
    // and then failed.
    QTest::newRow("chunked beats length") << ok200 + "Content-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" << ok << ok;
    QTest::newRow("chunked, unfinished") << chunked + "5\r\nHal" << pending << fail;
    QTest::newRow("chunked, no last chunk") << chunked + "5\r\nHallo\r\n" << pending << fail;
    QTest::newRow("chunk size not hex") << chunked + "xyz\r\nHallo\r\n0\r\n\r\n" << fail << fail;
    QTest::newRow("chunk size empty") << chunked + "\r\nHallo\r\n0\r\n\r\n" << fail << fail;
    QTest::newRow("chunk size negative") << chunked + "-5\r\nHallo\r\n0\r\n\r\n" << fail << fail;
    QTest::newRow("chunk size with junk") << chunked + "5 x\r\nHallo\r\n0\r\n\r\n" << fail << fail;
    // Seventeen F digits need 68 bits, more than a 64-bit size holds. The value must be refused
    // and not wrap round to a smaller one.
    QTest::newRow("chunk size too large") << chunked + "FFFFFFFFFFFFFFFFF\r\n" << fail << fail;
    // After the three bytes Hal a line end is due, but lo follows, so the framing no longer agrees
    // with the size.
    QTest::newRow("chunk longer than its size") << chunked + "3\r\nHallo\r\n0\r\n\r\n" << fail << fail;
    QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nHallo") << pending << ok;
    QTest::newRow("unknown coding runs until close") << ok200 + "Transfer-Encoding: gzip\r\n\r\nxx" << pending << ok;
    QTest::newRow("100 then 200") << "HTTP/1.1 100 Continue\r\n\r\n" + ok200 + "Content-Length: 2\r\n\r\nok" << ok << ok;
    // Both interim heads are skipped, one of them with a header of its own. The final 200 gives no
    // length, so its body runs until the close and the outcome is pending until then.
    QTest::newRow("two 100 then 200")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\nX: y\r\n\r\nHTTP/1.0 200 OK\r\n\r\n") << pending << ok;
    QTest::newRow("100 then 404")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n") << fail << fail;
    // A Location header in the interim head is enough for failure; the 200 behind it no longer
    // counts.
    QTest::newRow("100 with Location")
        << "HTTP/1.1 100 Continue\r\nLocation: /x\r\n\r\n" + ok200 + "Content-Length: 0\r\n\r\n" << fail << fail;
    QTest::newRow("100 alone") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << pending << fail;
    // Unlike 100, this status and 199 are not skipped as interim: they fail as soon as their head
    // is read.
    QTest::newRow("101") << QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\n") << fail << fail;
    QTest::newRow("199") << QByteArray("HTTP/1.1 199 Odd\r\n\r\n") << fail << fail;
    QTest::newRow("301 with Location")
        << QByteArray("HTTP/1.1 301 Moved Permanently\r\nLocation: http://anderswo.example/\r\nContent-Length: 0\r\n\r\n") << fail << fail;
    QTest::newRow("302 with Location") << QByteArray("HTTP/1.1 302 Found\r\nLocation: /neu\r\n\r\n") << fail << fail;
    QTest::newRow("303 without Location") << QByteArray("HTTP/1.1 303 See Other\r\nContent-Length: 0\r\n\r\n") << fail << fail;
    QTest::newRow("304") << QByteArray("HTTP/1.1 304 Not Modified\r\n\r\n") << fail << fail;
    QTest::newRow("200 with Location") << ok200 + "Location: /anderswo\r\nContent-Length: 2\r\n\r\nok" << fail << fail;
    // The presence of the header decides, not its value, and its name is matched without regard to
    // case.
    QTest::newRow("200 with empty location") << ok200 + "location:\r\n\r\n" << fail << fail;
    QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n") << fail << fail;
    // A refusing status fails at the end of the head, although without a length the body would run
    // until the close.
    QTest::newRow("500") << QByteArray("HTTP/1.1 500 Internal Server Error\r\n\r\n") << fail << fail;
    QTest::newRow("nothing at all") << QByteArray() << pending << fail;
    QTest::newRow("garbage status line") << QByteArray("Hallo Welt\r\n\r\n") << fail << fail;
    // The blank line in front is taken as the status line and not skipped, so the valid head after
    // it does not rescue the answer.
    QTest::newRow("empty status line") << "\r\n" + ok200 + "\r\n" << fail << fail;
    QTest::newRow("not HTTP") << QByteArray("ICY 200 OK\r\n\r\n") << fail << fail;
    QTest::newRow("two-digit status") << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << fail << fail;
    QTest::newRow("four-digit status") << QByteArray("HTTP/1.1 2000 OK\r\n\r\n") << fail << fail;
    QTest::newRow("status 600") << QByteArray("HTTP/1.1 600 Odd\r\n\r\n") << fail << fail;
    // Three digits are not enough: the number must also lie in range, and 099 is below 100 just as
    // 600 in the row above is past the upper end.
    QTest::newRow("status 099") << QByteArray("HTTP/1.1 099 Odd\r\n\r\n") << fail << fail;
    QTest::newRow("status line cut off") << QByteArray("HTTP/1.1 200 O") << pending << fail;
    QTest::newRow("head cut off") << ok200 + "Content-Le" << pending << fail;
    QTest::newRow("length not a number") << ok200 + "Content-Length: zwei\r\n\r\nok" << fail << fail;
    QTest::newRow("length negative") << ok200 + "Content-Length: -2\r\n\r\nok" << fail << fail;
    QTest::newRow("length empty") << ok200 + "Content-Length:\r\n\r\nok" << fail << fail;
    QTest::newRow("length too large") << ok200 + "Content-Length: 99999999999999999999999\r\n\r\n" << fail << fail;
    // Repeating the same length is accepted, as in the row "same length twice"; two different
    // values leave the end of the body undecided and fail.
    QTest::newRow("two different lengths") << ok200 + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok" << fail << fail;
    QTest::newRow("header without colon") << ok200 + "Kaputt\r\n\r\n" << fail << fail;
    QTest::newRow("header without name") << ok200 + ": x\r\n\r\n" << fail << fail;
    QTest::newRow("blank before colon") << ok200 + "Content-Length : 2\r\n\r\nok" << fail << fail;
    QTest::newRow("folded header line") << ok200 + "X-A: 1\r\n  weiter\r\n\r\n" << fail << fail;
    // The prefix "X: " takes 3 characters and 3 are cut from longLine, so the line is exactly
    // MaxLineLength long. The bound is inclusive and leaves out the line end.
    QTest::newRow("longest header line") << ok200 + "X: " + longLine.sliced(3) + "\r\nContent-Length: 0\r\n\r\n" << ok << ok;
    QTest::newRow("header line too long") << ok200 + "X: " + longLine + "\r\n\r\n" << fail << fail;
    QTest::newRow("status line too long") << "HTTP/1.1 200 " + longLine << fail << fail;
    QTest::newRow("longest status line") << "HTTP/1.1 200 " + longLine.sliced(13) + "\r\nContent-Length: 0\r\n\r\n" << ok << ok;
    // The prefix "HTTP/1.1 200 " is 13 characters, so the text fills the bound exactly. The CR
    // after it may be the start of the line end and must not count as one character too many.
    QTest::newRow("longest status line, line end to come") << "HTTP/1.1 200 " + longLine.sliced(13) + "\r" << pending << fail;
    // Cutting only 12 makes the line MaxLineLength + 1. It must fail without waiting for a line
    // end, or a server that never sends one could make the reader buffer without limit.
    QTest::newRow("status line over the bound, no line end yet") << "HTTP/1.1 200 " + longLine.sliced(12) << fail << fail;
    QTest::newRow("header line over the bound, no line end yet") << ok200 + "X: " + longLine.sliced(2) << fail << fail;
    // Zeros are valid hex digits, so only the length of the line can be what makes this fail.
    QTest::newRow("chunk size line too long") << chunked + QByteArray(longLine.size() + 2, '0') << fail << fail;
    // mostLines - 1 fillers and Content-Length make exactly mostLines. The status line of the
    // final answer is not counted, otherwise this row would fail.
    QTest::newRow("most header lines") << ok200 + Lines(mostLines - 1, "X: 1") + "Content-Length: 0\r\n\r\n" << ok << ok;
    QTest::newRow("too many header lines") << ok200 + Lines(mostLines, "X: 1") + "Content-Length: 0\r\n\r\n" << fail << fail;
    // Interim heads and trailers count towards the same bound; each interim head counts its status line.
    QTest::newRow("most interim heads") << Lines(mostLines - 1, "HTTP/1.1 100 Continue\r\n") + ok200 + "Content-Length: 0\r\n\r\n" << ok << ok;
    // Each interim head has no headers but counts 1 for its status line, so mostLines of them and
    // Content-Length are one over the bound.
    QTest::newRow("too many interim heads") << Lines(mostLines, "HTTP/1.1 100 Continue\r\n") + ok200 + "Content-Length: 0\r\n\r\n" << fail << fail;
    // The sum is 1 for the interim status line, mostLines - 2 fillers and 1 for Content-Length,
    // exactly mostLines. One more filler in the next row breaks the bound.
    QTest::newRow("most lines with an interim head")
        << "HTTP/1.1 100 Continue\r\n" + Lines(mostLines - 2, "X: 1") + "\r\n" + ok200 + "Content-Length: 0\r\n\r\n" << ok << ok;
    QTest::newRow("too many lines with an interim head")
        << "HTTP/1.1 100 Continue\r\n" + Lines(mostLines - 1, "X: 1") + "\r\n" + ok200 + "Content-Length: 0\r\n\r\n" << fail << fail;
    // The Transfer-Encoding line in the chunked head already counts 1, which leaves room for
    // mostLines - 1 trailer lines.
    QTest::newRow("most trailer lines") << chunked + "0\r\n" + Lines(mostLines - 1, "X: 1") + "\r\n" << ok << ok;
    QTest::newRow("too many trailer lines") << chunked + "0\r\n" + Lines(mostLines, "X: 1") + "\r\n" << fail << fail;
    // clang-format on
}

void TestHighscoreRequest::answer() {
    QFETCH(QByteArray, answer);
    QFETCH(Outcome, beforeClose);
    QFETCH(Outcome, afterClose);
    THttpAnswerReader atOnce;
    QCOMPARE(atOnce.Feed(answer), beforeClose);
    QCOMPARE(atOnce.EndOfAnswer(), afterClose);
    // A second reader gets the same bytes singly, so every token, CRLF pair and chunk border is
    // split across calls. This shows that the reader keeps its state between calls.
    THttpAnswerReader byteByByte;
    for (qsizetype i = 0; i < answer.size(); ++i)
        byteByByte.Feed(QByteArrayView(answer).sliced(i, 1));
    // The result is asked for separately because an empty answer never enters the loop; a fresh
    // reader must then report pending.
    QCOMPARE(byteByByte.Result(), beforeClose);
    QCOMPARE(byteByByte.EndOfAnswer(), afterClose);
}

void TestHighscoreRequest::hugeBodyIsCountedNotStored() {
    const QByteArray piece(1 << 20, 'x');
    // 4096 pieces of 1 MiB are 4294967296 bytes, one more than 32 unsigned bits can hold, so a
    // 32-bit counter in the reader would show up as well.
    const qint64 pieces = 4096; // 4 GiB: stored, it would not fit
    THttpAnswerReader byLength;
    byLength.Feed(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: " +
                             QByteArray::number(pieces * piece.size()) + "\r\n\r\n"));
    THttpAnswerReader untilClose;
    untilClose.Feed("HTTP/1.0 200 OK\r\n\r\n");
    THttpAnswerReader chunked;
    // The whole body is announced as a single chunk, its size written in base 16 as 100000000.
    chunked.Feed(QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                            QByteArray::number(pieces * piece.size(), 16) + "\r\n"));
    for (qint64 i = 0; i < pieces; ++i) {
        // Checked before each piece, the last included: the length must not count as reached while
        // even one piece is outstanding.
        QCOMPARE(byLength.Result(), Outcome::Pending);
        byLength.Feed(piece);
        untilClose.Feed(piece);
        chunked.Feed(piece);
    }
    // The promised length is complete, so success comes without a close; the reader without a
    // length needs EndOfAnswer for it.
    QCOMPARE(byLength.Result(), Outcome::Success);
    QCOMPARE(untilClose.EndOfAnswer(), Outcome::Success);
    // The first CRLF ends the data of the large chunk, then come the 0 chunk and the blank line
    // that closes an empty trailer. Success is due only after all three.
    QCOMPARE(chunked.Feed("\r\n0\r\n\r\n"), Outcome::Success);
}

void TestHighscoreRequest::setCookies() {
    THttpAnswerReader reader;
    // The cookie of the interim head counts too. Header names match in any case, blanks around a
    // value are trimmed, attributes such as Path stay part of it, and the order of arrival is
    // kept.
    reader.Feed("HTTP/1.1 100 Continue\r\nSet-Cookie: erst=1\r\n\r\n"
                "HTTP/1.1 200 OK\r\nset-cookie:  sitzung=abc; Path=/  \r\nContent-Length: 0\r\n"
                "Set-Cookie: b=2\r\n\r\n");
    // The parentheses around the list keep the preprocessor from splitting it at its commas into
    // further macro arguments.
    QCOMPARE(reader.SetCookies(), (QList<QByteArray>{"erst=1", "sitzung=abc; Path=/", "b=2"}));

    THttpAnswerReader cutOff; // a head that never ended sets nothing
    // The cookie line itself is complete, but the blank line that ends the head is missing, so its
    // value must not be handed out.
    cutOff.Feed("HTTP/1.1 200 OK\r\nSet-Cookie: halb=1\r\n");
    QCOMPARE(cutOff.EndOfAnswer(), Outcome::Failure);
    QVERIFY(cutOff.SetCookies().isEmpty());

    THttpAnswerReader many; // a server cannot make the game keep any number of them
    // Ten complete interim heads offer ten cookies each, 100 in all. The bound applies to the sum
    // over all heads, not to each head on its own.
    for (int i = 0; i < 10; ++i)
        many.Feed(QByteArray("HTTP/1.1 100 Continue\r\n" +
                             Lines(10, "Set-Cookie: c=" + QByteArray::number(i)) + "\r\n"));
    QCOMPARE(many.SetCookies().size(), THttpAnswerReader::MaxCookies);
}

MORVANI_TEST_MAIN(TestHighscoreRequest)
#include "test_highscore_request.moc"
