#pragma once
// Small pieces every user of a Qt Sql connection here shares: running one
// statement, telling a failure, and saying it in one line.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>

namespace HighscoreServer {

// Something done on a connection: no error when it succeeded.
using SqlWork = std::function<QSqlError(QSqlDatabase&)>;

inline bool Failed(const QSqlError& error) {
    return error.type() != QSqlError::NoError;
}

// Runs one statement without values.
QSqlError Run(QSqlDatabase& db, const QString& statement);

// The driver's own text, its first line only: PostgreSQL puts the values of
// a refused row (a player's name) into the lines after it.
QString DriverText(const QSqlError& error);

// Whether trying once more on a new connection may help: PostgreSQL's
// connection was lost (no SQLSTATE, or one of class 08 or 57P), not refused.
bool MayBeLostConnection(const QSqlError& error);

} // namespace HighscoreServer
