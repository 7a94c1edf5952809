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

// How the scripted player plays: every `every` ticks, until `stopAt` ticks
// have run, it presses the lowest symbol that counts (or with `wrongToo` the
// lowest of all), the one about to be lost, once it is wholly on the field,
// where nothing lies over it. With
// `popupsToo` it first presses the newest popup where nothing lies over it,
// which catches nothing; with `overlapsToo` it first presses where two
// symbols overlap, if any do. After `stopAt` it lets everything fall, so
// that every game ends.
struct Player {
    int every = 3;
    std::uint32_t stopAt = 0;
    bool wrongToo = false;
    bool popupsToo = false;
    bool overlapsToo = false;
};

struct Played {
    GameRecord::Record record;
    int score = 0; // at the loss
    std::uint32_t ticks = 0;
    bool won = false;       // the goal reached, and on without end as after the success screen
    int popupPresses = 0;   // presses on popups
    int overlapPresses = 0; // presses where symbols overlap that caught
    // Presses the game took otherwise than the player saw them: a symbol on
    // top that was not caught, a popup on top that caught.
    int misjudged = 0;
};

// A game of `level` from `seed` to its loss, as the window runs it.
Played Play(int level, std::uint32_t seed, const Player& player);

} // namespace PlayedGames
