#pragma once
// The tables a database holds, brought to this program's version: looked at
// before anything is written, then the migrations it lacks run in one
// transaction (see Migrations.h for the steps themselves).

#include "server/Migrations.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace HighscoreServer {

// On an open connection: leaves the database at LatestSchemaVersion. A
// database that holds another program's tables, a schema_version that is not
// one whole number, or a version this program does not know is refused
// before anything is written to it: then `refusal` says why and the error
// says the same. Several instances may run this at once on one database.
QSqlError PrepareSchema(QSqlDatabase& db, Dialect dialect, QString& refusal);

} // namespace HighscoreServer
