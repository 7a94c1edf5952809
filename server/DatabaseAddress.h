#pragma once
// Where the entries are kept, as the command line or the environment names it.

#include <QString>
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

} // namespace HighscoreServer
