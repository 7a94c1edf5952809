#include "server/EntryStatements.h"

#include <QRandomGenerator>
#include <QVariant>
#include <array>

namespace HighscoreServer {

QString NewSubmissionId() {
    std::array<quint32, 4> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bits.data()), sizeof bits).toHex());
}

QString InsertStatement(size_t rows) {
    QString statement = QStringLiteral(
        "INSERT INTO entries (submission_id, level, name, community, score, "
        "submitted_at, hidden_reason, receipt_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t more = 1; more < rows; ++more)
        statement += QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?)");
    return statement + QStringLiteral(" ON CONFLICT (submission_id) DO NOTHING");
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
        query.bindValue(position++, entry.hiddenReason.isEmpty()
                                        ? QVariant(QMetaType(QMetaType::QString))
                                        : QVariant(entry.hiddenReason));
        query.bindValue(position++, entry.receiptHash.isEmpty()
                                        ? QVariant(QMetaType(QMetaType::QString))
                                        : QVariant(QString::fromLatin1(entry.receiptHash)));
    }
    if (!query.exec())
        return query.lastError();
    query.finish();
    return QSqlError();
}

} // namespace HighscoreServer
