#include "server/EntryStatements.h"

#include "server/Sql.h"

#include <QRandomGenerator>
#include <QVariant>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

namespace HighscoreServer {

QString NewSubmissionId() {
    static std::atomic<quint64> last{0};
    const auto now = static_cast<quint64>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    quint64 before = last.load();
    quint64 made = 0;
    do
        made = std::max(now, before + 1);
    while (!last.compare_exchange_weak(before, made));
    return QStringLiteral("%1").arg(made, SubmissionIdKeyLength, 16, QLatin1Char('0')) +
           QString::fromLatin1(RandomDigits());
}

QByteArray RandomDigits() {
    std::array<quint32, 2> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    return QByteArray(reinterpret_cast<const char*>(bits.data()), sizeof bits).toHex();
}

namespace {
// NULL for an entry listed at once.
QVariant HiddenReasonOf(const NewEntry& entry) {
    return entry.hiddenReason.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                        : QVariant(entry.hiddenReason);
}

// NULL for an entry that got no receipt.
QVariant ReceiptHashOf(const NewEntry& entry) {
    return entry.receiptHash.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                       : QVariant(QString::fromLatin1(entry.receiptHash));
}
} // namespace

QString InsertStatement(size_t rows) {
    QString statement = QStringLiteral(
        "INSERT INTO entries (submission_id, level, name, community, score, "
        "submitted_at, hidden_reason, keyed_receipt_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t more = 1; more < rows; ++more)
        statement += QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?)");
    return statement + QStringLiteral(" ON CONFLICT (submission_id) DO NOTHING");
}

QSqlError InsertBefore(QSqlDatabase& db, const NewEntry& entry, double latest) {
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral(
            "INSERT INTO entries (submission_id, level, name, community, score, submitted_at, "
            "hidden_reason, keyed_receipt_hash) "
            "SELECT CAST(? AS TEXT), CAST(? AS INTEGER), CAST(? AS TEXT), CAST(? AS TEXT), "
            "CAST(? AS INTEGER), CAST(? AS BIGINT), CAST(? AS TEXT), CAST(? AS TEXT) "
            "WHERE clock_timestamp() < to_timestamp(CAST(? AS DOUBLE PRECISION)) "
            "ON CONFLICT (submission_id) DO NOTHING")))
        return query.lastError();
    query.addBindValue(entry.id);
    query.addBindValue(entry.submission.level);
    query.addBindValue(entry.submission.name);
    query.addBindValue(entry.submission.community);
    query.addBindValue(entry.submission.score);
    query.addBindValue(entry.submittedAt.toSecsSinceEpoch());
    query.addBindValue(HiddenReasonOf(entry));
    query.addBindValue(ReceiptHashOf(entry));
    query.addBindValue(latest);
    if (!query.exec())
        return query.lastError();
    if (query.numRowsAffected() > 0)
        return QSqlError();
    bool held = false;
    if (const QSqlError error = HoldsSubmission(db, entry.id, held); Failed(error) || held)
        return error;
    // SQLSTATE query_canceled: not a lost connection, nothing to try again.
    return QSqlError(QStringLiteral("the entry reached PostgreSQL too late and was not stored"),
                     QString(), QSqlError::StatementError, QStringLiteral("57014"));
}

QSqlError HoldsSubmission(QSqlDatabase& db, const QString& id, bool& held) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT 1 FROM entries WHERE submission_id = ?")))
        return query.lastError();
    query.addBindValue(id);
    if (!query.exec())
        return query.lastError();
    held = query.next();
    return query.lastError();
}

QSqlError Insert(QSqlQuery& query, const std::vector<NewEntry>& entries) {
    int position = 0;
    for (const NewEntry& entry : entries) {
        query.bindValue(position++, entry.id);
        query.bindValue(position++, entry.submission.level);
        query.bindValue(position++, entry.submission.name);
        query.bindValue(position++, entry.submission.community);
        query.bindValue(position++, entry.submission.score);
        query.bindValue(position++, entry.submittedAt.toSecsSinceEpoch());
        query.bindValue(position++, HiddenReasonOf(entry));
        query.bindValue(position++, ReceiptHashOf(entry));
    }
    if (!query.exec())
        return query.lastError();
    query.finish();
    return QSqlError();
}

} // namespace HighscoreServer
