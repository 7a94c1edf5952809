/*
 * Makes a request into one line of plain text and writes lines to stderr. Method and path come
 * from the client, so both are cut and cleaned before they reach the line.
 */
#include "server/Log.h"

#include "server/Submission.h"

#include <QList>
#include <algorithm>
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
        // Cut before the check, so a huge path costs no more than 200 UTF-16 units of work.
        const QStringView kept = QStringView(text).left(LongestLoggedPath);
        // Every request's method and most paths: nothing to replace.
        if (std::all_of(kept.begin(), kept.end(),
                        [](QChar c) { return c.unicode() > ' ' && c.unicode() <= '~'; }))
            return kept.toString();
        // Goes by code point, not by QChar, so a character made of two surrogates is judged whole.
        QString clean;
        for (const char32_t c : kept.toUcs4())
            clean += IsInvisible(c) || QChar::isSpace(c) ? QStringLiteral("?")
                                                         : QString::fromUcs4(&c, 1);
        return clean;
    };
    return QStringLiteral("%1 %2 %3 %4 ms")
        .arg(shown(method), shown(path))
        .arg(status)
        .arg(milliseconds);
}

// The newline joins the bytes before one fwrite under a process-wide lock, so lines from two
// threads cannot mix.
void LogLine(const QString& line) {
    static std::mutex writing;
    const QByteArray bytes = line.toUtf8() + '\n';
    const std::lock_guard<std::mutex> lock(writing);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace HighscoreServer
