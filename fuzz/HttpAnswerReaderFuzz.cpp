// libFuzzer target: the reader of the highscore server's answer, fed whatever a
// server might send, in pieces of varying size as a network delivers them.
// Run through `make fuzz`.

#include "net/HttpAnswerReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the piece sizes, the rest is the answer.
    const size_t pieceSeed = data[0];
    QByteArrayView answer(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));

    THttpAnswerReader reader;
    qsizetype at = 0;
    for (size_t turn = 0; at < answer.size(); ++turn) {
        const qsizetype piece = static_cast<qsizetype>(1 + (pieceSeed * (turn + 1)) % 61);
        const qsizetype used = piece < answer.size() - at ? piece : answer.size() - at;
        const THttpAnswerReader::Outcome before = reader.Result();
        const THttpAnswerReader::Outcome after = reader.Feed(answer.sliced(at, used));
        // A decided outcome never changes.
        if (before != THttpAnswerReader::Outcome::Pending && after != before)
            std::abort();
        at += used;
    }
    const THttpAnswerReader::Outcome fed = reader.Result();
    const THttpAnswerReader::Outcome closed = reader.EndOfAnswer();
    // Once the server has closed, the answer is decided, one way or the other.
    if (closed == THttpAnswerReader::Outcome::Pending)
        std::abort();
    if (fed != THttpAnswerReader::Outcome::Pending && closed != fed)
        std::abort();
    if (reader.SetCookies().size() > THttpAnswerReader::MaxCookies)
        std::abort();
    if (reader.BodyStart().size() > THttpAnswerReader::MaxKeptBody)
        std::abort();
    for (const QByteArray& cookie : reader.SetCookies())
        if (cookie.size() > THttpAnswerReader::MaxLineLength)
            std::abort();
    return 0;
}
