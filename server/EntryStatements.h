#pragma once
// The statement that stores entries, shared by the SQLite writer's batches and
// PostgreSQL's single submissions.

#include "server/Submission.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <vector>

namespace HighscoreServer {

// A submission on its way into the table. Its id is made when it arrives and
// is stored with it under a unique index: however often it is sent to the
// database (again after a connection lost before the answer), it is kept once.
struct NewEntry {
    QString id;
    Submission submission;
    QDateTime submittedAt; // UTC
    // Why it is kept off the lists until a maker has looked at it (a blocked
    // word); empty for an entry listed at once.
    QString hiddenReason;
    // The hash of the receipt its record is sent with (ReceiptHash), a
    // receipt that names the entry by its id's beginning; empty for an entry
    // that gets none.
    QByteArray receiptHash;
};

// The hexadecimal digits a submission id begins with: the microseconds since
// 1970 when it was made, or one more than the id before when that was made
// within the same microsecond. Ids one server makes grow, so their index
// takes each new one at its end, and no two begin alike.
constexpr qsizetype SubmissionIdKeyLength = 16;
// A new submission id: its beginning (SubmissionIdKeyLength digits), then 64
// random bits from the system's source, which keep the ids of several servers
// on one database apart; 32 hexadecimal digits.
QString NewSubmissionId();
// 64 bits from the system's random source as 16 hexadecimal digits: the
// unguessable end of a submission id and of a receipt.
QByteArray RandomDigits();

// One statement for `rows` entries (at most one a waiting submission, well
// within SQLite's limit of bound values): all are stored, or none; an entry
// whose id is there already is left as it is.
QString InsertStatement(size_t rows);

// PostgreSQL, one entry: stored only while the database's own clock is
// before `latest` (seconds since 1970 by that clock), so a statement held up
// on its way stores nothing once its sender has given up on it. An entry
// whose id is there already is left as it is and counts as stored; one too
// late is an error of its own.
QSqlError InsertBefore(QSqlDatabase& db, const NewEntry& entry, double latest);

// Whether the entry with id `id` is stored; the query's error when it fails.
QSqlError HoldsSubmission(QSqlDatabase& db, const QString& id, bool& held);

// Runs a statement prepared from InsertStatement(entries.size()).
QSqlError Insert(QSqlQuery& query, const std::vector<NewEntry>& entries);

} // namespace HighscoreServer
