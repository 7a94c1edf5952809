#pragma once
// The rule of the edits for a player's name and community: they take only
// what the highscore list keeps (EntryText::Storable), so what the player
// sees is what the list shows.

#include <QValidator>

// A change that would bring in a character Windows-1252 cannot write, typed,
// pasted or dropped, is refused whole: the edit keeps its text, cursor and
// selection as they were. The edit's own maximum length (EntryText::Longest)
// cuts a longer paste first; as every character the list keeps is a single
// UTF-16 unit, that cut never leaves half of a kept character behind, and a
// paste it would cut inside another character is refused.
class TEntryValidator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};
