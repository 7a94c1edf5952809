/*
 * Renders a highscore list as one self-contained HTML page in German or English, and supplies the
 * level names, addresses and logos that go with it. ListPage takes entries already chosen and
 * sorted, and calls LevelName, ListAddress and LogoPath for its title, links and pictures. The
 * logos and the English translation are function-local statics: the first call that needs them
 * builds them, other threads wait meanwhile, and afterwards they are only read. Everything else
 * depends on the arguments alone, the current time included, which the caller passes in as `now`.
 */
#include "server/ListPage.h"

#include "common/KeyColour.h"
#include "common/Levels.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QTranslator>
#include <array>

namespace HighscoreServer {

namespace {
// The logo of a level: the picture of its button on the level screen, with the
// key colour transparent as in the game.
QByteArray MakeLogoPng(const Levels::Level& level) {
    const QImage image(QStringLiteral(":/logos/pictures/%1.bmp").arg(level.logo));
    // A picture that can't be loaded gives empty bytes, the same answer LogoPng gives for a level
    // out of range.
    if (image.isNull())
        return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    KeyColour::Keyed(image).save(&buffer, "PNG");
    return png;
}

// Narrow screens (a phone held upright) get each entry as a small block:
// rank, then name, community and date one under another, points on the
// right; the header row goes. Long names break anywhere rather than push the
// page sideways; points and dates never break.
constexpr char Style[] =
    "html{background:#91D2FF}"
    "body{margin:0 auto;max-width:50em;padding:1em;color:#001a33;"
    "font-family:'Liberation Sans',Arial,sans-serif}"
    "header{display:flex;align-items:center;gap:1em}header img{flex:none}"
    "h1{font-size:1.6em;margin:0;overflow-wrap:anywhere}"
    "nav{margin:1em 0;display:flex;flex-wrap:wrap;gap:.3em 1.2em}nav a{color:#00306b}"
    "nav a[aria-current]{font-weight:bold;text-decoration:none}"
    "table{border-collapse:collapse;background:#fff8;width:100%}"
    "th,td{padding:.25em .6em;text-align:left;vertical-align:top}"
    "td{overflow-wrap:anywhere}"
    "td:nth-child(2){font-weight:bold}"
    ".n{text-align:right}.n,td:nth-child(5){white-space:nowrap;overflow-wrap:normal}"
    "tbody tr:nth-child(odd){background:#ffffff80}"
    ".neu{display:inline-block;margin-left:.4em;padding:0 .35em;border-radius:.3em;"
    "background:#b3001b;color:#fff;font-size:.8em;font-weight:bold}"
    ".ungeprueft{display:inline-block;margin-left:.4em;padding:0 .35em;border-radius:.3em;"
    "border:1px solid #555;color:#333;font-size:.8em}"
    "@media (max-width:36em){"
    "body{padding:.5em}h1{font-size:1.3em}header img{width:60px;height:60px}"
    "thead{display:none}"
    "tr{display:grid;grid-template-columns:auto minmax(0,1fr) auto;column-gap:.5em;"
    "padding:.35em .25em}"
    "td{padding:0}"
    "td:nth-child(1){grid-column:1;grid-row:1/span 3;min-width:1.6em}"
    "td:nth-child(2){grid-column:2;grid-row:1}"
    "td:nth-child(3){grid-column:2;grid-row:2}"
    "td:nth-child(4){grid-column:3;grid-row:1}"
    "td:nth-child(5){grid-column:2;grid-row:3;font-size:.85em}}";
// Entries this young are marked on the list.
constexpr qint64 NewForSeconds = 10 * 60;
} // namespace

// Anything that isn't a whole number from FirstLevel to LastLevel, such as an empty string, "abc"
// or a number too big for int, falls back to FirstLevel, so the result can be used without another
// check.
int ListedLevel(const QString& s) {
    bool ok = false;
    const int level = s.toInt(&ok);
    return ok && level >= FirstLevel && level <= LastLevel ? level : FirstLevel;
}

QString LevelName(int level, Language language) {
    const Levels::Level* found = Levels::Find(level);
    // An unknown level has an empty name, not an error.
    if (!found)
        return QString();
    // The table's name is the German one and also the source text by which the translation is
    // looked up below. Changing it there without changing the translation file leaves the English
    // name empty, since translate() finds no match and nothing falls back to German.
    if (language == Language::German)
        return QString::fromUtf8(found->name);
    // The game's own translation names the levels in English, so the list
    // calls them what the English game does. Read-only after it is loaded,
    // so every thread may ask it.
    static const QTranslator* const english = [] {
        auto* translator = new QTranslator;
        // This runs when the first English name is asked for, and qFatal ends the whole process.
        if (!translator->load(QStringLiteral(":/i18n/morvanispiel_en.qm")))
            qFatal("the levels' English names are missing from the program");
        return translator;
    }();
    return english->translate("Levels", found->name);
}

// A period whose parameter is empty adds nothing, so level 3 then gives "/html/highscore.php?s=3".
// The "&" is a plain one here; whoever writes the address into HTML must escape it, as ListPage's
// `link` does.
QString ListAddress(int level, Period period) {
    const QString zeit = PeriodParameter(period);
    return QStringLiteral("/html/highscore.php?s=%1").arg(level) +
           (zeit.isEmpty() ? QString() : QStringLiteral("&zeit=") + zeit);
}

QString LogoPath(int level) {
    return QStringLiteral("/html/logo_%1.png").arg(level);
}

QByteArray LogoPng(int level) {
    // Made once, on first use; the same bytes for every request after.
    static const std::array<QByteArray, Levels::All.size()> logos = [] {
        std::array<QByteArray, Levels::All.size()> made;
        // Keeps the order of Levels::All, on which the index in the return below relies.
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = MakeLogoPng(Levels::All[i]);
        return made;
    }();
    if (level < FirstLevel || level > LastLevel)
        return QByteArray();
    // FirstLevel is at index 0, so this needs Levels::All to hold the levels by ascending number
    // without gaps. The range check has to come before the cast, which would turn a negative
    // difference into a huge index.
    return logos[static_cast<size_t>(level - FirstLevel)];
}

// New means an age of 0 to 599 seconds: at 600 the mark goes, and an entry dated after `now`
// doesn't get it either.
bool IsNew(const Entry& entry, const QDateTime& now) {
    const qint64 age = entry.submittedAt.secsTo(now);
    return age >= 0 && age < NewForSeconds;
}

QByteArray ListPage(int level, const QList<Entry>& best, const QDateTime& now, Period period,
                    const QTimeZone& zone, Language language) {
    const bool english = language == Language::English;
    // Sets the digit grouping of the points as well as the month names: 12345 reads "12.345" in
    // German and "12,345" in English.
    const QLocale locale = english ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                   : QLocale(QLocale::German, QLocale::Germany);
    // "21.12.2026", "21 Dec 2026": neither reads as another day.
    const QString dateFormat =
        english ? QStringLiteral("d MMM yyyy") : QStringLiteral("dd.MM.yyyy");
    const auto text = [language](const Text& text) { return In(language, text); };
    const QString title =
        text(Texts::ListTitle) + QLatin1Char(' ') + LevelName(level, language) +
        (period == Period::All ? QString() : QStringLiteral(" – ") + PeriodName(period, language));
    // Escapes the address but puts `text` in as it stands, so pass only the program's own wording
    // here, never something a player typed. `current` sets the attribute that the style sheet
    // shows in bold and without underline.
    const auto link = [](const QString& address, bool current, const QString& text) -> QString {
        return QStringLiteral("<a href=\"") + address.toHtmlEscaped() + QLatin1Char('"') +
               (current ? QStringLiteral(" aria-current=\"page\"") : QString()) + QLatin1Char('>') +
               text + QStringLiteral("</a>");
    };
    QString page;
    // Only a first guess at the size, to spare reallocations: 100 entries reserve 4096 + 16000 =
    // 20096 characters, and a longer page still grows.
    page.reserve(4096 + best.size() * 160);
    page +=
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"") + LanguageTag(language) +
        QStringLiteral("\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>") +
        title + QStringLiteral("</title>\n<link rel=\"icon\" type=\"image/png\" href=\"") +
        LogoPath(level) + QStringLiteral("\">\n<style>") + QLatin1String(Style) +
        QStringLiteral("</style>\n</head>\n<body>\n<header><img src=\"") + LogoPath(level) +
        QStringLiteral("\" width=\"90\" height=\"90\" alt=\"\"><h1>") + title +
        QStringLiteral("</h1></header>\n<nav aria-label=\"") + text(Texts::LevelsNavigation) +
        QStringLiteral("\">");
    // Changing the level keeps the period, and the second navigation below changes the period and
    // keeps the level, so a visitor can move along one without losing the other.
    for (int other = FirstLevel; other <= LastLevel; ++other)
        page += link(ListAddress(other, period), other == level, LevelName(other, language));
    page += QStringLiteral("</nav>\n<nav aria-label=\"") + text(Texts::PeriodsNavigation) +
            QStringLiteral("\">");
    for (const Period other : Periods)
        page += link(ListAddress(level, other), other == period, PeriodName(other, language));
    page += QStringLiteral("</nav>\n");
    if (best.isEmpty()) {
        page += QStringLiteral("<p>") + text(Texts::NoEntries) + QStringLiteral("</p>\n");
    } else {
        page += QStringLiteral("<table>\n<thead><tr><th class=\"n\">") + text(Texts::Rank) +
                QStringLiteral("</th><th>") + text(Texts::Name) + QStringLiteral("</th><th>") +
                text(Texts::Community) + QStringLiteral("</th><th class=\"n\">") +
                text(Texts::Points) + QStringLiteral("</th><th>") + text(Texts::Date) +
                QStringLiteral("</th></tr></thead>\n<tbody>\n");
        // Both marks are the same for every row, so they are put together once, before the loop.
        const QString isNew =
            QStringLiteral("<span class=\"neu\">") + text(Texts::New) + QStringLiteral("</span>");
        const QString unverified = QStringLiteral("<span class=\"ungeprueft\">") +
                                   text(Texts::Unverified) + QStringLiteral("</span>");
        // Counts rows, so the order of `best` decides the rank and equal scores still get
        // different ones.
        int rank = 0;
        // The style sheet addresses these cells by position: the second is bold, the fifth doesn't
        // wrap, and on narrow screens each of the five has its own place in the grid. Adding or
        // moving a column means changing the nth-child rules and the header row too. Name and
        // community are a player's text and must go through toHtmlEscaped(). The date is converted
        // to `zone` first, as an entry made near midnight could otherwise show the neighbouring
        // day. One entry can carry both marks.
        for (const Entry& entry : best)
            page += QStringLiteral("<tr><td class=\"n\">") + QString::number(++rank) +
                    QStringLiteral("</td><td>") + entry.submission.name.toHtmlEscaped() +
                    QStringLiteral("</td><td>") + entry.submission.community.toHtmlEscaped() +
                    QStringLiteral("</td><td class=\"n\">") +
                    locale.toString(entry.submission.score) + QStringLiteral("</td><td>") +
                    locale.toString(entry.submittedAt.toTimeZone(zone), dateFormat) +
                    (IsNew(entry, now) ? isNew : QString()) +
                    (entry.verified ? QString() : unverified) + QStringLiteral("</td></tr>\n");
        page += QStringLiteral("</tbody>\n</table>\n");
    }
    page += QStringLiteral("</body>\n</html>\n");
    // The encoding has to match the charset declared in the head.
    return page.toUtf8();
}

} // namespace HighscoreServer
