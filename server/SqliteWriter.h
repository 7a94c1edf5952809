#pragma once
// SQLite's one writer: every submission waiting at a moment is stored in one
// statement by one thread, which then tells each; SQLite lets one connection
// write at a time, and many connections waiting for it in turn take far
// longer. A thread beside it keeps the write-ahead log short, copying it into
// the database (and syncing both) while the writer goes on storing.

#include "server/EntryStatements.h"
#include "server/Sql.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace HighscoreServer {

class SqliteWriter {
public:
    // Runs work on the calling thread's connection; false when it failed
    // (and the failure was logged).
    using Attempt = std::function<bool(const SqlWork& work)>;
    // Told once whether the entry was committed.
    using Stored = std::function<void(bool stored)>;
    // Told after each batch, before any of its submitters.
    using BatchDone = std::function<void(bool stored)>;

    SqliteWriter(Attempt attempt, BatchDone batchDone);
    // Stores what is still waiting, then ends.
    ~SqliteWriter();
    SqliteWriter(const SqliteWriter&) = delete;
    SqliteWriter& operator=(const SqliteWriter&) = delete;

    // Hands the entry over; `stored` is called on the writer thread.
    void Add(NewEntry entry, Stored stored);
    // How long the batch being stored has taken so far; zero between batches.
    std::chrono::milliseconds Writing() const;

private:
    void Write();
    // Copies the log into the database as `mode` says: the frames the log
    // holds then, 0 when it starts again.
    qint64 Checkpoint(const char* mode);
    // The log's copying while submissions come, on a thread of its own.
    void CopyLog();

    const Attempt attempt_;
    const BatchDone batchDone_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<NewEntry> waiting_;
    std::vector<Stored> answers_;
    bool stopping_ = false;
    std::atomic<bool> arrived_{false}; // waiting_ holds entries; read unlocked too
    // The copying thread's own, apart from the submissions' handing over.
    std::mutex copyMutex_;
    std::condition_variable copyWake_;
    bool copyDue_ = false;             // the log has grown: the copying thread has work
    bool copyIdle_ = false;            // it waits for work
    bool copyingEnds_ = false;         // the writer is done: so is the copying thread
    std::atomic<qint64> logFrames_{0}; // in the log, as the last copy found
    // When the batch being stored began (steady clock), or 0.
    std::atomic<std::chrono::steady_clock::rep> writingSince_{0};
    std::thread thread_; // started by the first Add
};

} // namespace HighscoreServer
