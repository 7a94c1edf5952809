#pragma once
// The boards a list offers besides all time: today, this week (from Monday)
// and this month, each by the calendar of the meeting's time zone. Plain
// functions of the clock and the zone they are given.

#include "server/Texts.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <array>

namespace HighscoreServer {

enum class Period { All, Day, Week, Month };

constexpr std::array<Period, 4> Periods{Period::Day, Period::Week, Period::Month, Period::All};

// The zone --time-zone names when it is not given.
constexpr char DefaultTimeZone[] = "Europe/Berlin";

// The period a list's "zeit" asks for: "tag", "woche" or "monat"; all time
// for anything else, and when it is missing (as the game opens the list).
Period PeriodOf(const QString& zeit);

// Its "zeit" in the list's address; empty for all time.
QString PeriodParameter(Period period);

// "Heute", "Diese Woche", "Dieser Monat", "Alle Zeiten"; or in English.
QString PeriodName(Period period, Language language = Language::German);

// When the period that holds `now` began, in UTC: midnight of the day, of
// the week's Monday, of the month's first, in `zone`. For all time, the
// beginning of 1970. A midnight the zone skips (a change of its offset at
// midnight) is the first moment of that day.
QDateTime PeriodStart(Period period, const QDateTime& now, const QTimeZone& zone);

} // namespace HighscoreServer
