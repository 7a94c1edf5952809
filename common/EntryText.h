#pragma once
// What the highscore list keeps of a player's name and community: the game's
// edits take no more, so nothing the player typed is cut after sending.

namespace EntryText {

// Characters of a name or a community, at most.
constexpr int Longest = 40;

} // namespace EntryText
