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

// A submission on its way into the table.
struct NewEntry {
    Submission submission;
    QDateTime submittedAt; // UTC
    // Why it is kept off the lists until a maker has looked at it (a blocked
    // word); empty for an entry listed at once.
    QString hiddenReason;
};

// One statement for `rows` entries (at most one a waiting submission, well
// within SQLite's limit of bound values): all are stored, or none.
QString InsertStatement(size_t rows);

// Runs a statement prepared from InsertStatement(entries.size()).
QSqlError Insert(QSqlQuery& query, const std::vector<NewEntry>& entries);

} // namespace HighscoreServer
