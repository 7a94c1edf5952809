/*
 * Checks names and communities against a word list by folding both sides with the same function
 * and searching for substrings. Load reads the list and hands its lines to the constructor, which
 * keeps each word twice, as listed and folded, at the same index of two lists. Match searches with
 * the folded form and returns the listed one.
 */
#include "server/BlockedWords.h"

#include <QFile>

namespace HighscoreServer {

// "Böse" and "B0ESE" both become "boese". Digits are replaced in real numbers too, "2010" giving
// "2oio", which does no harm to matching because listed words are folded the same way.
QString FoldForMatching(const QString& text) {
    // Composed first, so "a" with a combining diaeresis is the ä it shows.
    const QString folded = text.normalized(QString::NormalizationForm_C).toCaseFolded();
    QString out;
    out.reserve(folded.size() + 8);
    for (const QChar c : folded) {
        switch (c.unicode()) {
        case 0x00E4: // ä
            out += QLatin1String("ae");
            break;
        case 0x00F6: // ö
            out += QLatin1String("oe");
            break;
        case 0x00FC: // ü
            out += QLatin1String("ue");
            break;
        case 0x00DF: // ß (and ẞ, which case folding made ß)
            out += QLatin1String("ss");
            break;
        case '0':
            out += QLatin1Char('o');
            break;
        case '1':
            out += QLatin1Char('i');
            break;
        case '3':
            out += QLatin1Char('e');
            break;
        case '4':
            out += QLatin1Char('a');
            break;
        default:
            out += c;
        }
    }
    return out;
}

BlockedWords::BlockedWords(const QStringList& words) {
    for (const QString& word : words) {
        const QString trimmed = word.trimmed();
        // An empty string is contained in every text, so a blank entry would match every name.
        if (trimmed.isEmpty())
            continue;
        words_.append(trimmed);
        folded_.append(FoldForMatching(trimmed));
    }
}

std::variant<BlockedWords, QString> BlockedWords::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the blocked words %1: %2").arg(path, file.errorString());
    QStringList words;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Trimming also drops the carriage return of a CRLF line and lets an indented "#" count as
        // a comment. Blank lines pass through here and are dropped by the constructor.
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.startsWith(QLatin1Char('#')))
            words.append(word);
    }
    return BlockedWords(words);
}

QString BlockedWords::Match(const QString& name, const QString& community) const {
    if (words_.isEmpty())
        return QString();
    const QString foldedName = FoldForMatching(name);
    const QString foldedCommunity = FoldForMatching(community);
    for (qsizetype i = 0; i < folded_.size(); ++i)
        if (foldedName.contains(folded_[i]) || foldedCommunity.contains(folded_[i]))
            return words_[i];
    return QString();
}

} // namespace HighscoreServer
