#pragma once
// A copy of a live SQLite database, consistent to one moment, made while
// the server goes on storing submissions: SQLite's VACUUM INTO reads one
// snapshot (WAL lets the writer go on meanwhile) and writes it to a new file.

#include "server/DatabaseAddress.h"

#include <QString>

namespace HighscoreServer {

// Writes the copy of the database at `address` to `file`, which must not
// exist yet, and syncs it to the disk. An empty text when done, else why not
// (a file that exists is never touched; a half-written copy is removed).
QString BackUp(const DatabaseAddress& address, const QString& file);

} // namespace HighscoreServer
