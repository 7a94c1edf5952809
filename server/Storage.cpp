#include "server/Storage.h"

#include "server/Log.h"
#include "server/Schema.h"
#include "server/SqliteWriter.h"

#include <QSqlQuery>
#include <QVariant>
#include <future>
#include <vector>

namespace HighscoreServer {

namespace {
// Waiting for another writer of the SQLite file before giving up.
constexpr int SqliteBusyMilliseconds = 5000;
// A PostgreSQL that does not answer is given up on this soon.
constexpr int PostgresqlConnectSeconds = 3;
// No statement on PostgreSQL runs longer, and none waits longer for a lock
// held by someone else: a worker is never held much past these.
constexpr int PostgresqlStatementMilliseconds = 3000;
constexpr int PostgresqlLockMilliseconds = 2000;
// A period of a level with at most this many entries is read along the
// index by time and sorted; one with more along the rank's index, where the
// hundredth of them comes after about 100 / this many of the level's rows.
constexpr int FewInAPeriod = 5000;
// A log that starts again is cut back to this size.
constexpr qint64 JournalSizeLimitBytes = 1024 * 1024;

std::atomic<int> storagesMade{0};

QString DriverOf(const DatabaseAddress& address) {
    return address.kind == DatabaseAddress::Kind::Sqlite ? QStringLiteral("QSQLITE")
                                                         : QStringLiteral("QPSQL");
}
} // namespace

Storage::Storage(DatabaseAddress address)
    : address_(std::move(address)), id_(storagesMade.fetch_add(1)) {
    if (address_.kind == DatabaseAddress::Kind::Sqlite)
        writer_ = std::make_unique<SqliteWriter>(
            address_.path, [this](const SqlWork& work) { return Attempt(work); },
            [this](bool stored) { Record(stored); });
}

Storage::~Storage() {
    writer_.reset();
    // Every thread that used one is done with it by now.
    const std::lock_guard<std::mutex> lock(connectionsMutex_);
    for (const auto& [thread, connection] : connections_)
        QSqlDatabase::removeDatabase(connection.name);
}

Dialect Storage::DialectOf() const {
    return address_.kind == DatabaseAddress::Kind::Sqlite ? Dialect::Sqlite : Dialect::Postgresql;
}

// This thread's connection of this Storage, made on first use. A thread that
// ended leaves its connection behind; a new thread that gets the same id
// finds it belongs to another thread and gets a new one.
QString Storage::Connection() {
    const std::lock_guard<std::mutex> lock(connectionsMutex_);
    ThreadConnection& connection = connections_[std::this_thread::get_id()];
    QString& name = connection.name;
    if (!name.isEmpty() && QSqlDatabase::database(name, false).isValid())
        return name;
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
    connection.dataVersion = -1;
    name = QStringLiteral("highscore-%1-%2").arg(id_).arg(++connectionsMade_);
    QSqlDatabase db = QSqlDatabase::addDatabase(DriverOf(address_), name);
    if (address_.kind == DatabaseAddress::Kind::Sqlite) {
        db.setDatabaseName(address_.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyMilliseconds));
    } else {
        db.setHostName(address_.host);
        db.setPort(address_.port);
        db.setUserName(address_.user);
        db.setPassword(address_.password);
        db.setDatabaseName(address_.name);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(PostgresqlConnectSeconds));
    }
    return name;
}

// Runs `work` on this thread's connection; its error, if any, is logged, or
// given to `unlogged` when the caller says it itself. A
// PostgreSQL connection that was open before may have been lost since (a
// restarted server): after such a failure it is opened afresh and `work`
// tried once more.
bool Storage::Attempt(const SqlWork& work, QString* unlogged) {
    const QString name = Connection();
    const bool sqlite = address_.kind == DatabaseAddress::Kind::Sqlite;
    QSqlError error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        const bool fresh = !db.isOpen();
        if (fresh) {
            if (!db.open()) {
                error = db.lastError();
                break;
            }
            // SQLite: WAL lets readers go on while one writes; NORMAL syncs at
            // checkpoints only, which a crash of the program cannot undo; the
            // writer makes the checkpoints itself. PostgreSQL: the time-outs.
            const QStringList settings =
                sqlite
                    ? QStringList{QStringLiteral("PRAGMA synchronous=NORMAL"),
                                  QStringLiteral("PRAGMA wal_autocheckpoint=0"),
                                  QStringLiteral("PRAGMA journal_size_limit=%1")
                                      .arg(JournalSizeLimitBytes)}
                    : QStringList{
                          QStringLiteral("SET statement_timeout = %1")
                              .arg(PostgresqlStatementMilliseconds),
                          QStringLiteral("SET lock_timeout = %1").arg(PostgresqlLockMilliseconds)};
            for (const QString& setting : settings)
                if (error = Run(db, setting); Failed(error))
                    break;
            if (Failed(error)) {
                db.close();
                break;
            }
        }
        error = work(db);
        if (!Failed(error))
            return true;
        if (sqlite || fresh || !MayBeLostConnection(error))
            break;
        if (!unlogged) {
            ++errors_;
            LogLine(QStringLiteral("database error, connecting again: ") + DriverText(error));
        }
        db.close();
    }
    if (unlogged)
        *unlogged = DriverText(error);
    else {
        ++errors_;
        LogLine(QStringLiteral("database error: ") + DriverText(error));
    }
    return false;
}

