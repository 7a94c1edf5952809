#pragma once
// The entries of the highscore lists in SQLite or PostgreSQL, through Qt Sql.
// Safe to use from many threads at once: each thread gets a connection of its
// own from this Storage, opened when it first needs one and opened again after
// it was lost. Every database error is logged as one line.

#include "server/DatabaseAddress.h"
#include "server/EntryStatements.h"
#include "server/Migrations.h"
#include "server/Sql.h"
#include "server/Submission.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace HighscoreServer {

class SqliteWriter;

struct Entry {
    qint64 id = 0;
    Submission submission;
    QDateTime submittedAt; // UTC
    bool verified = false; // its score was seen earned by a record of its game
};

// Which entries a list shows: those proven by their game's record, or all.
enum class Listed { Verified, All };

// What a receipt sent with a record finds.
struct Receipt {
    enum class State { Open, Unknown, Used, Expired };
    State state = State::Unknown;
    // The entry it was given for, when it is open.
    qint64 entryId = 0;
    int level = 0;
    int score = 0;
};

class Storage {
public:
    explicit Storage(DatabaseAddress address);
    // Waits until every submission handed to Add is stored or refused.
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // Opens the database on this thread and brings its tables to this
    // program's version (see Schema.h). An empty text when it is ready, else
    // why not.
    QString Prepare();

    // Told once whether the entry was committed (false when the database did
    // not take it).
    using Stored = std::function<void(bool stored)>;
    // Whether Add(submission, at, stored) returns before the entry is stored:
    // on SQLite one writer thread stores the waiting submissions in batches
    // (see SqliteWriter.h). PostgreSQL stores on the calling thread.
    bool StoresInBackground() const;
    // Hands the entry over; `stored` is called on the writer thread once it
    // is committed or refused, or on this thread before Add returns when the
    // database does not store in the background.
    // An entry whose id is stored already counts as stored, and is kept once.
    // One with a hiddenReason is stored hidden (a blocked word).
    void Add(NewEntry entry, Stored stored);
    // Returns once the entry (with an id of its own) is committed; false
    // when the database did not take it.
    bool Add(const Submission& submission, const QDateTime& submittedAt);
    // The best `limit` entries of `level` submitted at `since` or later (all
    // when it is not given), equal scores the earlier first, hidden ones left
    // out, unverified ones too unless `listed` is All; none when the database
    // does not answer.
    std::optional<QList<Entry>> Best(int level, int limit, const QDateTime& since = QDateTime(),
                                     Listed listed = Listed::Verified);
    // What `receipt` finds at `now`: open when it was given within
    // `validSeconds` before and not used. A receipt names its entry by the
    // beginning of its submission id (NewReceipt) and its hash is compared
    // with the entry's; one given before that is found by its hash. Reads
    // only. None when the database does not answer.
    std::optional<Receipt> FindReceipt(const QByteArray& receipt, const QDateTime& now,
                                       int validSeconds);
    // Uses the receipt of entry `entryId`, open as FindReceipt found it, and
    // marks the entry verified or not: true when this call used it, false
    // when someone else had meanwhile (or it expired); none when the
    // database does not answer.
    std::optional<bool> UseReceipt(qint64 entryId, const QDateTime& now, int validSeconds,
                                   bool verified);
    // Whether it takes submissions now, looked at now: the entries can be
    // read (within the lock time-outs: a lock held on PostgreSQL's table
    // keeps readers out too), the database is not read-only, and SQLite's
    // writer is not stuck waiting for its write lock. Only while the last
    // store failed does it also try a write that changes nothing, so it says
    // yes as soon as the database takes writes again. `text` says the last
    // database failure, and when, or why not now.
    struct Health {
        bool takesSubmissions = false;
        QString text;
    };
    Health Check();
    // Runs `work` in one transaction on this thread's connection, committed
    // when it succeeds; false when it failed (and that was logged). Counts as
    // a change of the entries.
    bool Transact(const SqlWork& work);
    // Moves whenever the entries may have changed: with every store this
    // Storage made and every removal it tried, and on SQLite with every commit by another
    // connection (another process's --remove) that this thread's connection
    // has seen since it last asked.
    quint64 Changes();
    // Changes() as last counted, without asking the database.
    quint64 KnownChanges() const { return changes_ + seenChanges_; }
    // Database errors logged so far.
    quint64 Errors() const { return errors_.load(); }

    static constexpr int SchemaVersion = LatestSchemaVersion;

    // The longest a call on PostgreSQL takes, connecting and trying again
    // included: past it the call is cut on this side, whatever the server
    // does, and fails.
    static constexpr std::chrono::milliseconds PostgresqlAnswerBound{3500};
    static constexpr int PostgresqlConnectSeconds = 2;

private:
    class Watchdog;
    using Clock = std::chrono::steady_clock;
    bool Attempt(const SqlWork& work, QString* unlogged = nullptr,
                 std::chrono::milliseconds bound = PostgresqlAnswerBound);
    QString Connection();
    void Record(bool stored);
    void NoteFailure(const QString& text);
    Dialect DialectOf() const;
    // PostgreSQL: its clock less this machine's, in seconds, as this
    // thread's connection measured it when it opened.
    double DatabaseClockAhead();
    QSqlError MeasureClock(QSqlDatabase& db);

    DatabaseAddress address_;
    std::unique_ptr<SqliteWriter> writer_; // SQLite only
    std::unique_ptr<Watchdog> watchdog_;   // PostgreSQL only
    std::atomic<bool> lastStoreFailed_{false};
    std::mutex failureMutex_;
    QString lastFailure_;
    QDateTime lastFailureAt_;
    std::atomic<quint64> changes_{0};
    std::atomic<quint64> errors_{0};
    std::atomic<quint64> seenChanges_{0}; // commits by others, as seen on SQLite
    // This Storage's connections, one a thread, by their Qt Sql names.
    const int id_;
    struct ThreadConnection {
        QString name;
        qint64 dataVersion = -1; // SQLite's count of others' commits, as last seen
        double clockAhead = 0;   // PostgreSQL's clock less ours, in seconds
    };
    std::mutex connectionsMutex_;
    std::map<std::thread::id, ThreadConnection> connections_;
    int connectionsMade_ = 0;
};

} // namespace HighscoreServer
