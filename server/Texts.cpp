#include "server/Texts.h"

#include <QList>
#include <optional>

namespace HighscoreServer {

namespace {
// A q-value as RFC 9110 writes it: 0 to 1, at most three decimals.
std::optional<double> QValue(const QByteArray& text) {
    static constexpr int MostDecimals = 3;
    const qsizetype point = text.indexOf('.');
    const QByteArray whole = point < 0 ? text : text.left(point);
    const QByteArray decimals = point < 0 ? QByteArray() : text.mid(point + 1);
    if ((whole != "0" && whole != "1") || decimals.size() > MostDecimals)
        return std::nullopt;
    for (const char c : decimals)
        if (c < '0' || c > '9' || (whole == "1" && c != '0'))
            return std::nullopt;
    return text.toDouble();
}
} // namespace

Language LanguageOf(const QByteArray& header) {
    // The highest q of a range naming each language, and of "*".
    std::optional<double> german, english, any;
    for (const QByteArray& item : header.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray range = parts.first().trimmed().toLower();
        if (range.isEmpty())
            continue;
        double q = 1;
        bool readable = true;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed().toLower();
            if (!parameter.startsWith("q="))
                continue;
            const std::optional<double> value = QValue(parameter.mid(2).trimmed());
            readable = readable && value.has_value();
            q = value.value_or(0);
        }
        if (!readable)
            continue;
        const QByteArray primary = range.split('-').first();
        std::optional<double>* counted = primary == "de"   ? &german
                                         : primary == "en" ? &english
                                         : range == "*"    ? &any
                                                           : nullptr;
        if (counted)
            *counted = std::max(counted->value_or(0), q);
    }
    const double forGerman = german.value_or(any.value_or(0));
    const double forEnglish = english.value_or(any.value_or(0));
    return forEnglish > 0 && forEnglish > forGerman ? Language::English : Language::German;
}

QString LanguageTag(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("de");
}

QString In(Language language, const Text& text) {
    return QString::fromUtf8(language == Language::English ? text.english : text.german);
}

} // namespace HighscoreServer
