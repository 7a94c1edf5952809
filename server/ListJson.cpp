/*
 * Builds one level's list as a JSON tree, writes it out compactly and then rewrites the finished
 * bytes so that no markup character is left in them. Escaping comes last and covers the whole
 * document, so a field added later needs no care of its own. Nothing is kept between calls.
 */
#include "server/ListJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace HighscoreServer {

namespace {
const char* PeriodField(Period period) {
    switch (period) {
    case Period::Day:
        return "day";
    case Period::Week:
        return "week";
    case Period::Month:
        return "month";
    case Period::All:
        break;
    }
    return "all";
}

// Outside a string JSON has none of these, so each one found is inside one.
QByteArray EscapedForMarkup(const QByteArray& json) {
    QByteArray out;
    out.reserve(json.size() + json.size() / 8);
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
                 (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // With the loop's own step this passes all three bytes, E2 80 A8 or E2 80 A9; any
            // other character starting with E2 is copied byte by byte.
            i += 2;
        } else
            out += c;
    }
    return out;
}
} // namespace

QByteArray ListJson(int level, Period period, const QList<Entry>& best, const QTimeZone& zone) {
    QJsonArray entries;
    // The rank is just the position in `best`, so the list must come sorted, and two equal scores
    // get 1 and 2.
    int rank = 0;
    for (const Entry& entry : best)
        entries.append(QJsonObject{
            {QStringLiteral("rank"), ++rank},
            {QStringLiteral("name"), entry.submission.name},
            {QStringLiteral("community"), entry.submission.community},
            {QStringLiteral("score"), entry.submission.score},
            {QStringLiteral("submitted"), entry.submittedAt.toTimeZone(zone).toString(Qt::ISODate)},
            {QStringLiteral("verified"), entry.verified},
        });
    const QJsonObject list{
        {QStringLiteral("level"), level},
        {QStringLiteral("period"), QLatin1String(PeriodField(period))},
        {QStringLiteral("entries"), entries},
    };
    return EscapedForMarkup(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

} // namespace HighscoreServer
