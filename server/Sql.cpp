/*
 * Runs single statements and boils a failed one's error down to a log line or a retry decision.
 */
#include "server/Sql.h"

#include <QSqlQuery>

namespace HighscoreServer {

QSqlError Run(QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        return query.lastError();
    return QSqlError();
}

QString DriverText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    // Cut before simplified(), which turns line breaks into spaces and would join the later lines
    // on.
    text = text.section(QLatin1Char('\n'), 0, 0).simplified();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

bool MayBeLostConnection(const QSqlError& error) {
    const QString state = error.nativeErrorCode();
    // "57P01" counts as lost, "23505" does not.
    return state.size() != 5 || state.startsWith(QLatin1String("08")) ||
           state.startsWith(QLatin1String("57P"));
}

} // namespace HighscoreServer
