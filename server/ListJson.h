#pragma once
// The list of one level and period as JSON, for other pages that show it (a
// meeting's website, a beamer): the same entries as the list page, each with
// stable field names (server/README.md). A player's text is data only: beside
// JSON's own escapes, "<", ">", "&" and the line and paragraph separators are
// written as \u escapes, so the text stays text even inside a <script>.

#include "server/Periods.h"
#include "server/Storage.h"

#include <QByteArray>
#include <QList>
#include <QTimeZone>

namespace HighscoreServer {

constexpr char JsonContentType[] = "application/json; charset=utf-8";

// {"level":N,"period":"all|day|week|month","entries":[{"rank","name",
// "community","score","submitted","verified"}]}, "submitted" in ISO 8601
// with the offset of `zone`.
QByteArray ListJson(int level, Period period, const QList<Entry>& best, const QTimeZone& zone);

} // namespace HighscoreServer
