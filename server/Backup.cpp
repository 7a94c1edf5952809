/*
 * Copies a SQLite database into a new file and reports the outcome as text, empty meaning success.
 * BackUp turns down other database kinds and taken file names, then has Copy run the SQL on a
 * connection of its own and Sync flush the result. A problem from either step leads to the same
 * end: the target is removed and the text returned.
 */
#include "server/Backup.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace HighscoreServer {

namespace {
// Waiting for the writer's checkpoint before giving up.
constexpr int BusyMilliseconds = 10000;

bool SyncOne(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The copy on the disk, and its name in its folder.
bool Sync(const QString& file) {
    // The file's contents go first, then the folder, because syncing a new file does not by itself
    // make its directory entry durable.
    return SyncOne(file, 0) && SyncOne(QFileInfo(file).absolutePath(), O_DIRECTORY);
}

// The database handle and the query are locals here so that both are gone before BackUp removes
// the connection, which Qt requires.
QString Copy(const QString& connection, const QString& path, const QString& file) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyMilliseconds));
    if (!db.open())
        return db.lastError().text();
    QSqlQuery query(db);
    QString problem;
    if (!query.prepare(QStringLiteral("VACUUM INTO ?")))
        problem = query.lastError().text();
    else {
        // Bound as a value, so quotes in the file name need no escaping.
        query.addBindValue(file);
        if (!query.exec())
            problem = query.lastError().text();
    }
    query.finish();
    db.close();
    return problem;
}
} // namespace

QString BackUp(const DatabaseAddress& address, const QString& file) {
    if (address.kind != DatabaseAddress::Kind::Sqlite)
        return QStringLiteral("--backup copies SQLite databases; back up PostgreSQL with pg_dump "
                              "(server/deploy/README.md)");
    const QFileInfo target(file);
    // exists() follows links and is false for a dangling one, hence the second test.
    if (target.exists() || target.isSymLink())
        return QStringLiteral("%1 exists already; a backup never overwrites").arg(file);
    // Qt's connection names are shared by the whole process, and adding a name again replaces the
    // earlier connection; the counter keeps calls apart.
    static std::atomic<int> copies{0};
    const QString connection = QStringLiteral("backup-%1").arg(copies.fetch_add(1));
    QString problem = Copy(connection, address.path, file);
    QSqlDatabase::removeDatabase(connection);
    if (problem.isEmpty() && !Sync(file))
        problem = QStringLiteral("the copy could not be written to the disk");
    if (!problem.isEmpty()) {
        QFile::remove(file);
        return QStringLiteral("cannot back up to %1: %2").arg(file, problem.simplified());
    }
    return QString();
}

} // namespace HighscoreServer
