#include "server/Storage.h"

#include "server/Log.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <condition_variable>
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
// The writer copies SQLite's log into the database file (a checkpoint)
// between batches once the log has grown this big: beside waiting batches
// only what no reader needs (PASSIVE), past the second size waiting for
// readers so the log starts again from its beginning (RESTART), and with no
// batch waiting it empties the log (TRUNCATE).
constexpr qint64 CheckpointBytes = 4 * 1024 * 1024;
constexpr qint64 RestartBytes = 16 * 1024 * 1024;
// A log that starts again is cut back to this size.
constexpr qint64 JournalSizeLimitBytes = 1024 * 1024;
// After this long without a submission the writer empties the log.
constexpr std::chrono::milliseconds IdleCheckpoint{1000};

std::atomic<int> storagesMade{0};

QString DriverOf(const DatabaseAddress& address) {
    return address.kind == DatabaseAddress::Kind::Sqlite ? QStringLiteral("QSQLITE")
                                                         : QStringLiteral("QPSQL");
}

QSqlError Success() {
    return QSqlError();
}

bool Failed(const QSqlError& error) {
    return error.type() != QSqlError::NoError;
}

QSqlError Run(QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        return query.lastError();
    return Success();
}

// The driver's own text, its first line only: PostgreSQL puts the values of
// a refused row (a player's name) into the lines after it.
QString DriverText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    text = text.section(QLatin1Char('\n'), 0, 0).simplified();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

// Whether trying once more on a new connection may help: PostgreSQL's
// connection was lost (no SQLSTATE, or one of class 08 or 57P), not refused.
bool MayBeLostConnection(const QSqlError& error) {
    const QString state = error.nativeErrorCode();
    return state.size() != 5 || state.startsWith(QLatin1String("08")) ||
           state.startsWith(QLatin1String("57P"));
}

// A submission on its way into the table.
struct NewEntry {
    Submission submission;
    QDateTime submittedAt;
};

// One statement for `rows` entries (at most one a waiting submission, well
// within SQLite's limit of bound values): all are stored, or none.
QString InsertStatement(size_t rows) {
    QString statement = QStringLiteral("INSERT INTO entries (level, name, community, score, "
                                       "submitted_at) VALUES (?, ?, ?, ?, ?)");
    for (size_t more = 1; more < rows; ++more)
        statement += QStringLiteral(", (?, ?, ?, ?, ?)");
    return statement;
}

// Runs a statement made from InsertStatement(entries.size()).
QSqlError Insert(QSqlQuery& query, const std::vector<NewEntry>& entries) {
    int position = 0;
    for (const NewEntry& entry : entries) {
        query.bindValue(position++, entry.submission.level);
        query.bindValue(position++, entry.submission.name);
        query.bindValue(position++, entry.submission.community);
        query.bindValue(position++, entry.submission.score);
        query.bindValue(position++, entry.submittedAt.toSecsSinceEpoch());
    }
    if (!query.exec())
        return query.lastError();
    query.finish();
    return Success();
}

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
} // namespace

QString DatabaseAddress::Shown() const {
    if (kind == Kind::Sqlite)
        return QStringLiteral("sqlite:") + path;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(name);
}

std::variant<DatabaseAddress, QString> ParseDatabaseAddress(const QString& url) {
    DatabaseAddress address;
    const QLatin1String sqlite("sqlite:");
    if (url.startsWith(sqlite)) {
        address.path = url.mid(sqlite.size());
        if (address.path.isEmpty())
            return QStringLiteral("sqlite: needs a file, as in sqlite:/var/lib/highscore.sqlite");
        return address;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("postgresql") ||
        parsed.host().isEmpty() || parsed.userName().isEmpty() || parsed.path().size() < 2 ||
        parsed.path().indexOf(QLatin1Char('/'), 1) >= 0 || parsed.hasQuery() ||
        parsed.hasFragment())
        return QStringLiteral("the database must be sqlite:PATH or "
                              "postgresql://USER:PASSWORD@HOST:PORT/NAME");
    address.kind = DatabaseAddress::Kind::Postgresql;
    address.user = parsed.userName();
    address.password = parsed.password();
    address.host = parsed.host();
    address.port = parsed.port(5432);
    address.name = parsed.path().mid(1);
    return address;
}

// The submissions handed to Add that the writer thread has not taken yet,
// and whom to tell when they are stored.
struct Storage::Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<NewEntry> waiting;
    std::vector<Stored> answers;
    bool stopping = false;
    std::thread thread; // started by the first Add
};

