/*
 * Decides from an answer arriving in pieces of any size whether it counts as a success. Feed runs
 * a state machine: reading_ says what comes next, body states consume bytes directly, and the
 * other states gather a line in line_ through ReadLine, which LineRead passes to the step for that
 * state. Those steps choose the next state or settle outcome_, after which further input is
 * ignored. The caller has to report the close through EndOfAnswer, because a body without a length
 * ends only there.
 */
#include "net/HttpAnswerReader.h"

#include "common/HexValue.h"

#include <algorithm>
#include <limits>

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A body may be as long as the server likes, it is only counted; a length
// beyond this is nonsense, not an answer.
constexpr quint64 LongestBody = std::numeric_limits<quint64>::max() >> 4;

// Accepts digits alone, so a sign or an empty value fails, and `length` is then left untouched.
// The limit is tested before multiplying, which keeps the value far below the point where 64 bits
// would wrap.
bool ParseLength(QByteArrayView digits, quint64& length) {
    if (digits.isEmpty())
        return false;
    quint64 value = 0;
    for (const char c : digits) {
        if (!IsDigit(c) || value > LongestBody / 10)
            return false;
        value = value * 10 + static_cast<quint64>(c - '0');
    }
    length = value;
    return true;
}

bool SameName(QByteArrayView name, const char* expected) {
    return QByteArrayView(expected).compare(name, Qt::CaseInsensitive) == 0;
}
} // namespace

THttpAnswerReader::Outcome THttpAnswerReader::Feed(QByteArrayView bytes) {
    while (outcome_ == Outcome::Pending && !bytes.isEmpty()) {
        switch (reading_) {
        case Reading::BodyByLength:
        case Reading::ChunkData: {
            // With 10 bytes left and 25 arrived, 10 are used here and 15 stay for the next state.
            const quint64 used = std::min(bodyLeft_, static_cast<quint64>(bytes.size()));
            bodyLeft_ -= used;
            KeepBody(bytes.first(static_cast<qsizetype>(used)));
            bytes = bytes.sliced(static_cast<qsizetype>(used));
            if (bodyLeft_ == 0) {
                if (reading_ == Reading::BodyByLength)
                    Succeed();
                else
                    reading_ = Reading::ChunkDataEnd;
            }
            break;
        }
        case Reading::BodyUntilClose:
            KeepBody(bytes);
            bytes = QByteArrayView();
            break;
        default:
            // ReadLine uses at least one byte of a non-empty view, so the loop can't stall.
            bytes = bytes.sliced(ReadLine(bytes));
            if (lineComplete_)
                LineRead();
            break;
        }
    }
    return outcome_;
}

void THttpAnswerReader::KeepBody(QByteArrayView bytes) {
    const qsizetype room = MaxKeptBody - bodyStart_.size();
    if (room > 0)
        bodyStart_.append(bytes.first(std::min(room, bytes.size())));
}

THttpAnswerReader::Outcome THttpAnswerReader::EndOfAnswer() {
    if (outcome_ == Outcome::Pending) {
        if (reading_ == Reading::BodyUntilClose)
            Succeed();
        else
            Fail();
    }
    return outcome_;
}

qsizetype THttpAnswerReader::ReadLine(QByteArrayView bytes) {
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype piece = end < 0 ? bytes.size() : end;
    // Room for the CR before the LF; the line itself is checked once complete.
    if (line_.size() + piece > MaxLineLength + 1) {
        Fail();
        return bytes.size();
    }
    // The LF is left out but a CR stays, as the two may arrive in different pieces; LineRead cuts
    // it off.
    line_.append(bytes.first(piece));
    lineComplete_ = end >= 0;
    // Already too long unless a line end follows at once: no use waiting for it.
    if (!lineComplete_ && line_.size() > MaxLineLength && !line_.endsWith('\r'))
        Fail();
    return end < 0 ? piece : piece + 1;
}

void THttpAnswerReader::LineRead() {
    lineComplete_ = false;
    if (line_.endsWith('\r'))
        line_.chop(1);
    // ReadLine lets one byte more than the limit through for the CR. If that byte was not a CR,
    // the line is too long after all.
    if (line_.size() > MaxLineLength) {
        Fail();
        return;
    }
    switch (reading_) {
    case Reading::StatusLine:
        StatusLineRead();
        break;
    case Reading::HeaderLine:
        HeaderLineRead();
        break;
    case Reading::ChunkSizeLine:
        ChunkSizeLineRead();
        break;
    case Reading::ChunkDataEnd:
        if (line_.isEmpty())
            reading_ = Reading::ChunkSizeLine;
        else
            Fail();
        break;
    case Reading::TrailerLine:
        if (line_.isEmpty())
            Succeed(); // trailers are of no interest
        else
            CountHeaderLine();
        break;
    default:
        break;
    }
    // Emptied only after the steps above have read it. resize keeps the buffer for the next line,
    // where clear would release it.
    line_.resize(0);
}

