#include "server/Log.h"

#include <QList>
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
        // Invisible format characters (bidi controls, zero widths) too: a line
        // must read as what it holds.
        QString clean;
        const QList<uint> points = QStringView(text).left(LongestLoggedPath).toUcs4();
        for (const uint point : points) {
            char32_t c = point;
            const auto category = QChar::category(c);
            if (category == QChar::Other_Control || category == QChar::Other_Format ||
                QChar::isSpace(c))
                c = U'?';
            clean += QString::fromUcs4(&c, 1);
        }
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
