#include "server/Schema.h"

#include "server/Sql.h"

#include <QList>
#include <QSqlQuery>
#include <QVariant>

namespace HighscoreServer {

namespace {
// What a database holds before anything is written to it: its schema version
// (0 for none yet), or why it is not ours to take.
struct Found {
    int version = 0;
    QString refusal;
    QSqlError error;
};

Found FindVersion(QSqlDatabase& db, Dialect dialect) {
    Found found;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString tables =
        dialect == Dialect::Sqlite
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
            : QStringLiteral("SELECT table_name FROM information_schema.tables "
                             "WHERE table_schema = current_schema()");
    if (!query.exec(tables)) {
        found.error = query.lastError();
        return found;
    }
    int others = 0;
    bool versioned = false;
    while (query.next()) {
        if (query.value(0).toString() == QLatin1String("schema_version"))
            versioned = true;
        else
            ++others;
    }
    if (!versioned) {
        if (others > 0)
            found.refusal = QStringLiteral("it holds %1 tables of another program and no "
                                           "schema_version; it is left as it was")
                                .arg(others);
        return found;
    }
    if (!query.exec(QStringLiteral("SELECT version FROM schema_version"))) {
        found.error = query.lastError();
        return found;
    }
    QList<QVariant> versions;
    while (query.next())
        versions.append(query.value(0));
    const int type = versions.size() == 1 ? versions.front().typeId() : QMetaType::UnknownType;
    if (type != QMetaType::LongLong && type != QMetaType::Int) {
        found.refusal = QStringLiteral("its schema_version is not one whole number; it is left "
                                       "as it was");
        return found;
    }
    const qlonglong version = versions.front().toLongLong();
    if (version < 1 || version > LatestSchemaVersion)
        found.refusal = QStringLiteral("its schema version %1 is %2 this program's (%3); it is "
                                       "left as it was")
                            .arg(version)
                            .arg(version < 1 ? QStringLiteral("older than any of")
                                             : QStringLiteral("newer than"))
                            .arg(LatestSchemaVersion);
    found.version = static_cast<int>(version);
    return found;
}

// The migrations after `from`, and the version they leave, inside the open
// transaction.
QSqlError Migrate(QSqlDatabase& db, Dialect dialect, int from) {
    for (int version = from + 1; version <= LatestSchemaVersion; ++version)
        for (const QString& statement : Migration(version, dialect))
            if (const QSqlError error = Run(db, statement); Failed(error))
                return error;
    QSqlQuery query(db);
    query.prepare(from == 0 ? QStringLiteral("INSERT INTO schema_version (version) VALUES (?)")
                            : QStringLiteral("UPDATE schema_version SET version = ?"));
    query.addBindValue(LatestSchemaVersion);
    if (!query.exec())
        return query.lastError();
    return QSqlError();
}
} // namespace

QSqlError PrepareSchema(QSqlDatabase& db, Dialect dialect, QString& refusal) {
    const auto refuse = [&refusal](const QString& why) {
        refusal = why;
        return QSqlError(QString(), why, QSqlError::UnknownError);
    };
    // Looked at before anything is written: a file of another program is
    // left byte for byte as it was, not even switched to WAL.
    Found found = FindVersion(db, dialect);
    if (Failed(found.error))
        return found.error;
    if (!found.refusal.isEmpty())
        return refuse(found.refusal);
    // Ours, or empty: WAL from now on (nothing is written when it is in WAL
    // already). Outside the transaction: SQLite does not switch journals
    // inside one.
    if (dialect == Dialect::Sqlite)
        if (const QSqlError error = Run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            Failed(error))
            return error;
    if (found.version == LatestSchemaVersion)
        return QSqlError();
    // All or nothing, and one instance at a time: several servers may start
    // together on one database, and one may have migrated it since it was
    // looked at.
    // SQLite: the write lock taken at once (IMMEDIATE), so two instances do
    // not both read the old version and then wait on each other to write.
    const bool sqlite = dialect == Dialect::Sqlite;
    if (sqlite) {
        if (const QSqlError error = Run(db, QStringLiteral("BEGIN IMMEDIATE")); Failed(error))
            return error;
    } else if (!db.transaction()) {
        return db.lastError();
    }
    const auto fail = [&db, sqlite](const QSqlError& error) {
        if (sqlite)
            Run(db, QStringLiteral("ROLLBACK"));
        else
            db.rollback();
        return error;
    };
    // A migration of a big table may take longer than any request's statement.
    if (dialect == Dialect::Postgresql)
        for (const QString& statement : {QStringLiteral("SET LOCAL statement_timeout = 60000"),
                                         QStringLiteral("SELECT pg_advisory_xact_lock(20051984)")})
            if (const QSqlError error = Run(db, statement); Failed(error))
                return fail(error);
    found = FindVersion(db, dialect);
    if (Failed(found.error))
        return fail(found.error);
    if (!found.refusal.isEmpty())
        return fail(refuse(found.refusal));
    if (found.version < LatestSchemaVersion)
        if (const QSqlError error = Migrate(db, dialect, found.version); Failed(error))
            return fail(error);
    if (sqlite) {
        if (const QSqlError error = Run(db, QStringLiteral("COMMIT")); Failed(error))
            return fail(error);
    } else if (!db.commit()) {
        return fail(db.lastError());
    }
    return QSqlError();
}

} // namespace HighscoreServer