QString Storage::Prepare() {
    QString refusal, problem;
    const bool ready = Attempt(
        [&](QSqlDatabase& db) { return PrepareSchema(db, DialectOf(), refusal); }, &problem);
    if (ready)
        return QString();
    return refusal.isEmpty() ? problem : refusal;
}

bool Storage::StoresInBackground() const {
    return address_.kind == DatabaseAddress::Kind::Sqlite;
}

void Storage::Add(NewEntry entry, Stored stored) {
    if (!StoresInBackground()) {
        // PostgreSQL takes many writers at once (several servers may share
        // it): each worker writes on its own connection. When the connection
        // is lost before the answer, the entry may be committed all the same:
        // on the new connection its id is looked for before it is sent again.
        bool sent = false;
        const bool done = Attempt([&](QSqlDatabase& db) {
            if (sent) {
                bool held = false;
                if (const QSqlError error = HoldsSubmission(db, entry.id, held); Failed(error))
                    return error;
                if (held)
                    return QSqlError();
            }
            sent = true;
            QSqlQuery query(db);
            if (!query.prepare(InsertStatement(1)))
                return query.lastError();
            return Insert(query, {entry});
        });
        Record(done);
        stored(done);
        return;
    }
    writer_->Add(std::move(entry), std::move(stored));
}

bool Storage::Add(const Submission& submission, const QDateTime& submittedAt) {
    // The writer may still hold the promise when this thread has its answer.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> stored = answer->get_future();
    Add({NewSubmissionId(), submission, submittedAt, QString(), QByteArray()},
        [answer](bool done) { answer->set_value(done); });
    return stored.get();
}

// Before anyone is told: the health check and the list pages see the store
// as soon as its submitter does.
void Storage::Record(bool stored) {
    lastStoreFailed_ = !stored;
    ++changes_;
}

quint64 Storage::Changes() {
    if (address_.kind == DatabaseAddress::Kind::Sqlite) {
        // A number that SQLite moves on this connection whenever another one
        // committed; reading it costs next to nothing.
        qint64 dataVersion = -1;
        Attempt([&dataVersion](QSqlDatabase& db) {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
                return query.lastError();
            dataVersion = query.value(0).toLongLong();
            return QSqlError();
        });
        const std::lock_guard<std::mutex> lock(connectionsMutex_);
        qint64& seen = connections_[std::this_thread::get_id()].dataVersion;
        if (dataVersion < 0 || dataVersion != seen)
            ++seenChanges_;
        seen = dataVersion;
    }
    return changes_ + seenChanges_;
}

