/*
 * Computes the game's numbers from the arguments alone. Pressure feeds both FallSpeed and
 * SpawnThreshold, and SlowDownAfterBonus limits the relief that Pressure subtracts. Sums are
 * formed in 64 bits and clamped to int, so a very long game stops at the limit instead of
 * overflowing.
 */
#include "game/Rules.h"

#include "common/PictureNumbers.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Rules {

namespace {
constexpr std::int64_t IntMax = std::numeric_limits<int>::max();
constexpr std::int64_t IntMin = std::numeric_limits<int>::min();

int Clamped(std::int64_t value) {
    return static_cast<int>(std::clamp(value, IntMin, IntMax));
}
} // namespace

LevelSettings LevelTable(Levels::Id level) {
    const Levels::Level& row = level.Row();
    return {row.speedBase, row.speedDivisor, row.spawnRate};
}

SymbolKind SymbolForDraw(int v, int level, bool endless) {
    // An older logo is rarer and worth more; it counts only from the level that names it.
    struct Row {
        // Inclusive, and rising from row to row, because the first row that reaches v is taken: 70
        // passes 62 and stops at 74, worth 45 from level 3 and -45 below it.
        int lastDraw;
        int picture;
        int points;
        int fromLevel; // the first level at which the symbol must be caught
    };
    static constexpr Row logos[] = {
        {62, Pictures::Logo2002, 35, 2}, {74, Pictures::Logo2000, 45, 3},
        {81, Pictures::Logo1997, 50, 4}, {87, Pictures::Logo1995, 55, 4},
        {91, Pictures::Logo1993, 65, 4}, {94, Pictures::Logo1991, 70, 4},
        {96, Pictures::Logo1989, 75, 4}, {98, Pictures::Logo1987, 80, 4},
        {99, Pictures::Logo1985, 85, 4},
    };
    if (v == 0)
        return {Pictures::FiveDoves, 200, 1, 0};
    if (v == 1)
        return {Pictures::CarLogo, 100, 0, 10};
    if (v <= 49)
        return {endless ? Pictures::NextEventLogo : Pictures::CurrentLogo, 25, 0, 0};
    for (const Row& row : logos)
        if (v <= row.lastDraw)
            return {row.picture, level >= row.fromLevel ? row.points : -row.points, 0, 0};
    // draws are below 100; kept total anyway
    return {Pictures::Logo1985, level >= 4 ? 85 : -85, 0, 0};
}

int Pressure(int spawnCount, int speedBase, int slowDown) {
    return Clamped(std::int64_t(spawnCount) + speedBase - slowDown);
}

int FallSpeed(int draw, int pressure, int speedDivisor) {
    // Whole-number division: pressure 140 with divisor 70 adds 2, so the draws 0 to 2 give speeds
    // 3 to 5.
    return Clamped(std::int64_t(draw) + 1 + pressure / speedDivisor);
}

int SpawnThreshold(int pressure, int spawnRate, int fallingCount) {
    // Each symbol already falling lowers the chance: pressure 128, rate 5 and 4 symbols give 2 + 5
    // - 4 + 5 = 8.
    return Clamped(std::int64_t(pressure / 64) + spawnRate - fallingCount + 5);
}

int CarPosition(int spawnCount) {
    // Multiplied before dividing to keep the fraction's share: 459 symbols give 573 + 80 = 653,
    // and the 460th gives 655, past GoalStart.
    return Clamped(std::int64_t(spawnCount) * 100 / 80 + CarStart);
}

int SlowDownAfterBonus(int slowDown, int slowBonus, int spawnCount, int speedBase) {
    const std::int64_t raised = std::int64_t(slowDown) + slowBonus;
    const std::int64_t ceiling = std::int64_t(spawnCount) + speedBase;
    return Clamped(std::min(raised, ceiling));
}

int AddPoints(int score, int points) {
    return Clamped(std::int64_t(score) + points);
}

int LivesPicture(int lives) {
    return lives >= 1 && lives <= MaxLives ? Pictures::OneDove - 1 + lives : 0;
}

QString NumberText(int value) {
    return QString::number(value);
}

} // namespace Rules
