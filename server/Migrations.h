#pragma once
// The tables' history: migration N takes a database of schema version N - 1
// to version N. A database is never changed in any other way, so one made by
// any earlier program opens as it is and only the steps it lacks are run.

#include <QStringList>

namespace HighscoreServer {

enum class Dialect { Sqlite, Postgresql };

// The version the newest migration leaves.
constexpr int LatestSchemaVersion = 5;

// The levels the CHECK of entries.level admits, as migration 1 wrote it. A
// level added to the game needs a migration that widens it.
constexpr int CheckedFirstLevel = 1;
constexpr int CheckedLastLevel = 4;

// Who the audit names for an entry hidden on arrival (a blocked word).
constexpr char ServerAuditUser[] = "morvani-highscore";

// The statements of migration `version` (1 to LatestSchemaVersion), in order;
// they run in one transaction with the update of schema_version.
QStringList Migration(int version, Dialect dialect);

} // namespace HighscoreServer
