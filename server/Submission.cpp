/*
 * Turns a form body into a checked Submission or a reason for refusal. ParseSubmission splits the
 * body into fields, decodes each key and value, collects the four known ones by their place in
 * FieldKeys, and only then converts them with LevelOf, ScoreOf and CleanText. Nothing is shared
 * between calls.
 */
#include "server/Submission.h"

#include "common/HexValue.h"
#include "common/Levels.h"
#include "common/Windows1252.h"

#include <QList>
#include <array>
#include <limits>

namespace HighscoreServer {

bool IsInvisible(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

namespace {
// ParseSubmission reads its values by these positions, 0 for stufe to 3 for score, so a new order
// here needs the same change there.
constexpr std::array<const char*, 4> FieldKeys = {"stufe", "name", "gemeinde", "score"};
} // namespace

std::optional<QString> DecodeFormValue(const QByteArray& encoded) {
    QString text;
    text.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        auto byte = static_cast<unsigned char>(encoded.at(i));
        if (byte == '%') {
            // Both digits must lie inside the value: "%4" has size 2 and is refused at i = 0,
            // "%41" has size 3 and passes.
            if (i + 2 >= encoded.size())
                return std::nullopt;
            const int high = Hex::DigitValue(encoded.at(i + 1));
            const int low = Hex::DigitValue(encoded.at(i + 2));
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%E4" gives 14 * 16 + 4 = 228, which Windows-1252 reads as "ä".
            byte = static_cast<unsigned char>(high * 16 + low);
            i += 2;
        } else if (byte == '+') {
            // Only a bare plus becomes a blank; an escaped one, "%2B", took the branch above and
            // stays a plus.
            byte = ' ';
        }
        text.append(QChar(Windows1252::ToUnicode(byte)));
    }
    return text;
}

QString CleanText(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    // Goes by whole code points, so a character stored as a surrogate pair is judged as one.
    for (const char32_t c : text.toUcs4())
        if (!IsInvisible(c))
            kept.append(QString::fromUcs4(&c, 1));
    // Cut after trimming, then trim again: a cut can end on a blank.
    return kept.trimmed().left(LongestText).trimmed();
}

std::optional<int> LevelOf(const QString& stufe) {
    for (const Levels::Level& level : Levels::All)
        if (stufe == QStringLiteral("highscore_%1").arg(level.number))
            return level.number;
    return std::nullopt;
}

std::optional<int> ScoreOf(const QString& score) {
    if (score.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : score) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Checked after each digit, so value never exceeds 21474836479 and the qint64 cannot
        // overflow, however long the text.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    // Refuses "0" and "000"; leading zeros are otherwise accepted, so "007" is 7.
    if (value < 1)
        return std::nullopt;
    return static_cast<int>(value);
}

std::variant<Submission, QString> ParseSubmission(const QByteArray& body) {
    std::array<std::optional<QString>, FieldKeys.size()> values;
    for (const QByteArray& field : body.split('&')) {
        const qsizetype equals = field.indexOf('=');
        // A field without an equals sign is a key with an empty value.
        const auto key = DecodeFormValue(field.left(equals < 0 ? field.size() : equals));
        const auto value = DecodeFormValue(equals < 0 ? QByteArray() : field.mid(equals + 1));
        // This comes before the key is looked up, so a bad escape in an ignored field refuses the
        // body too.
        if (!key || !value)
            return QStringLiteral("bad percent escape");
        for (size_t i = 0; i < FieldKeys.size(); ++i) {
            if (*key != QLatin1String(FieldKeys[i]))
                continue;
            // A set optional means the field was seen, even if empty: "name=" counts as given, and
            // a second name is refused.
            if (values[i])
                return QStringLiteral("field %1 more than once").arg(*key);
            values[i] = *value;
        }
    }
    for (size_t i = 0; i < FieldKeys.size(); ++i)
        if (!values[i])
            return QStringLiteral("field %1 missing").arg(QLatin1String(FieldKeys[i]));

    const auto level = LevelOf(*values[0]);
    if (!level)
        return QStringLiteral("stufe must be highscore_%1 to highscore_%2")
            .arg(Levels::First)
            .arg(Levels::Last);
    const auto score = ScoreOf(*values[3]);
    if (!score)
        return QStringLiteral("score must be a whole number from 1 to 2147483647");
    return Submission{*level, CleanText(*values[1]), CleanText(*values[2]), *score};
}

} // namespace HighscoreServer
