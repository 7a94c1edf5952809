/*
 * Carries out moderation steps on the entries table and reads back the hidden entries and the
 * audit. Hide, Unhide, Remove and EraseName each hand storage_.Transact a function that first
 * changes entries through Change and then adds a row through Record, so the change and its audit
 * row belong to one transaction. Results leave these functions through captured locals, while the
 * returned QSqlError tells Transact how the work went. An empty optional therefore means the
 * transaction failed, while false or 0 means it ran and matched nothing.
 */
#include "server/Moderation.h"

#include "server/Sql.h"

#include <QSqlQuery>
#include <QVariant>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace HighscoreServer {

namespace {
QSqlError Success() {
    return QSqlError();
}

// Writes the audit row on the caller's connection, inside the caller's transaction. An `entry` of
// 0 or less stands for no single entry: erasing three entries of a name gives entry_id NULL and
// entries 3.
QSqlError Record(QSqlDatabase& db, const QString& action, qint64 entry, int entries,
                 const QString& reason, const QString& user) {
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("INSERT INTO audit (at, action, entry_id, entries, reason, "
                                      "os_user) VALUES (?, ?, ?, ?, ?, ?)")))
        return query.lastError();
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    query.addBindValue(action);
    // The null carries an integer type to match the BIGINT column; Audit() turns it back into 0.
    query.addBindValue(entry > 0 ? QVariant(entry) : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(entries);
    // Qt binds a null text as NULL: no reason is an empty one.
    query.addBindValue(reason.isNull() ? QStringLiteral("") : reason);
    query.addBindValue(user);
    if (!query.exec())
        return query.lastError();
    return Success();
}

// Runs one statement with `values`; how many rows it changed, or its error.
QSqlError Change(QSqlDatabase& db, const QString& statement, const QVariantList& values,
                 int& changed) {
    QSqlQuery query(db);
    if (!query.prepare(statement))
        return query.lastError();
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return query.lastError();
    // Set only on success: after an error `changed` keeps its old value, so callers test the error
    // before the count.
    changed = query.numRowsAffected();
    return Success();
}
} // namespace

// The effective user comes first, or "uid 1000" when the system has no name for that number. With
// SUDO_USER set to another name the two are joined, as in "admin (sudo as root)".
QString OperatingSystemUser() {
    const uid_t uid = ::geteuid();
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r puts the strings of `entry` in here, so the buffer has to live until pw_name is
    // copied into `user`.
    std::vector<char> buffer(16384);
    QString user = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found
                       ? QString::fromLocal8Bit(found->pw_name)
                       : QStringLiteral("uid %1").arg(uid);
    const QString caller = qEnvironmentVariable("SUDO_USER");
    if (!caller.isEmpty() && caller != user)
        user = caller + QStringLiteral(" (sudo as ") + user + QLatin1Char(')');
    return user;
}

Moderation::Moderation(Storage& storage, QString user)
    : storage_(storage), user_(std::move(user)) {}

// An unknown id changes no row; the function then returns early with an error that holds none, so
// no audit row is written and the answer is false.
std::optional<bool> Moderation::Hide(qint64 id, const QString& reason) {
    int changed = 0;
    const bool done = storage_.Transact([&](QSqlDatabase& db) {
        if (const QSqlError error =
                Change(db, QStringLiteral("UPDATE entries SET hidden_reason = ? WHERE id = ?"),
                       {reason, id}, changed);
            Failed(error) || changed == 0)
            return error;
        return Record(db, QStringLiteral("hide"), id, 1, reason, user_);
    });
    if (!done)
        return std::nullopt;
    return changed > 0;
}

// The condition on hidden_reason makes an entry that is already listed count as no change, so it
// gives false and leaves no audit row.
std::optional<bool> Moderation::Unhide(qint64 id) {
    int changed = 0;
    const bool done = storage_.Transact([&](QSqlDatabase& db) {
        if (const QSqlError error = Change(db,
                                           QStringLiteral("UPDATE entries SET hidden_reason = "
                                                          "NULL WHERE id = ? AND hidden_reason "
                                                          "IS NOT NULL"),
                                           {id}, changed);
            Failed(error) || changed == 0)
            return error;
        return Record(db, QStringLiteral("unhide"), id, 1, QString(), user_);
    });
    if (!done)
        return std::nullopt;
    return changed > 0;
}

