#pragma once
// The entries of the highscore lists in SQLite or PostgreSQL, through Qt Sql.
// Safe to use from many threads at once: each thread gets a connection of its
// own, opened when it first needs one and opened again after it was lost.

#include "server/Submission.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

namespace HighscoreServer {

struct DatabaseAddress {
    enum class Kind { Sqlite, Postgresql };
    Kind kind = Kind::Sqlite;
    QString path; // SQLite: the file
    QString user, password, host, name;
    int port = 5432;

    // For messages: never the password.
    QString Shown() const;
};

// "sqlite:PATH" or "postgresql://USER:PASSWORD@HOST:PORT/NAME" (port optional),
// or a one-line reason why not.
std::variant<DatabaseAddress, QString> ParseDatabaseAddress(const QString& url);

struct Entry {
    qint64 id = 0;
    Submission submission;
    QDateTime submittedAt; // UTC
};

class Storage {
public:
    explicit Storage(DatabaseAddress address);
    // Waits until every submission handed to Add is stored or refused.
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // Opens the database on this thread and creates the tables on first use.
    // An empty text when it is ready, else why not.
    QString Prepare();

    // Returns once the entry is committed; false when the database did not
    // take it. On SQLite every submission waiting at that moment is stored in
    // one statement by one writer thread: SQLite lets one connection write at
    // a time, and many connections waiting for it in turn take far longer.
    bool Add(const Submission& submission, const QDateTime& submittedAt);
    // The best `limit` entries of `level`, equal scores the earlier first; none
    // when the database does not answer.
    std::optional<QList<Entry>> Best(int level, int limit);
    bool Answers();
    // Whether there was such an entry; none when the database does not answer.
    std::optional<bool> Remove(qint64 id);

    static constexpr int SchemaVersion = 1;

private:
    struct Writer;
    template <class Work> bool Attempt(Work&& work);
    void Write();

    DatabaseAddress address_;
    std::unique_ptr<Writer> writer_;
};

} // namespace HighscoreServer
