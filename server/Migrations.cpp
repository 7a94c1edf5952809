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
    case 3: {
        // Moderation: an entry is hidden (on no list, kept for review) while
        // it has a reason; every moderation step is written to the audit with
        // who took it. Entries hidden on arrival (a blocked word) are written
        // there by the database itself. The index by time serves the boards
        // of a day, a week and a month.
        const QString id =
            dialect == Dialect::Sqlite
                ? QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")
                : QStringLiteral("id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
        const QString audit =
            QStringLiteral("INSERT INTO audit (at, action, entry_id, entries, reason, os_user) "
                           "VALUES (NEW.submitted_at, 'hide', NEW.id, 1, NEW.hidden_reason, "
                           "'%1')")
                .arg(QLatin1String(ServerAuditUser));
        QStringList statements{
            QStringLiteral("ALTER TABLE entries ADD COLUMN hidden_reason TEXT"),
            QStringLiteral("CREATE TABLE audit (") + id +
                QStringLiteral(", at BIGINT NOT NULL, action TEXT NOT NULL, entry_id BIGINT,"
                               " entries INTEGER NOT NULL, reason TEXT NOT NULL,"
                               " os_user TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX entries_by_time ON entries (level, submitted_at)"),
            // The rank's index of the listed entries only, with the time of
            // each: a board walks it without looking at the table.
            QStringLiteral("DROP INDEX entries_by_rank"),
            QStringLiteral("CREATE INDEX entries_listed_by_rank ON entries (level, score DESC, id, "
                           "submitted_at) WHERE hidden_reason IS NULL"),
        };
        if (dialect == Dialect::Sqlite)
            statements << QStringLiteral("CREATE TRIGGER entries_hidden_on_arrival AFTER INSERT "
                                         "ON entries WHEN NEW.hidden_reason IS NOT NULL BEGIN ") +
                              audit + QStringLiteral("; END");
        else
            statements << QStringLiteral("CREATE FUNCTION audit_hidden_on_arrival() RETURNS "
                                         "trigger LANGUAGE plpgsql AS $$ BEGIN ") +
                              audit + QStringLiteral("; RETURN NULL; END $$")
                       << QStringLiteral("CREATE TRIGGER entries_hidden_on_arrival AFTER INSERT "
                                         "ON entries FOR EACH ROW WHEN (NEW.hidden_reason IS NOT "
                                         "NULL) EXECUTE FUNCTION audit_hidden_on_arrival()");
        return statements;
    }
    case 4:
        // Entries proven by a record of their game: every entry of before is
        // unverified. A stored submission gets a receipt for its record, kept
        // as its hash only; it is good once, for a while after the entry's
        // time.
        return {
            QStringLiteral("ALTER TABLE entries ADD COLUMN verified INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("ALTER TABLE entries ADD COLUMN receipt_hash TEXT"),
            QStringLiteral(
                "ALTER TABLE entries ADD COLUMN receipt_used INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("CREATE UNIQUE INDEX entries_by_receipt ON entries (receipt_hash)"),
            // The lists' rank of verified entries: a list walks it past no
            // unverified one, however many were sent.
            QStringLiteral("CREATE INDEX entries_verified_by_rank ON entries (level, score DESC, "
                           "id, submitted_at) WHERE hidden_reason IS NULL AND verified = 1"),
        };
    case 5:
        // A receipt names its entry by the beginning of the entry's
        // submission id, which grows, and the receipt's hash is kept beside
        // the entry, found through the index of the ids: a new entry is no
        // longer put at a random place of an index of hashes. Receipts given
        // before keep their hashes, indexed as before.
        return {
            QStringLiteral("ALTER TABLE entries ADD COLUMN keyed_receipt_hash TEXT"),
            QStringLiteral("DROP INDEX entries_by_receipt"),
            QStringLiteral("CREATE UNIQUE INDEX entries_by_receipt ON entries (receipt_hash) "
                           "WHERE receipt_hash IS NOT NULL"),
        };
    default:
        return {};
    }
}

} // namespace HighscoreServer
