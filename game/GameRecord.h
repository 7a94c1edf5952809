#pragma once
// The record of one game ("Verlauf"): enough to play it again move for move.
// A game is fixed by its level, its seed and its field, and changed only by
// the presses that caught something, each made after a known number of ticks;
// it ends at the tick at which it was lost. The highscore server plays a
// record again to see whether the score it came with was earned.
//
// On the wire: a version byte, then unsigned LEB128 numbers (level, seed,
// field width, field height, press count; per press the ticks since the
// previous one and its place as x + width * y; last the ticks from the last
// press to the loss), the whole as base64url without padding.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <vector>

namespace GameRecord {

inline constexpr std::uint8_t Version = 1;

// A game of four hours has to pass: 50 ticks a second, never more.
inline constexpr std::uint32_t MaxTicks = 4u * 60u * 60u * 50u;
// Each press that counts catches a symbol, and the field gets at most one new
// symbol a tick, so a game has no more presses than ticks.
inline constexpr std::uint32_t MaxPresses = MaxTicks;
// The play field is far smaller; this only keeps the arithmetic small.
inline constexpr int MaxFieldSide = 4096;
// What a receiver reads at most, as base64url text. A game of four hours at a
// hurried player's pace stays far below it.
inline constexpr qsizetype MaxEncodedSize = 256 * 1024;

struct Press {
    std::uint32_t ticksBefore; // ticks the game had run when it was made
    int x;                     // on the play field, 0 <= x < its width
    int y;                     // 0 <= y < its height

    bool operator==(const Press& other) const {
        return ticksBefore == other.ticksBefore && x == other.x && y == other.y;
    }
};

struct Record {
    int level = 0;
    std::uint32_t seed = 0;
    int fieldWidth = 0;
    int fieldHeight = 0;
    std::vector<Press> presses;   // in the order made; ticksBefore never falls
    std::uint32_t lostAtTick = 0; // the tick that ended the game, counted from 1

    bool operator==(const Record& other) const {
        return level == other.level && seed == other.seed && fieldWidth == other.fieldWidth &&
               fieldHeight == other.fieldHeight && presses == other.presses &&
               lostAtTick == other.lostAtTick;
    }
};

// The record as base64url text. `record` must be one that Decode accepts.
QByteArray Encode(const Record& record);

struct Decoded {
    std::optional<Record> record;
    const char* refusal = nullptr; // why there is none: one line, for the sender
};

// The record in `text`, or why it is none: too long, not base64url, another
// version, cut short or with bytes after it, numbers past their bounds, a
// level that is none, a press outside the field or after the loss.
Decoded Decode(QByteArrayView text);

} // namespace GameRecord
