#include "server/EntryStatements.h"

#include <QVariant>

namespace HighscoreServer {

QString InsertStatement(size_t rows) {
    QString statement = QStringLiteral("INSERT INTO entries (level, name, community, score, "
                                       "submitted_at, hidden_reason) VALUES (?, ?, ?, ?, ?, ?)");
    for (size_t more = 1; more < rows; ++more)
        statement += QStringLiteral(", (?, ?, ?, ?, ?, ?)");
    return statement;
}

QSqlError Insert(QSqlQuery& query, const std::vector<NewEntry>& entries) {
    int position = 0;
    for (const NewEntry& entry : entries) {
        query.bindValue(position++, entry.submission.level);
        query.bindValue(position++, entry.submission.name);
        query.bindValue(position++, entry.submission.community);
        query.bindValue(position++, entry.submission.score);
        query.bindValue(position++, entry.submittedAt.toSecsSinceEpoch());
        query.bindValue(position++, entry.hiddenReason.isEmpty()
                                        ? QVariant(QMetaType(QMetaType::QString))
                                        : QVariant(entry.hiddenReason));
    }
    if (!query.exec())
        return query.lastError();
    query.finish();
    return QSqlError();
}

} // namespace HighscoreServer