Storage::Storage(DatabaseAddress address)
    : address_(std::move(address)), writer_(std::make_unique<Writer>()),
      id_(storagesMade.fetch_add(1)) {}

Storage::~Storage() {
    {
        const std::lock_guard<std::mutex> lock(writer_->mutex);
        writer_->stopping = true;
    }
    writer_->wake.notify_one();
    if (writer_->thread.joinable())
        writer_->thread.join();
    // Every thread that used one is done with it by now.
    const std::lock_guard<std::mutex> lock(connectionsMutex_);
    for (const auto& [thread, connection] : connections_)
        QSqlDatabase::removeDatabase(connection.name);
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
template <class Work> bool Storage::Attempt(Work&& work, QString* unlogged) {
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
        if (!unlogged)
            LogLine(QStringLiteral("database error, connecting again: ") + DriverText(error));
        db.close();
    }
    if (unlogged)
        *unlogged = DriverText(error);
    else
        LogLine(QStringLiteral("database error: ") + DriverText(error));
    return false;
}

QString Storage::Prepare() {
    const Dialect dialect =
        address_.kind == DatabaseAddress::Kind::Sqlite ? Dialect::Sqlite : Dialect::Postgresql;
    QString refusal, problem;
    const auto refuse = [&refusal](const QString& why) {
        refusal = why;
        return QSqlError(QString(), why, QSqlError::UnknownError);
    };
    const bool ready = Attempt(
        [&](QSqlDatabase& db) {
            // Looked at before anything is written: a file of another program is
            // left byte for byte as it was, not even switched to WAL.
            Found found = FindVersion(db, dialect);
            if (Failed(found.error))
                return found.error;
            if (!found.refusal.isEmpty())
                return refuse(found.refusal);
            // Ours, or empty: WAL from now on (nothing is written when it is
            // in WAL already). Outside the transaction: SQLite does not switch
            // journals inside one.
            if (dialect == Dialect::Sqlite)
                if (const QSqlError error = Run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
                    Failed(error))
                    return error;
            if (found.version == LatestSchemaVersion)
                return Success();
            // All or nothing, and one instance at a time: several servers may
            // start together on one database, and one may have migrated it
            // since it was looked at.
            if (!db.transaction())
                return db.lastError();
            const auto fail = [&db](const QSqlError& error) {
                db.rollback();
                return error;
            };
            if (dialect == Dialect::Postgresql)
                if (const QSqlError error =
                        Run(db, QStringLiteral("SELECT pg_advisory_xact_lock(20051984)"));
                    Failed(error))
                    return fail(error);
            found = FindVersion(db, dialect);
            if (Failed(found.error))
                return fail(found.error);
            if (!found.refusal.isEmpty())
                return fail(refuse(found.refusal));
            for (int version = found.version + 1; version <= LatestSchemaVersion; ++version)
                for (const QString& statement : Migration(version, dialect))
                    if (const QSqlError error = Run(db, statement); Failed(error))
                        return fail(error);
            if (found.version < LatestSchemaVersion) {
                QSqlQuery query(db);
                query.prepare(
                    found.version == 0
                        ? QStringLiteral("INSERT INTO schema_version (version) VALUES (?)")
                        : QStringLiteral("UPDATE schema_version SET version = ?"));
                query.addBindValue(LatestSchemaVersion);
                if (!query.exec())
                    return fail(query.lastError());
            }
            if (!db.commit())
                return fail(db.lastError());
            return Success();
        },
        &problem);
    if (ready)
        return QString();
    return refusal.isEmpty() ? problem : refusal;
}

bool Storage::StoresInBackground() const {
    return address_.kind == DatabaseAddress::Kind::Sqlite;
}

void Storage::Add(const Submission& submission, const QDateTime& submittedAt, Stored stored) {
    if (!StoresInBackground()) {
        // PostgreSQL takes many writers at once (several servers may share
        // it): each worker writes on its own connection.
        const bool done = Attempt([&](QSqlDatabase& db) {
            QSqlQuery query(db);
            if (!query.prepare(InsertStatement(1)))
                return query.lastError();
            return Insert(query, {{submission, submittedAt}});
        });
        Record(done);
        stored(done);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(writer_->mutex);
        if (!writer_->thread.joinable())
            writer_->thread = std::thread([this] { Write(); });
        writer_->waiting.push_back({submission, submittedAt});
        writer_->answers.push_back(std::move(stored));
    }
    writer_->wake.notify_one();
}

