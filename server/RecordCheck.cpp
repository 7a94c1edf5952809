/*
 * Makes receipts and the hashes stored for them, and judges the records sent back with them.
 * ParseRecordRequest splits the body but leaves the record encoded. CheckRecord takes it decoded,
 * replays it and compares the score it reaches with the one sent.
 */
#include "server/RecordCheck.h"

#include "game/GameReplay.h"
#include "game/Rules.h"
#include "server/EntryStatements.h"

#include <QCryptographicHash>
#include <QList>
#include <optional>

namespace HighscoreServer {

QByteArray NewReceipt(const QString& submissionId) {
    return submissionId.left(SubmissionIdKeyLength).toLatin1() + RandomDigits();
}

QByteArray ReceiptHash(const QByteArray& receipt) {
    return QCryptographicHash::hash(receipt, QCryptographicHash::Sha256).toHex();
}

std::variant<RecordRequest, QString> ParseRecordRequest(const QByteArray& body) {
    std::optional<QByteArray> receipt, record;
    // Values are taken as sent, without percent-decoding. A field with no equals sign counts as
    // sent with an empty value, so a bare beleg goes on to the token check instead of being called
    // missing.
    for (const QByteArray& field : body.split('&')) {
        const qsizetype equals = field.indexOf('=');
        const QByteArray key = equals < 0 ? field : field.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : field.mid(equals + 1);
        std::optional<QByteArray>* slot = key == "beleg"     ? &receipt
                                          : key == "verlauf" ? &record
                                                             : nullptr;
        if (!slot)
            continue;
        // An empty value fills the slot too, so beleg=&beleg=x is refused as a duplicate.
        if (*slot)
            return QStringLiteral("the field %1 is sent twice").arg(QString::fromLatin1(key));
        *slot = value;
    }
    if (!receipt)
        return QStringLiteral("the field beleg is missing");
    if (!record)
        return QStringLiteral("the field verlauf is missing");
    if (!ReceiptToken::IsToken(*receipt))
        return QStringLiteral("beleg must be 32 lower-case hexadecimal digits");
    return RecordRequest{*receipt, *record};
}

const char* CheckRecord(const GameRecord::Record& record, int level, int score) {
    // A taller or wider field would give symbols longer to fall and more room.
    if (record.fieldWidth != Rules::FieldWidth || record.fieldHeight != Rules::FieldHeight)
        return "the record is of another play field than the game's";
    if (record.level != level)
        return "the record is of another level than its score";
    // The replay comes last, so a record of another field or level is refused without running it.
    const GameReplay::Outcome outcome = GameReplay::Replay(record);
    if (outcome.refusal)
        return outcome.refusal;
    if (GameReplay::SentScore(outcome.score) != score)
        return "the record did not earn the score sent";
    return nullptr;
}

} // namespace HighscoreServer
