#include "server/SqliteWriter.h"

#include <QFileInfo>
#include <chrono>
#include <map>

namespace HighscoreServer {

namespace {
// Once SQLite's log has grown this big, a thread beside the writer copies it
// into the database file (a checkpoint) as far as no reader needs it
// (PASSIVE), while the writer goes on: once all of it is copied, the writer
// starts the log again from its beginning. Readers that keep it from
// catching up are waited for by the writer itself past the second size
// (RESTART). After a second without a submission the writer empties the log
// (TRUNCATE).
constexpr qint64 CheckpointBytes = 4 * 1024 * 1024;
constexpr qint64 RestartBytes = 16 * 1024 * 1024;
constexpr std::chrono::milliseconds IdleCheckpoint{1000};
// Under load the log is copied at most this often: each copy syncs both
// files, and a longer log holds more writes of the same pages.
constexpr std::chrono::milliseconds CopyPause{10};
} // namespace

SqliteWriter::SqliteWriter(QString file, Attempt attempt, BatchDone batchDone)
    : log_(file + QStringLiteral("-wal")), attempt_(std::move(attempt)),
      batchDone_(std::move(batchDone)) {}

SqliteWriter::~SqliteWriter() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void SqliteWriter::Add(NewEntry entry, Stored stored) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { Write(); });
        waiting_.push_back(std::move(entry));
        answers_.push_back(std::move(stored));
    }
    wake_.notify_one();
}

std::chrono::milliseconds SqliteWriter::Writing() const {
    const auto since = writingSince_.load();
    if (since == 0)
        return std::chrono::milliseconds(0);
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::duration(now - since));
}

void SqliteWriter::Checkpoint(const char* mode) {
    attempt_([mode](QSqlDatabase& db) {
        return Run(db, QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(QLatin1String(mode)));
    });
}

// Stores every submission waiting in one statement, then answers each, and
// has the log copied when it has grown. Before it ends it stores what is
// still waiting.
void SqliteWriter::Write() {
    std::thread copying([this] { CopyLog(); });
    // The statements by their number of rows, on the writer's connection.
    // Preparing one takes longer than storing a few entries with it.
    std::map<size_t, QSqlQuery> prepared;
    bool logHoldsEntries = false; // since it was last emptied
    const auto due = [this] { return stopping_ || !waiting_.empty(); };
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!logHoldsEntries) {
            wake_.wait(lock, due);
        } else if (!wake_.wait_for(lock, IdleCheckpoint, due)) {
            lock.unlock();
            Checkpoint("TRUNCATE");
            logHoldsEntries = false;
            lock.lock();
            continue;
        }
        if (waiting_.empty()) {
            copyingEnds_ = true;
            lock.unlock();
            copyWake_.notify_one();
            copying.join();
            if (logHoldsEntries)
                Checkpoint("TRUNCATE");
            return;
        }
        std::vector<NewEntry> entries;
        std::vector<Stored> answers;
        entries.swap(waiting_);
        answers.swap(answers_);
        lock.unlock();
        writingSince_ = std::chrono::steady_clock::now().time_since_epoch().count();
        const bool stored = attempt_([&entries, &prepared](QSqlDatabase& db) {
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
        writingSince_ = 0;
        batchDone_(stored);
        for (const Stored& answer : answers)
            answer(stored);
        logHoldsEntries = logHoldsEntries || stored;
        const qint64 logBytes = QFileInfo(log_).size();
        if (logBytes >= RestartBytes)
            Checkpoint("RESTART");
        lock.lock();
        if (logBytes >= CheckpointBytes && logBytes < RestartBytes) {
            copyDue_ = true;
            copyWake_.notify_one();
        }
    }
}

void SqliteWriter::CopyLog() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        copyWake_.wait(lock, [this] { return copyDue_ || copyingEnds_; });
        if (copyingEnds_)
            return;
        copyDue_ = false;
        lock.unlock();
        Checkpoint("PASSIVE");
        lock.lock();
        copyWake_.wait_for(lock, CopyPause, [this] { return copyingEnds_; });
    }
}

} // namespace HighscoreServer
