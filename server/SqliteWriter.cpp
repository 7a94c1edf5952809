#include "server/SqliteWriter.h"

#include <QFileInfo>
#include <chrono>
#include <map>

namespace HighscoreServer {

namespace {
// The writer copies SQLite's log into the database file (a checkpoint)
// between batches once the log has grown this big: beside waiting batches
// only what no reader needs (PASSIVE), past the second size waiting for
// readers so the log starts again from its beginning (RESTART), and with no
// batch waiting it empties the log (TRUNCATE).
constexpr qint64 CheckpointBytes = 4 * 1024 * 1024;
constexpr qint64 RestartBytes = 16 * 1024 * 1024;
// After this long without a submission the writer empties the log.
constexpr std::chrono::milliseconds IdleCheckpoint{1000};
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
// keeps the log short between batches. Before it ends it stores what is
// still waiting.
void SqliteWriter::Write() {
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
            lock.unlock();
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
        lock.lock();
        if (logBytes >= CheckpointBytes) {
            const bool waiting = !waiting_.empty();
            lock.unlock();
            Checkpoint(!waiting ? "TRUNCATE" : logBytes >= RestartBytes ? "RESTART" : "PASSIVE");
            logHoldsEntries = logHoldsEntries && waiting;
            lock.lock();
        }
    }
}

} // namespace HighscoreServer
