#include "server/Storage.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace HighscoreServer {

namespace {
// Waiting for another writer of the SQLite file before giving up.
constexpr int SqliteBusyMilliseconds = 5000;
// A PostgreSQL that does not answer is given up on this soon.
constexpr int PostgresqlConnectSeconds = 3;
// SQLite's log is copied into its database file after about this many new
// entries (some 1000 pages, as SQLite would on its own).
constexpr int CheckpointEntries = 300;

// Each thread's own connection, closed and removed when the thread ends.
struct ThreadConnection {
    QString name;
    ThreadConnection() = default;
    ThreadConnection(const ThreadConnection&) = delete;
    ThreadConnection& operator=(const ThreadConnection&) = delete;
    ~ThreadConnection() {
        if (name.isEmpty())
            return;
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
};
thread_local ThreadConnection threadConnection;
QAtomicInteger<int> connectionsMade;

QString DriverOf(const DatabaseAddress& address) {
    return address.kind == DatabaseAddress::Kind::Sqlite ? QStringLiteral("QSQLITE")
                                                         : QStringLiteral("QPSQL");
}

bool Run(QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    return query.exec(statement);
}

// A submission on its way into the table.
struct NewEntry {
    Submission submission;
    QDateTime submittedAt;
};

// One statement for `rows` entries (at most one a worker, well within
// SQLite's limit of bound values): all are stored, or none.
QString InsertStatement(size_t rows) {
    QString statement = QStringLiteral("INSERT INTO entries (level, name, community, score, "
                                       "submitted_at) VALUES (?, ?, ?, ?, ?)");
    for (size_t more = 1; more < rows; ++more)
        statement += QStringLiteral(", (?, ?, ?, ?, ?)");
    return statement;
}

// Runs a statement made from InsertStatement(entries.size()).
bool Insert(QSqlQuery& query, const std::vector<NewEntry>& entries) {
    int position = 0;
    for (const NewEntry& entry : entries) {
        query.bindValue(position++, entry.submission.level);
        query.bindValue(position++, entry.submission.name);
        query.bindValue(position++, entry.submission.community);
        query.bindValue(position++, entry.submission.score);
        query.bindValue(position++, entry.submittedAt.toSecsSinceEpoch());
    }
    return query.exec();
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
    std::vector<std::promise<bool>> answers;
    bool stopping = false;
    std::thread thread; // started by the first Add
    std::atomic<bool> checkpointDue{false};
};

Storage::Storage(DatabaseAddress address)
    : address_(std::move(address)), writer_(std::make_unique<Writer>()) {}

Storage::~Storage() {
    {
        const std::lock_guard<std::mutex> lock(writer_->mutex);
        writer_->stopping = true;
    }
    writer_->wake.notify_one();
    if (writer_->thread.joinable())
        writer_->thread.join();
}

// Runs `work` on this thread's connection. A connection that was open before
// may have been lost since (a restarted PostgreSQL): after a failure it is
// opened afresh and `work` tried once more.
template <class Work> bool Storage::Attempt(Work&& work) {
    if (threadConnection.name.isEmpty()) {
        threadConnection.name =
            QStringLiteral("highscore-%1").arg(connectionsMade.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(DriverOf(address_), threadConnection.name);
        if (address_.kind == DatabaseAddress::Kind::Sqlite) {
            db.setDatabaseName(address_.path);
            db.setConnectOptions(
                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyMilliseconds));
        } else {
            db.setHostName(address_.host);
            db.setPort(address_.port);
            db.setUserName(address_.user);
            db.setPassword(address_.password);
            db.setDatabaseName(address_.name);
            db.setConnectOptions(
                QStringLiteral("connect_timeout=%1").arg(PostgresqlConnectSeconds));
        }
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlDatabase db = QSqlDatabase::database(threadConnection.name, false);
        const bool fresh = !db.isOpen();
        if (fresh) {
            if (!db.open())
                return false;
            // WAL lets readers go on while one writes; NORMAL syncs at
            // checkpoints only, which a crash of the program cannot undo.
            // Checkpoints are made by Add, not by the writer after a commit.
            if (address_.kind == DatabaseAddress::Kind::Sqlite &&
                (!Run(db, QStringLiteral("PRAGMA synchronous=NORMAL")) ||
                 !Run(db, QStringLiteral("PRAGMA wal_autocheckpoint=0")))) {
                db.close();
                return false;
            }
        }
        if (work(db))
            return true;
        db.close();
        if (fresh)
            return false;
    }
    return false;
}

QString Storage::Prepare() {
    QString problem;
    const bool sqlite = address_.kind == DatabaseAddress::Kind::Sqlite;
    const bool ready = Attempt([&](QSqlDatabase& db) {
        QSqlQuery query(db);
        const auto fail = [&](const QString& why) {
            problem = why;
            query.finish();
            db.rollback();
            return false;
        };
        // Outside the transaction: SQLite does not switch journals inside one.
        if (sqlite && !query.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            return fail(query.lastError().text());
        // All or nothing, and one instance at a time: several servers may
        // start together on one new PostgreSQL database.
        if (!db.transaction())
            return fail(db.lastError().text());
        if (!sqlite && !query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(20051984)")))
            return fail(query.lastError().text());
        if (!query.exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) ||
            !query.exec(QStringLiteral("SELECT version FROM schema_version")))
            return fail(query.lastError().text());
        if (query.next()) {
            const int version = query.value(0).toInt();
            if (version > SchemaVersion)
                return fail(
                    QStringLiteral("its schema version %1 is newer than this program's (%2)")
                        .arg(version)
                        .arg(SchemaVersion));
        } else {
            // The first start: the tables of schema version 1.
            query.finish();
            const QString id =
                sqlite ? QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")
                       : QStringLiteral("id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
            const bool made =
                query.exec(
                    QStringLiteral("CREATE TABLE entries (") + id +
                    QStringLiteral(", level INTEGER NOT NULL CHECK (level BETWEEN 1 AND 4),"
                                   " name TEXT NOT NULL CHECK (length(name) <= 40),"
                                   " community TEXT NOT NULL CHECK (length(community) <= 40),"
                                   " score INTEGER NOT NULL CHECK (score >= 1),"
                                   " submitted_at BIGINT NOT NULL)")) &&
                // The list page: one level, best first, the earlier of equal scores first.
                query.exec(QStringLiteral(
                    "CREATE INDEX entries_by_rank ON entries (level, score DESC, id)")) &&
                query.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
            if (made)
                query.addBindValue(SchemaVersion);
            if (!made || !query.exec())
                return fail(query.lastError().text());
        }
        query.finish();
        if (!db.commit())
            return fail(db.lastError().text());
        return true;
    });
    if (ready)
        return QString();
    if (problem.isEmpty())
        problem = QSqlDatabase::database(threadConnection.name, false).lastError().text();
    return problem.isEmpty() ? QStringLiteral("it does not answer") : problem;
}

bool Storage::Add(const Submission& submission, const QDateTime& submittedAt) {
    // PostgreSQL takes many writers at once (several servers may share it):
    // each worker writes on its own connection.
    if (address_.kind == DatabaseAddress::Kind::Postgresql)
        return Attempt([&](QSqlDatabase& db) {
            QSqlQuery query(db);
            return query.prepare(InsertStatement(1)) && Insert(query, {{submission, submittedAt}});
        });
    std::future<bool> stored;
    {
        const std::lock_guard<std::mutex> lock(writer_->mutex);
        if (!writer_->thread.joinable())
            writer_->thread = std::thread([this] { Write(); });
        writer_->waiting.push_back({submission, submittedAt});
        writer_->answers.emplace_back();
        stored = writer_->answers.back().get_future();
    }
    writer_->wake.notify_one();
    if (!stored.get())
        return false;
    // A checkpoint copies the log into the database file and waits for the
    // disk: one worker makes it now and then, beside the writer, which goes
    // on committing meanwhile.
    if (writer_->checkpointDue.exchange(false))
        Attempt([](QSqlDatabase& db) {
            return Run(db, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        });
    return true;
}

// The writer thread: stores every submission waiting in one statement, then
// answers each. Before it ends it stores what is still waiting.
void Storage::Write() {
    int sinceCheckpoint = 0; // entries stored since a checkpoint was last asked for
    // The statements by their number of rows, on the writer's connection.
    // Preparing one takes longer than storing a few entries with it.
    std::map<size_t, QSqlQuery> prepared;
    std::unique_lock<std::mutex> lock(writer_->mutex);
    for (;;) {
        writer_->wake.wait(lock, [this] { return writer_->stopping || !writer_->waiting.empty(); });
        if (writer_->waiting.empty())
            return;
        std::vector<NewEntry> entries;
        std::vector<std::promise<bool>> answers;
        entries.swap(writer_->waiting);
        answers.swap(writer_->answers);
        lock.unlock();
        const bool stored = Attempt([&entries, &prepared](QSqlDatabase& db) {
            auto [statement, made] = prepared.try_emplace(entries.size(), db);
            if ((made && !statement->second.prepare(InsertStatement(entries.size()))) ||
                !Insert(statement->second, entries)) {
                // A connection that failed is closed, and its statements with it.
                prepared.clear();
                return false;
            }
            return true;
        });
        sinceCheckpoint += stored ? static_cast<int>(entries.size()) : 0;
        if (sinceCheckpoint >= CheckpointEntries) {
            sinceCheckpoint = 0;
            writer_->checkpointDue = true;
        }
        for (std::promise<bool>& answer : answers)
            answer.set_value(stored);
        lock.lock();
    }
}

std::optional<QList<Entry>> Storage::Best(int level, int limit) {
    QList<Entry> entries;
    const bool read = Attempt([&](QSqlDatabase& db) {
        entries.clear();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT id, name, community, score, submitted_at FROM entries "
                                     "WHERE level = ? ORDER BY score DESC, id LIMIT ?"));
        query.addBindValue(level);
        query.addBindValue(limit);
        if (!query.exec())
            return false;
        while (query.next()) {
            Entry entry;
            entry.id = query.value(0).toLongLong();
            entry.submission = {level, query.value(1).toString(), query.value(2).toString(),
                                query.value(3).toInt()};
            entry.submittedAt = QDateTime::fromSecsSinceEpoch(query.value(4).toLongLong(), Qt::UTC);
            entries.append(entry);
        }
        return query.lastError().type() == QSqlError::NoError;
    });
    if (!read)
        return std::nullopt;
    return entries;
}

bool Storage::Answers() {
    return Attempt([](QSqlDatabase& db) {
        QSqlQuery query(db);
        return query.exec(QStringLiteral("SELECT 1")) && query.next();
    });
}

std::optional<bool> Storage::Remove(qint64 id) {
    bool removed = false;
    const bool done = Attempt([&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM entries WHERE id = ?"));
        query.addBindValue(id);
        if (!query.exec())
            return false;
        removed = query.numRowsAffected() > 0;
        return true;
    });
    if (!done)
        return std::nullopt;
    return removed;
}

} // namespace HighscoreServer
