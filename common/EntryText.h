#pragma once
// What the highscore list keeps of a player's name and community: the game's
// edits take no more, so nothing the player typed is cut or changed after
// sending.

#include <QStringView>

namespace EntryText {

// Characters of a name or a community, at most.
constexpr int Longest = 40;

// Whether the list can keep `text` as it stands: no more than Longest
// characters, each one that Windows-1252 (the bytes the list is sent in) can
// write. Every such character is a single UTF-16 unit, so a text that holds
// half of a character (a lone surrogate) is never storable.
bool Storable(QStringView text);

} // namespace EntryText
