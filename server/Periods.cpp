#include "server/Periods.h"

namespace HighscoreServer {

Period PeriodOf(const QString& zeit) {
    if (zeit == QLatin1String("tag"))
        return Period::Day;
    if (zeit == QLatin1String("woche"))
        return Period::Week;
    if (zeit == QLatin1String("monat"))
        return Period::Month;
    return Period::All;
}

QString PeriodParameter(Period period) {
    switch (period) {
    case Period::Day:
        return QStringLiteral("tag");
    case Period::Week:
        return QStringLiteral("woche");
    case Period::Month:
        return QStringLiteral("monat");
    case Period::All:
        break;
    }
    return QString();
}

QString PeriodName(Period period, Language language) {
    switch (period) {
    case Period::Day:
        return In(language, Texts::Today);
    case Period::Week:
        return In(language, Texts::ThisWeek);
    case Period::Month:
        return In(language, Texts::ThisMonth);
    case Period::All:
        break;
    }
    return In(language, Texts::AllTime);
}

QDateTime PeriodStart(Period period, const QDateTime& now, const QTimeZone& zone) {
    if (period == Period::All)
        return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const QDate today = now.toTimeZone(zone).date();
    QDate first = today;
    if (period == Period::Week)
        first = today.addDays(1 - today.dayOfWeek()); // Monday is day 1
    else if (period == Period::Month)
        first = QDate(today.year(), today.month(), 1);
    // The moment the clock, at the offset in force until then, reaches
    // midnight: where the zone skips midnight, that is the skip itself, and
    // the day's first moment. Found from the offset at the guess before it,
    // which settles at once.
    const qint64 midnight = QDateTime(first, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    qint64 start = midnight - zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(midnight, Qt::UTC));
    for (int settle = 0; settle < 3; ++settle)
        start = midnight - zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(start - 1, Qt::UTC));
    return QDateTime::fromSecsSinceEpoch(start, Qt::UTC);
}

} // namespace HighscoreServer