bool Storage::Add(const Submission& submission, const QDateTime& submittedAt) {
    // The writer may still hold the promise when this thread has its answer.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> stored = answer->get_future();
    Add(submission, submittedAt, [answer](bool done) { answer->set_value(done); });
    return stored.get();
}

// Before anyone is told: the health check and the list pages see the store
// as soon as its submitter does.
void Storage::Record(bool stored) {
    lastStoreFailed_ = !stored;
    ++changes_;
}

void Storage::Checkpoint(const char* mode) {
    Attempt([mode](QSqlDatabase& db) {
        return Run(db, QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(QLatin1String(mode)));
    });
}

// The writer thread: stores every submission waiting in one statement, then
// answers each, and keeps the log short between batches. Before it ends it
// stores what is still waiting.
void Storage::Write() {
    const QString log = address_.path + QStringLiteral("-wal");
    // The statements by their number of rows, on the writer's connection.
    // Preparing one takes longer than storing a few entries with it.
    std::map<size_t, QSqlQuery> prepared;
    bool logHoldsEntries = false; // since it was last emptied
    const auto due = [this] { return writer_->stopping || !writer_->waiting.empty(); };
    std::unique_lock<std::mutex> lock(writer_->mutex);
    for (;;) {
        if (!logHoldsEntries) {
            writer_->wake.wait(lock, due);
        } else if (!writer_->wake.wait_for(lock, IdleCheckpoint, due)) {
            lock.unlock();
            Checkpoint("TRUNCATE");
            logHoldsEntries = false;
            lock.lock();
            continue;
        }
        if (writer_->waiting.empty()) {
            lock.unlock();
            if (logHoldsEntries)
                Checkpoint("TRUNCATE");
            return;
        }
        std::vector<NewEntry> entries;
        std::vector<Stored> answers;
        entries.swap(writer_->waiting);
        answers.swap(writer_->answers);
        lock.unlock();
        const bool stored = Attempt([&entries, &prepared](QSqlDatabase& db) {
            auto [statement, made] = prepared.try_emplace(entries.size(), db);
            QSqlError error;
            if (made && !statement->second.prepare(InsertStatement(entries.size())))
                error = statement->second.lastError();
            else
                error = Insert(statement->second, entries);
            // A statement that failed may belong to a table that is gone.
            if (Failed(error))
                prepared.clear();
            return error;
        });
        Record(stored);
        for (const Stored& answer : answers)
            answer(stored);
        logHoldsEntries = logHoldsEntries || stored;
        const qint64 logBytes = QFileInfo(log).size();
        lock.lock();
        if (logBytes >= CheckpointBytes) {
            const bool waiting = !writer_->waiting.empty();
            lock.unlock();
            Checkpoint(!waiting ? "TRUNCATE" : logBytes >= RestartBytes ? "RESTART" : "PASSIVE");
            logHoldsEntries = logHoldsEntries && waiting;
            lock.lock();
        }
    }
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
            return Success();
        });
        const std::lock_guard<std::mutex> lock(connectionsMutex_);
        qint64& seen = connections_[std::this_thread::get_id()].dataVersion;
        if (dataVersion < 0 || dataVersion != seen)
            ++seenChanges_;
        seen = dataVersion;
    }
    return changes_ + seenChanges_;
}

std::optional<QList<Entry>> Storage::Best(int level, int limit) {
    QList<Entry> entries;
    const bool read = Attempt([&](QSqlDatabase& db) {
        entries.clear();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(
                QStringLiteral("SELECT id, name, community, score, submitted_at FROM entries "
                               "WHERE level = ? ORDER BY score DESC, id LIMIT ?")))
            return query.lastError();
        query.addBindValue(level);
        query.addBindValue(limit);
        if (!query.exec())
            return query.lastError();
        while (query.next()) {
            Entry entry;
            entry.id = query.value(0).toLongLong();
            entry.submission = {level, query.value(1).toString(), query.value(2).toString(),
                                query.value(3).toInt()};
            entry.submittedAt = QDateTime::fromSecsSinceEpoch(query.value(4).toLongLong(), Qt::UTC);
            entries.append(entry);
        }
        return query.lastError();
    });
    if (!read)
        return std::nullopt;
    return entries;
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

std::optional<bool> Storage::Remove(qint64 id) {
    bool removed = false;
    const bool done = Attempt([&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("DELETE FROM entries WHERE id = ?")))
            return query.lastError();
        query.addBindValue(id);
        if (!query.exec())
            return query.lastError();
        removed = query.numRowsAffected() > 0;
        return Success();
    });
    ++changes_;
    if (!done)
        return std::nullopt;
    return removed;
}

} // namespace HighscoreServer