// Matches hidden and listed entries alike. The audit's entry_id is a plain number without a
// foreign key, so its row outlives the entry.
std::optional<bool> Moderation::Remove(qint64 id, const QString& reason) {
    int changed = 0;
    const bool done = storage_.Transact([&](QSqlDatabase& db) {
        if (const QSqlError error =
                Change(db, QStringLiteral("DELETE FROM entries WHERE id = ?"), {id}, changed);
            Failed(error) || changed == 0)
            return error;
        return Record(db, QStringLiteral("remove"), id, 1, reason, user_);
    });
    if (!done)
        return std::nullopt;
    return changed > 0;
}

std::optional<int> Moderation::EraseName(const QString& name,
                                         const std::optional<QString>& community,
                                         const QString& reason) {
    int changed = 0;
    const bool done = storage_.Transact([&](QSqlDatabase& db) {
        const QSqlError error =
            community
                ? Change(db,
                         QStringLiteral("DELETE FROM entries WHERE name = ? AND "
                                        "community = ?"),
                         {name, *community}, changed)
                : Change(db, QStringLiteral("DELETE FROM entries WHERE name = ?"), {name}, changed);
        if (Failed(error))
            return error;
        // Unlike the steps on one entry, this is recorded even when nothing matched, with a count
        // of 0.
        return Record(db, QStringLiteral("erase-name"), 0, changed, reason, user_);
    });
    if (!done)
        return std::nullopt;
    return changed;
}

std::optional<QList<HiddenEntry>> Moderation::Hidden(int level) {
    QList<HiddenEntry> hidden;
    const bool done = storage_.Transact([&](QSqlDatabase& db) {
        // Starting empty keeps entries from appearing twice should the function be run again.
        hidden.clear();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral(
                "SELECT id, level, name, community, score, submitted_at, hidden_reason FROM "
                "entries WHERE hidden_reason IS NOT NULL AND (? = 0 OR level = ?) ORDER BY "
                "submitted_at DESC, id DESC")))
            return query.lastError();
        // The level is bound once for each placeholder. With 0 the first test holds for every row;
        // with 3 it fails and only level 3 passes.
        query.addBindValue(level);
        query.addBindValue(level);
        if (!query.exec())
            return query.lastError();
        while (query.next()) {
            HiddenEntry found;
            found.entry.id = query.value(0).toLongLong();
            // Filled by position, so the order of the selected columns matters here.
            found.entry.submission = {query.value(1).toInt(), query.value(2).toString(),
                                      query.value(3).toString(), query.value(4).toInt()};
            found.entry.submittedAt =
                QDateTime::fromSecsSinceEpoch(query.value(5).toLongLong(), Qt::UTC);
            found.reason = query.value(6).toString();
            hidden.append(found);
        }
        // next() returns false at the end of the rows and on an error alike; only lastError()
        // tells a complete list from one cut short.
        return query.lastError();
    });
    if (!done)
        return std::nullopt;
    return hidden;
}

std::optional<QList<AuditRecord>> Moderation::Audit() {
    QList<AuditRecord> records;
    const bool done = storage_.Transact([&](QSqlDatabase& db) {
        records.clear();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Ordered by id rather than by time, so rows written within the same second still have a
        // fixed order.
        if (!query.exec(QStringLiteral("SELECT id, at, action, entry_id, entries, reason, os_user "
                                       "FROM audit ORDER BY id")))
            return query.lastError();
        while (query.next()) {
            AuditRecord record;
            record.id = query.value(0).toLongLong();
            record.at = QDateTime::fromSecsSinceEpoch(query.value(1).toLongLong(), Qt::UTC);
            record.action = query.value(2).toString();
            record.entry = query.value(3).isNull() ? 0 : query.value(3).toLongLong();
            record.entries = query.value(4).toInt();
            record.reason = query.value(5).toString();
            record.user = query.value(6).toString();
            records.append(record);
        }
        return query.lastError();
    });
    if (!done)
        return std::nullopt;
    return records;
}

} // namespace HighscoreServer
