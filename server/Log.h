#pragma once
// The server's log on stderr: one line per request, per database fault and per
// start or stop, never a player's address.

#include <QString>

namespace HighscoreServer {

// One line of the request log: "POST /highscore/add_score.php 200 3 ms". A
// blank or invisible character in the path is shown as "?", a long path cut.
QString RequestLogLine(const QString& method, const QString& path, int status, qint64 milliseconds);

// Writes one line to stderr, whole, whichever thread writes at the same time.
void LogLine(const QString& line);

} // namespace HighscoreServer
