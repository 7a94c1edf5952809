#include "server/SqliteWriter.h"

#include <QSqlQuery>
#include <chrono>
#include <cstring>
#include <map>

namespace HighscoreServer {

namespace {
// While submissions come, a thread beside the writer copies SQLite's log
// into the database file (a checkpoint) as far as no reader needs it
// (PASSIVE), at most once in each CopyPause, while the writer goes on: each
// copy syncs both files, and a longer log holds more writes of the same
// pages. Once all of it is copied, the writer starts the log again from its
// beginning, writing over it in place. A writer that never pauses long
// enough for that, or readers that keep the copy from catching up, are
// waited for by the writer itself once the log holds RestartFrames (RESTART).
// After a second without a submission the writer empties the log (TRUNCATE).
constexpr std::chrono::milliseconds CopyPause{10};
constexpr qint64 RestartFrames = 2048; // 8 MB at SQLite's page of 4 KB
constexpr std::chrono::milliseconds IdleCheckpoint{1000};
// After a batch the next submission is mostly on its way already: the writer
// looks out for it this long, giving way to any other thread meanwhile,
// before it sleeps, which spares a wake-up for each batch.
constexpr std::chrono::microseconds LookOut{50};
} // namespace

SqliteWriter::SqliteWriter(Attempt attempt, BatchDone batchDone)
    : attempt_(std::move(attempt)), batchDone_(std::move(batchDone)) {}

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
        arrived_ = true;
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

qint64 SqliteWriter::Checkpoint(const char* mode) {
    const bool waits = std::strcmp(mode, "PASSIVE") != 0;
    qint64 frames = 0;
    attempt_([mode, waits, &frames](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(QLatin1String(mode))))
            return query.lastError();
        // Its row: whether it was kept from finishing, the frames in the log,
        // the frames copied. A copy that waited for the others and finished
        // has the log start again; one that did not wait leaves it as long
        // as it was, unless nobody wrote meanwhile.
        if (query.next() && (!waits || query.value(0).toInt() != 0))
            frames = query.value(1).toLongLong();
        return QSqlError();
    });
    return frames;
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
        if (!due()) {
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + LookOut;
            while (!arrived_ && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            lock.lock();
        }
        if (!logHoldsEntries) {
            wake_.wait(lock, due);
        } else if (!wake_.wait_for(lock, IdleCheckpoint, due)) {
            lock.unlock();
            logFrames_ = Checkpoint("TRUNCATE");
            logHoldsEntries = false;
            lock.lock();
            continue;
        }
        if (waiting_.empty()) {
            lock.unlock();
            {
                const std::lock_guard<std::mutex> copyLock(copyMutex_);
                copyingEnds_ = true;
            }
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
        arrived_ = false;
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
        if (logFrames_ >= RestartFrames)
            logFrames_ = Checkpoint("RESTART");
        if (stored) {
            // Woken only when it waits for work, not in its pause.
            const std::lock_guard<std::mutex> copyLock(copyMutex_);
            copyDue_ = true;
            if (copyIdle_)
                copyWake_.notify_one();
        }
        lock.lock();
    }
}

void SqliteWriter::CopyLog() {
    std::unique_lock<std::mutex> lock(copyMutex_);
    for (;;) {
        copyIdle_ = true;
        copyWake_.wait(lock, [this] { return copyDue_ || copyingEnds_; });
        copyIdle_ = false;
        if (copyingEnds_)
            return;
        copyDue_ = false;
        lock.unlock();
        logFrames_ = Checkpoint("PASSIVE");
        lock.lock();
        copyWake_.wait_for(lock, CopyPause, [this] { return copyingEnds_; });
    }
}

} // namespace HighscoreServer