std::optional<QList<Entry>> Storage::Best(int level, int limit, const QDateTime& since,
                                          Listed listed) {
    QList<Entry> entries;
    const bool sqlite = address_.kind == DatabaseAddress::Kind::Sqlite;
    const bool period = since.isValid();
    const bool read = Attempt([&](QSqlDatabase& db) {
        entries.clear();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Which index finds a period's best sooner depends on how many
        // entries the period holds, which SQLite cannot guess (PostgreSQL's
        // statistics tell it): a few, and they are found by time and sorted;
        // many, and the rank's order meets a hundred of them soon.
        QString index;
        if (period && sqlite) {
            if (!query.prepare(QStringLiteral(
                    "SELECT count(*) FROM (SELECT 1 FROM entries INDEXED BY entries_by_time "
                    "WHERE level = ? AND submitted_at >= ? LIMIT ?)")))
                return query.lastError();
            query.addBindValue(level);
            query.addBindValue(since.toSecsSinceEpoch());
            query.addBindValue(FewInAPeriod + 1);
            if (!query.exec() || !query.next())
                return query.lastError();
            index = query.value(0).toInt() <= FewInAPeriod
                        ? QStringLiteral(" INDEXED BY entries_by_time")
                        : QStringLiteral(" INDEXED BY entries_by_rank");
            query.finish();
        }
        if (!query.prepare(
                QStringLiteral("SELECT id, name, community, score, submitted_at, "
                               "verified FROM entries") +
                index + QStringLiteral(" WHERE level = ? AND hidden_reason IS NULL") +
                (listed == Listed::Verified ? QStringLiteral(" AND verified = 1") : QString()) +
                (period ? QStringLiteral(" AND submitted_at >= ?") : QString()) +
                QStringLiteral(" ORDER BY score DESC, id LIMIT ?")))
            return query.lastError();
        query.addBindValue(level);
        if (period)
            query.addBindValue(since.toSecsSinceEpoch());
        query.addBindValue(limit);
        if (!query.exec())
            return query.lastError();
        while (query.next()) {
            Entry entry;
            entry.id = query.value(0).toLongLong();
            entry.submission = {level, query.value(1).toString(), query.value(2).toString(),
                                query.value(3).toInt()};
            entry.submittedAt = QDateTime::fromSecsSinceEpoch(query.value(4).toLongLong(), Qt::UTC);
            entry.verified = query.value(5).toInt() == 1;
            entries.append(entry);
        }
        return query.lastError();
    });
    if (!read)
        return std::nullopt;
    return entries;
}

std::optional<Receipt> Storage::FindReceipt(const QByteArray& receiptHash, const QDateTime& now,
                                            int validSeconds) {
    Receipt receipt;
    const bool read = Attempt([&](QSqlDatabase& db) {
        receipt = Receipt();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT id, level, score, submitted_at, receipt_used "
                                          "FROM entries WHERE receipt_hash = ?")))
            return query.lastError();
        query.addBindValue(QString::fromLatin1(receiptHash));
        if (!query.exec())
            return query.lastError();
        if (!query.next())
            return query.lastError();
        if (query.value(4).toInt() != 0)
            receipt.state = Receipt::State::Used;
        else if (query.value(3).toLongLong() < now.toSecsSinceEpoch() - validSeconds)
            receipt.state = Receipt::State::Expired;
        else
            receipt.state = Receipt::State::Open;
        receipt.entryId = query.value(0).toLongLong();
        receipt.level = query.value(1).toInt();
        receipt.score = query.value(2).toInt();
        return QSqlError();
    });
    if (!read)
        return std::nullopt;
    return receipt;
}

std::optional<bool> Storage::UseReceipt(const QByteArray& receiptHash, const QDateTime& now,
                                        int validSeconds, bool verified) {
    bool used = false;
    // One statement: of two records sent with the same receipt at the same
    // moment, one uses it.
    const bool done = Transact([&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("UPDATE entries SET receipt_used = 1, verified = ? "
                                          "WHERE receipt_hash = ? AND receipt_used = 0 AND "
                                          "submitted_at >= ?")))
            return query.lastError();
        query.addBindValue(verified ? 1 : 0);
        query.addBindValue(QString::fromLatin1(receiptHash));
        query.addBindValue(now.toSecsSinceEpoch() - validSeconds);
        if (!query.exec())
            return query.lastError();
        used = query.numRowsAffected() == 1;
        return QSqlError();
    });
    if (!done)
        return std::nullopt;
    return used;
}

bool Storage::Answers() {
    if (lastStoreFailed_)
        return false;
    // A write that changes nothing: it fails on a read-only file or database,
    // without the table, and while someone else holds a lock that keeps
    // writers out (after the busy or lock time-out).
    return Attempt([](QSqlDatabase& db) {
        return Run(db, QStringLiteral("DELETE FROM entries WHERE 1 = 0"));
    });
}

bool Storage::Transact(const SqlWork& work) {
    const bool done = Attempt([&work](QSqlDatabase& db) {
        if (!db.transaction())
            return db.lastError();
        if (const QSqlError error = work(db); Failed(error)) {
            db.rollback();
            return error;
        }
        if (!db.commit()) {
            const QSqlError error = db.lastError();
            db.rollback();
            return error;
        }
        return QSqlError();
    });
    ++changes_;
    return done;
}

} // namespace HighscoreServer
