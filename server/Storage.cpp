#include "server/Storage.h"

#include "server/Log.h"
#include "server/RecordCheck.h"
#include "server/SameSecret.h"
#include "server/Schema.h"
#include "server/SqliteWriter.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>
#include <condition_variable>
#include <future>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace HighscoreServer {

namespace {
// Waiting for another writer of the SQLite file before giving up.
constexpr int SqliteBusyMilliseconds = 5000;
// No statement on PostgreSQL runs longer, and none waits longer for a lock
// held by someone else; both below the bound this side keeps, so a server
// that still answers says why itself.
constexpr int PostgresqlStatementMilliseconds = 2500;
constexpr int PostgresqlLockMilliseconds = 2000;
// A period of a level with at most this many entries is read along the
// index by time and sorted; one with more along the rank's index, where the
// hundredth of them comes after about 100 / this many of the level's rows.
constexpr int FewInAPeriod = 5000;
// A connection whose peer has gone without a word is known dead this soon:
// unanswered bytes for 5 s, or 5 s of silence and three probes 1 s apart.
constexpr char PostgresqlConnectionBounds[] =
    "tcp_user_timeout=5000;keepalives=1;keepalives_idle=5;keepalives_interval=1;"
    "keepalives_count=3";
// An entry reaches PostgreSQL's table only if its insert runs this long
// before this side gives up on it: one that was held up (a frozen server)
// and runs after its sender was told 503 stores nothing.
constexpr std::chrono::milliseconds InsertMargin{750};
// How long instances started together on a fresh SQLite file try again.
constexpr std::chrono::seconds PrepareRetries{10};
// Migrating a big table takes longer than a request may.
constexpr std::chrono::milliseconds MigrationBound{120000};
// /healthz: SQLite's writer waiting this long for its lock means the
// database does not take submissions now.
constexpr std::chrono::milliseconds StuckWriter{1000};
// The write that /healthz tries after a failed store waits this long for
// SQLite's lock.
constexpr int HealthBusyMilliseconds = 250;
// A log that starts again is cut back to this size: above the length the
// writer lets it reach (see SqliteWriter), so that under load it is written
// over in place rather than cut and grown again (the file system then finds
// room for it anew each time). An idle log is emptied all the same.
constexpr qint64 JournalSizeLimitBytes = 16 * 1024 * 1024;

std::atomic<int> storagesMade{0};

QString DriverOf(const DatabaseAddress& address) {
    return address.kind == DatabaseAddress::Kind::Sqlite ? QStringLiteral("QSQLITE")
                                                         : QStringLiteral("QPSQL");
}
// The socket of an open PostgreSQL connection, through the driver's handle.
int SocketOf(QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    // Qt names the type by libpq's struct behind the typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return -1;
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    return connection ? PQsocket(connection) : -1;
}

QString Milliseconds(std::chrono::milliseconds time) {
    return QString::number(time.count());
}
} // namespace

// Cuts a PostgreSQL connection that has not answered by its deadline: its
// socket is shut down, so the call waiting on it returns at once with an
// error, even when the server is frozen and its kernel still takes bytes.
class Storage::Watchdog {
public:
    Watchdog() : thread_([this] { Run(); }) {}
    ~Watchdog() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Until Disarm(): `socket` is cut at `deadline`.
    int Arm(int socket, Clock::time_point deadline) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const int id = ++made_;
        armed_[id] = {socket, deadline};
        changed_.notify_one();
        return id;
    }
    // Whether it was cut. Once this returns the socket is not touched again.
    bool Disarm(int id) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = armed_.find(id);
        if (found == armed_.end())
            return true;
        armed_.erase(found);
        return false;
    }

private:
    struct Armed {
        int socket;
        Clock::time_point deadline;
    };
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ending_) {
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (auto armed = armed_.begin(); armed != armed_.end();) {
                if (armed->second.deadline <= now) {
                    ::shutdown(armed->second.socket, SHUT_RDWR);
                    armed = armed_.erase(armed);
                    continue;
                }
                next = std::min(next, armed->second.deadline);
                ++armed;
            }
            if (next == Clock::time_point::max())
                changed_.wait(lock);
            else
                changed_.wait_until(lock, next);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Armed> armed_;
    int made_ = 0;
    bool ending_ = false;
    std::thread thread_;
};

Storage::Storage(DatabaseAddress address)
    : address_(std::move(address)), id_(storagesMade.fetch_add(1)) {
    if (address_.kind == DatabaseAddress::Kind::Sqlite)
        writer_ =
            std::make_unique<SqliteWriter>([this](const SqlWork& work) { return Attempt(work); },
                                           [this](bool stored) { Record(stored); });
    else
        watchdog_ = std::make_unique<Watchdog>();
}