void THttpAnswerReader::StatusLineRead() {
    // "HTTP/" digit "." digit, blank, three digits, then a blank and the reason or nothing.
    const QByteArray& line = line_;
    // The size test comes first and guards the index accesses after it. "HTTP/1.1 200" is exactly
    // 12 characters long.
    const bool readable = line.size() >= 12 && line.startsWith("HTTP/") && IsDigit(line[5]) &&
                          line[6] == '.' && IsDigit(line[7]) && line[8] == ' ' &&
                          IsDigit(line[9]) && IsDigit(line[10]) && IsDigit(line[11]) &&
                          (line.size() == 12 || line[12] == ' ');
    if (!readable) {
        Fail();
        return;
    }
    status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    if (status_ < 100 || status_ > 599) {
        Fail();
        return;
    }
    // A server could send interim heads without end, each of them empty.
    if (status_ < 200 && !CountHeaderLine())
        return;
    // What an interim head said must not carry over to the next one. headerLines_ and setCookies_
    // are not reset, as they cover the whole answer.
    hasLocation_ = false;
    hasContentLength_ = false;
    contentLength_ = 0;
    chunked_ = false;
    hasTransferEncoding_ = false;
    headCookies_.clear();
    reading_ = Reading::HeaderLine;
}

void THttpAnswerReader::HeaderLineRead() {
    if (line_.isEmpty()) {
        HeadRead();
        return;
    }
    if (!CountHeaderLine())
        return;
    const qsizetype colon = line_.indexOf(':');
    if (colon <= 0) {
        Fail();
        return;
    }
    const QByteArrayView name = QByteArrayView(line_).first(colon);
    // A blank in the name, or a folded line going on from the previous one:
    // not an answer we understand.
    if (std::any_of(name.begin(), name.end(), IsBlank)) {
        Fail();
        return;
    }
    const QByteArray value = line_.sliced(colon + 1).trimmed();
    if (SameName(name, "Location")) {
        hasLocation_ = true;
    } else if (SameName(name, "Content-Length")) {
        quint64 length = 0;
        // A repeated length is accepted only if it agrees: 5 and 5 pass, 5 and 6 leave the end of
        // the body unclear and fail.
        if (!ParseLength(value, length) || (hasContentLength_ && length != contentLength_)) {
            Fail();
            return;
        }
        hasContentLength_ = true;
        contentLength_ = length;
    } else if (SameName(name, "Transfer-Encoding")) {
        // Only the last coding says how the body ends.
        hasTransferEncoding_ = true;
        // Without a comma this is -1, and the slice below starts at 0 and takes the whole value.
        // "gzip, chunked" gives "chunked".
        const qsizetype comma = value.lastIndexOf(',');
        chunked_ = SameName(value.sliced(comma + 1).trimmed(), "chunked");
    } else if (SameName(name, "Set-Cookie")) {
        headCookies_.append(value);
    }
}

void THttpAnswerReader::HeadRead() {
    // Cookies move over only now, so a head broken off midway leaves none. It happens before the
    // status is judged, so a refused answer's cookies are kept as well.
    for (const QByteArray& cookie : std::as_const(headCookies_))
        if (setCookies_.size() < MaxCookies)
            setCookies_.append(cookie);
    headCookies_.clear();

    if (hasLocation_) { // never follow the server elsewhere
        Fail();
    } else if (status_ == 100) {
        reading_ = Reading::StatusLine; // the real answer follows
    } else if (status_ < 200 || status_ > 299) {
        // Interim codes from 101 to 199 end here too; only 100 is waited past.
        Fail();
    } else if (status_ == 204) {
        Succeed(); // no body by definition
    } else if (hasTransferEncoding_) {
        // Tested before Content-Length and therefore wins when a head has both, as HTTP demands.
        reading_ = chunked_ ? Reading::ChunkSizeLine : Reading::BodyUntilClose;
    } else if (hasContentLength_) {
        bodyLeft_ = contentLength_;
        // Zero has to be settled here: Feed looks at bodyLeft_ only when more bytes arrive, so the
        // answer would stay pending and fail at the close.
        if (bodyLeft_ == 0)
            Succeed();
        else
            reading_ = Reading::BodyByLength;
    } else {
        reading_ = Reading::BodyUntilClose;
    }
}

void THttpAnswerReader::ChunkSizeLineRead() {
    quint64 size = 0;
    qsizetype i = 0;
    for (; i < line_.size() && Hex::DigitValue(line_[i]) >= 0; ++i) {
        // Tested before multiplying, like the decimal length, so the size can't wrap. "1A" gives
        // 1, then 1 * 16 + 10 = 26.
        if (size > LongestBody / 16) {
            Fail();
            return;
        }
        size = size * 16 + static_cast<quint64>(Hex::DigitValue(line_[i]));
    }
    const qsizetype digits = i;
    while (i < line_.size() && IsBlank(line_[i]))
        ++i;
    // After the size only a chunk extension may follow, which means nothing to us.
    if (digits == 0 || (i < line_.size() && line_[i] != ';')) {
        Fail();
        return;
    }
    // A chunk of size zero marks the end of the body and has no data, so the trailer comes next.
    if (size == 0) {
        reading_ = Reading::TrailerLine;
    } else {
        bodyLeft_ = size;
        reading_ = Reading::ChunkData;
    }
}

bool THttpAnswerReader::CountHeaderLine() {
    // The 100th line still passes and the 101st fails. On false the caller must return at once,
    // since the outcome is already settled.
    if (++headerLines_ <= MaxHeaderLines)
        return true;
    Fail();
    return false;
}
