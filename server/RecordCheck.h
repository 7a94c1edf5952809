#pragma once
// A game's record sent after its score: the receipt the score was answered
// with, and the check that the record earned the score. Plain functions, no I/O.

#include "common/ReceiptToken.h"
#include "game/GameRecord.h"

#include <QByteArray>
#include <QString>
#include <variant>

namespace HighscoreServer {

// How long after its score a record is taken.
constexpr int ReceiptValidSeconds = 10 * 60;

// The largest body of a record's request: the longest record the decoder
// reads, its receipt, and the field names around them.
constexpr qsizetype RecordBodyLimitBytes =
    GameRecord::MaxEncodedSize + ReceiptToken::Length + qsizetype(sizeof "beleg=&verlauf=") - 1;

// A new receipt for the entry of submission id `submissionId`: the id's
// beginning, which finds the entry (SubmissionIdKeyLength digits), then 64
// bits from the system's random source, which prove that the sender was
// given it. Receipts given before were 128 random bits, found by their hash.
QByteArray NewReceipt(const QString& submissionId);
// What is stored of a receipt: its SHA-256, as hex.
QByteArray ReceiptHash(const QByteArray& receipt);

struct RecordRequest {
    QByteArray receipt;
    QByteArray record; // base64url, as sent
};

// The receipt and the record in `body`, or a one-line reason why it is
// refused: each of beleg and verlauf exactly once, other fields ignored.
std::variant<RecordRequest, QString> ParseRecordRequest(const QByteArray& body);

// Whether `record` earned `score` at `level` as the game-over screen sent it:
// null when it did, else a one-line reason.
const char* CheckRecord(const GameRecord::Record& record, int level, int score);

} // namespace HighscoreServer
