#pragma once
// Whole games played by a scripted player through the game's own press and
// tick, for the tests and benchmarks that need real records: what a player
// at the window would send.

#include "game/GameRecord.h"
#include "game/Rules.h"

#include <QSize>
#include <cstdint>

namespace PlayedGames {

// The play field of the main window.
inline const QSize FieldSize(Rules::FieldWidth, Rules::FieldHeight);

struct Played {
    GameRecord::Record record;
    int score = 0; // at the loss
    std::uint32_t ticks = 0;
};

// A game of `level` from `seed` to its loss: every `every` ticks, until
// `stopAt` ticks have run, the player catches the newest symbol that counts
// and lies wholly on the field, where nothing covers it; then it lets
// everything fall. A win goes on without end, as after the success screen.
Played Play(int level, std::uint32_t seed, std::uint32_t stopAt, int every = 3);

} // namespace PlayedGames