Storage::~Storage() {
    writer_.reset();
    watchdog_.reset();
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
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;").arg(PostgresqlConnectSeconds) +
                             QLatin1String(PostgresqlConnectionBounds));
    }
    return name;
}

// Runs `work` on this thread's connection; its error, if any, is logged, or
// given to `unlogged` when the caller says it itself. A PostgreSQL
// connection that was open before may have been lost since (a restarted
// server): after such a failure it is opened afresh and `work` tried once
// more, all within PostgresqlAnswerBound.
bool Storage::Attempt(const SqlWork& work, QString* unlogged, std::chrono::milliseconds bound) {
    const QString name = Connection();
    const bool sqlite = address_.kind == DatabaseAddress::Kind::Sqlite;
    const Clock::time_point deadline = Clock::now() + bound;
    QSqlError error;
    bool cut = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        const bool fresh = !db.isOpen();
        if (fresh && !db.open()) {
            error = db.lastError();
            break;
        }
        const int watched = sqlite ? 0 : watchdog_->Arm(SocketOf(db), deadline);
        if (fresh) {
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
            if (!sqlite && !Failed(error))
                error = MeasureClock(db);
        }
        if (!Failed(error))
            error = work(db);
        cut = !sqlite && watchdog_->Disarm(watched);
        if (!Failed(error))
            return true;
        if (cut) {
            db.close();
            break;
        }
        if (sqlite || fresh || !MayBeLostConnection(error) || Clock::now() >= deadline) {
            if (fresh)
                db.close();
            break;
        }
        if (!unlogged) {
            ++errors_;
            LogLine(QStringLiteral("database error, connecting again: ") + DriverText(error));
        }
        db.close();
    }
    const QString text =
        cut ? QStringLiteral("PostgreSQL did not answer within %1 ms").arg(Milliseconds(bound))
            : DriverText(error);
    NoteFailure(text);
    if (unlogged)
        *unlogged = text;
    else {
        ++errors_;
        LogLine(QStringLiteral("database error: ") + text);
    }
    return false;
}

QSqlError Storage::MeasureClock(QSqlDatabase& db) {
    QSqlQuery query(db);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    if (!query.exec(QStringLiteral("SELECT EXTRACT(EPOCH FROM clock_timestamp())")) ||
        !query.next())
        return query.lastError();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const double ahead = query.value(0).toDouble() - static_cast<double>(before + after) / 2000.0;
    const std::lock_guard<std::mutex> lock(connectionsMutex_);
    connections_[std::this_thread::get_id()].clockAhead = ahead;
    return QSqlError();
}

double Storage::DatabaseClockAhead() {
    const std::lock_guard<std::mutex> lock(connectionsMutex_);
    return connections_[std::this_thread::get_id()].clockAhead;
}

void Storage::NoteFailure(const QString& text) {
    const std::lock_guard<std::mutex> lock(failureMutex_);
    lastFailure_ = text;
    lastFailureAt_ = QDateTime::currentDateTimeUtc();
}

