#pragma once
// The list page of one level and the level logos it shows, made from the
// entries alone. Every text a player sent is escaped before it is written.

#include "server/Periods.h"
#include "server/Storage.h"
#include "server/Texts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace HighscoreServer {

// The list shows this many entries of a level.
constexpr int ListLength = 100;

// The level a list page asks for with its "s"; level 1 for anything else.
int ListedLevel(const QString& s);

// "für Einsteiger" and so on, as on the level screen; or in English.
QString LevelName(int level, Language language = Language::German);

// The address of the list of `level` and `period`, as the page links it
// (all time: "/html/highscore.php?s=N", as the game opens it).
QString ListAddress(int level, Period period);

// Where the page finds the logo of `level`.
QString LogoPath(int level);

// The logo of `level` as PNG, its key colour transparent; empty for no level.
QByteArray LogoPng(int level);

// Whether `entry` is marked "neu" on the list at `now`: submitted in the last
// ten minutes.
bool IsNew(const Entry& entry, const QDateTime& now);

// The whole page of `level` and `period`, HTML5 in UTF-8, with links to the
// other levels and periods; dates as the calendar of `zone` shows them; its
// texts, dates and numbers in `language`.
QByteArray ListPage(int level, const QList<Entry>& best,
                    const QDateTime& now = QDateTime::currentDateTimeUtc(),
                    Period period = Period::All,
                    const QTimeZone& zone = QTimeZone::systemTimeZone(),
                    Language language = Language::German);

} // namespace HighscoreServer
