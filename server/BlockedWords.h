#pragma once
// Words a maker does not want on the list. A name or community that contains
// one, after both are folded alike, is stored hidden until someone has looked
// at it. Folding makes the usual disguises meet their word: case, umlauts
// written out (ä/ae, ö/oe, ü/ue, ß/ss) and digits for letters (0/o, 1/i, 3/e,
// 4/a). Plain functions and a value type, no I/O but Load.

#include <QString>
#include <QStringList>
#include <variant>

namespace HighscoreServer {

// `text` as it is matched: composed (NFC), case-folded, umlauts and ß written
// out, 0, 1, 3 and 4 as o, i, e and a.
QString FoldForMatching(const QString& text);

class BlockedWords {
public:
    BlockedWords() = default;
    // Blank words are left out.
    explicit BlockedWords(const QStringList& words);

    // One word a line in UTF-8; blank lines and lines beginning with "#" are
    // left out. Why not, as one line, when the file cannot be read.
    static std::variant<BlockedWords, QString> Load(const QString& path);

    // The first word (as it was listed) that the name or the community
    // contains once folded; empty when neither does.
    QString Match(const QString& name, const QString& community) const;

    qsizetype Size() const { return words_.size(); }

private:
    QStringList words_;  // as listed
    QStringList folded_; // the same, folded
};

} // namespace HighscoreServer
