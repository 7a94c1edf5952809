#include "server/Log.h"

#include <cstdio>
#include <mutex>

namespace HighscoreServer {

namespace {
// Longer paths are cut in the log.
constexpr int LongestLoggedPath = 200;
} // namespace

QString RequestLogLine(const QString& method, const QString& path, int status,
                       qint64 milliseconds) {
    const auto shown = [](const QString& text) {
        if (text.isEmpty())
            return QStringLiteral("-");
        QString clean = text.left(LongestLoggedPath);
        for (QChar& c : clean)
            if (c.category() == QChar::Other_Control || c.isSpace())
                c = QLatin1Char('?');
        return clean;
    };
    return QStringLiteral("%1 %2 %3 %4 ms")
        .arg(shown(method), shown(path))
        .arg(status)
        .arg(milliseconds);
}

void LogLine(const QString& line) {
    static std::mutex writing;
    const QByteArray bytes = line.toUtf8() + '\n';
    const std::lock_guard<std::mutex> lock(writing);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace HighscoreServer
