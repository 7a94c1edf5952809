#pragma once
// A score as the game sends it: the form body decoded from its escaped
// Windows-1252 bytes and checked field by field. Plain functions, no I/O.

#include "common/EntryText.h"
#include "common/Levels.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace HighscoreServer {

constexpr int FirstLevel = Levels::First;
constexpr int LastLevel = Levels::Last;
// Longer names and communities are cut; the score is kept.
constexpr int LongestText = EntryText::Longest;

struct Submission {
    int level = FirstLevel;
    QString name;
    QString community; // the game's "gemeinde"
    int score = 1;
};

// A form value (or key) as text: each %XX is one byte, "+" a blank, every other
// byte stands for itself, and the bytes are read as Windows-1252. None when a
// percent sign is not followed by two hexadecimal digits.
std::optional<QString> DecodeFormValue(const QByteArray& encoded);

// Characters that show as nothing or change how the text around them shows:
// control characters and format characters (the soft hyphen, zero-width
// characters, bidi controls). A name with them could pass for another.
bool IsInvisible(char32_t c);

// Name and community as they are kept: invisible characters dropped, blanks
// trimmed, at most LongestText characters.
QString CleanText(const QString& text);

// The level of "highscore_1" and so on, one for each level; none for anything else.
std::optional<int> LevelOf(const QString& stufe);

// A decimal of digits only, 1 to 2147483647; none for anything else.
std::optional<int> ScoreOf(const QString& score);

// The submission in `body`, or a one-line reason why it is refused. Each of
// stufe, name, gemeinde and score exactly once, in any order; other fields are
// ignored.
std::variant<Submission, QString> ParseSubmission(const QByteArray& body);

} // namespace HighscoreServer
