#include "server/DatabaseAddress.h"

#include <QUrl>

namespace HighscoreServer {

QString DatabaseAddress::Shown() const {
    if (kind == Kind::Sqlite)
        return QStringLiteral("sqlite:") + path;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(name);
}

std::variant<DatabaseAddress, QString> ParseDatabaseAddress(const QString& url) {
    DatabaseAddress address;
    const QLatin1String sqlite("sqlite:");
    if (url.startsWith(sqlite)) {
        address.path = url.mid(sqlite.size());
        if (address.path.isEmpty())
            return QStringLiteral("sqlite: needs a file, as in sqlite:/var/lib/highscore.sqlite");
        return address;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("postgresql") ||
        parsed.host().isEmpty() || parsed.userName().isEmpty() || parsed.path().size() < 2 ||
        parsed.path().indexOf(QLatin1Char('/'), 1) >= 0 || parsed.hasQuery() ||
        parsed.hasFragment())
        return QStringLiteral("the database must be sqlite:PATH or "
                              "postgresql://USER:PASSWORD@HOST:PORT/NAME");
    address.kind = DatabaseAddress::Kind::Postgresql;
    address.user = parsed.userName();
    address.password = parsed.password();
    address.host = parsed.host();
    address.port = parsed.port(5432);
    address.name = parsed.path().mid(1);
    return address;
}

} // namespace HighscoreServer
