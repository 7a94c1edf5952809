#pragma once
// A game played again from its record with the rules of the game itself: the
// same seed, the same presses after the same ticks give the same game, on
// every build. What the highscore server checks a submitted score with.

#include "game/GameRecord.h"

#include <cstdint>

namespace GameReplay {

struct Outcome {
    const char* refusal = nullptr; // why the record is no game the rules allow; null if it is
    int level = 0;
    int score = 0; // at the loss
    std::uint32_t ticks = 0;
    int catches = 0;
};

// Plays `record` again: every press must catch a symbol on the field at the
// moment it was made, and the game must be lost exactly at the recorded
// tick. A win goes on in endless mode, as after the success screen.
Outcome Replay(const GameRecord::Record& record);

// What the game-over screen sends for a score: never less than 1.
int SentScore(int score);

} // namespace GameReplay
