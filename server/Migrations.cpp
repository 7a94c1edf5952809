#include "server/Migrations.h"

namespace HighscoreServer {

QStringList Migration(int version, Dialect dialect) {
    switch (version) {
    case 1: {
        // The entries and the list page's index: one level, best first, the
        // earlier of equal scores first.
        const QString id =
            dialect == Dialect::Sqlite
                ? QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")
                : QStringLiteral("id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
        return {
            QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE entries (") + id +
                QStringLiteral(", level INTEGER NOT NULL CHECK (level BETWEEN %1 AND %2),"
                               " name TEXT NOT NULL CHECK (length(name) <= 40),"
                               " community TEXT NOT NULL CHECK (length(community) <= 40),"
                               " score INTEGER NOT NULL CHECK (score >= 1),"
                               " submitted_at BIGINT NOT NULL)")
                    .arg(CheckedFirstLevel)
                    .arg(CheckedLastLevel),
            QStringLiteral("CREATE INDEX entries_by_rank ON entries (level, score DESC, id)"),
        };
    }
    case 2:
        // Each submission's own id, kept once: an entry sent again after its
        // commit's answer was lost is not stored twice. Entries of before
        // have none.
        return {
            QStringLiteral("ALTER TABLE entries ADD COLUMN submission_id TEXT"),
            QStringLiteral("CREATE UNIQUE INDEX entries_by_submission ON entries (submission_id)"),
        };
    default:
        return {};
    }
}

} // namespace HighscoreServer