QString Storage::Prepare() {
    // Instances started together on a fresh SQLite file may find each other
    // in the way (one switching the journal while another migrates), which
    // SQLite reports at once rather than waiting: tried again for a while.
    const Clock::time_point giveUp = Clock::now() + PrepareRetries;
    for (;;) {
        QString refusal, problem;
        bool busy = false;
        const bool ready = Attempt(
            [&](QSqlDatabase& db) {
                const QSqlError error = PrepareSchema(db, DialectOf(), refusal);
                busy =
                    DialectOf() == Dialect::Sqlite && error.nativeErrorCode() == QLatin1String("5");
                return error;
            },
            &problem, MigrationBound);
        if (ready)
            return QString();
        if (!busy || Clock::now() >= giveUp)
            return refusal.isEmpty() ? problem : refusal;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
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
        // By this side's clock: when the entry must have reached the table.
        const qint64 latest =
            QDateTime::currentMSecsSinceEpoch() + (PostgresqlAnswerBound - InsertMargin).count();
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
            return InsertBefore(db, entry,
                                static_cast<double>(latest) / 1000.0 + DatabaseClockAhead());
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
    if (stored)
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
                    : listed == Listed::Verified
                        ? QStringLiteral(" INDEXED BY entries_verified_by_rank")
                        : QStringLiteral(" INDEXED BY entries_listed_by_rank");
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

std::optional<Receipt> Storage::FindReceipt(const QByteArray& sent, const QDateTime& now,
                                            int validSeconds) {
    const QByteArray hash = ReceiptHash(sent);
    const QString key = QString::fromLatin1(sent.left(SubmissionIdKeyLength));
    Receipt receipt;
    const bool read = Attempt([&](QSqlDatabase& db) {
        receipt = Receipt();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // What both ways of finding a receipt read of its entry.
        const QString columns =
            QStringLiteral("SELECT id, level, score, submitted_at, receipt_used");
        // The entries whose ids begin as the receipt does (one, unless
        // several servers share the database), then a receipt of before.
        if (!query.prepare(columns + QStringLiteral(", keyed_receipt_hash FROM entries "
                                                    "WHERE submission_id BETWEEN ? AND ?")))
            return query.lastError();
        query.addBindValue(QString(key + QString(SubmissionIdKeyLength, QLatin1Char('0'))));
        query.addBindValue(QString(key + QString(SubmissionIdKeyLength, QLatin1Char('f'))));
        if (!query.exec())
            return query.lastError();
        bool found = false;
        while (!found && query.next())
            found = SameSecret(query.value(5).toString().toLatin1(), hash);
        if (!found) {
            if (Failed(query.lastError()))
                return query.lastError();
            if (!query.prepare(columns + QStringLiteral(" FROM entries WHERE receipt_hash = ?")))
                return query.lastError();
            query.addBindValue(QString::fromLatin1(hash));
            if (!query.exec())
                return query.lastError();
            if (!query.next())
                return query.lastError();
        }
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

std::optional<bool> Storage::UseReceipt(qint64 entryId, const QDateTime& now, int validSeconds,
                                        bool verified) {
    bool used = false;
    // One statement: of two records sent with the same receipt at the same
    // moment, one uses it.
    const bool done = Transact([&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("UPDATE entries SET receipt_used = 1, verified = ? "
                                          "WHERE id = ? AND receipt_used = 0 AND "
                                          "submitted_at >= ?")))
            return query.lastError();
        query.addBindValue(verified ? 1 : 0);
        query.addBindValue(entryId);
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

Storage::Health Storage::Check() {
    Health health;
    QString now; // why not now
    if (address_.kind == DatabaseAddress::Kind::Sqlite) {
        const QFileInfo file(address_.path);
        if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable())
            now = QStringLiteral("the database file or its folder is read-only");
        else if (const auto writing = writer_->Writing(); writing >= StuckWriter)
            now = QStringLiteral("the writer has waited %1 ms for the database's write lock")
                      .arg(Milliseconds(writing));
    }
    const bool probeWrite = lastStoreFailed_;
    if (now.isEmpty()) {
        const bool sqlite = address_.kind == DatabaseAddress::Kind::Sqlite;
        const bool answered = Attempt(
            [sqlite, probeWrite](QSqlDatabase& db) {
                QSqlQuery query(db);
                query.setForwardOnly(true);
                if (!query.exec(QStringLiteral("SELECT 1 FROM entries LIMIT 1")))
                    return query.lastError();
                query.finish();
                if (!sqlite) {
                    if (!query.exec(QStringLiteral("SHOW transaction_read_only")) || !query.next())
                        return query.lastError();
                    if (query.value(0).toString() != QLatin1String("off"))
                        return QSqlError(QStringLiteral("the database is read-only"), QString(),
                                         QSqlError::StatementError, QStringLiteral("25006"));
                    query.finish();
                }
                if (!probeWrite)
                    return QSqlError();
                // Only after a failed store: whether writes work again.
                if (!sqlite)
                    return Run(db, QStringLiteral("DELETE FROM entries WHERE false"));
                QSqlError error =
                    Run(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(HealthBusyMilliseconds));
                if (!Failed(error))
                    error = Run(db, QStringLiteral("BEGIN IMMEDIATE"));
                if (!Failed(error))
                    error = Run(db, QStringLiteral("ROLLBACK"));
                Run(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(SqliteBusyMilliseconds));
                return error;
            },
            &now);
        if (answered) {
            now.clear();
            if (probeWrite)
                lastStoreFailed_ = false;
        }
    }
    health.takesSubmissions = now.isEmpty();
    const std::lock_guard<std::mutex> lock(failureMutex_);
    if (!health.takesSubmissions)
        health.text = now;
    else if (!lastFailure_.isEmpty())
        health.text = QStringLiteral("last database failure at %1: %2")
                          .arg(lastFailureAt_.toString(Qt::ISODate), lastFailure_);
    return health;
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
