#pragma once
// The game's rules as plain functions: no widgets, no clock, no chance.
// The game draws the random numbers and applies the results to its state.

#include "common/Levels.h"

#include <QString>

namespace Rules {

// Settings a level brings, applied at the start of each game, as the level
// table holds them.
struct LevelSettings {
    int SpeedBase;    // level term for fall speed and symbol frequency
    int SpeedDivisor; // divisor of the fall-speed formula
    int SpawnRate;    // level term for symbol frequency
};
LevelSettings LevelTable(Levels::Id level);

// What a falling symbol shows and is worth.
struct SymbolKind {
    int Picture;
    int Points; // negative: ignore it at this level; catching it costs points
    int LifeBonus;
    int SlowBonus;
};
// The row of the weighted symbol table picked by a draw 0 <= v < 100.
// `endless`: after a win the next event's logo replaces the current one.
SymbolKind SymbolForDraw(int v, int level, bool endless);

// The play field as the main window lays it out. Every game is played on it,
// so a record that names another field is no game of ours.
constexpr int FieldWidth = 792;
constexpr int FieldHeight = 461;
constexpr int DrawRange = 100;        // the symbol table and the spawn test draw 0 <= v < 100
constexpr int SpeedDraws = 3;         // the fall speed draws 0 <= d < 3
constexpr int SymbolSize = 90;        // symbols are 90 x 90
constexpr int SymbolStartTop = -100;  // a new symbol starts wholly above the field
constexpr int SpawnMarginRight = 120; // keeps a new symbol inside the field's width
constexpr int PopupRise = 7;          // a popup rises this many ticks, then goes
constexpr int MaxLives = 5;
constexpr int StartLives = 5;
constexpr int StartSpawnRate = 5;       // until the level table applies
constexpr int StartSpeedDivisor = 70;   // until the level table applies; never 0, it divides
constexpr int CarStart = 80;            // x of the progress car at the start of a game
constexpr int GoalStart = 654;          // x of the car that wins the game
constexpr int EndlessGoal = 2147483647; // a goal the car never reaches

// The game's pressure: longer games and higher levels are faster and busier,
// slow-down bonuses relax them. Never below 0 while the catch rule holds.
int Pressure(int spawnCount, int speedBase, int slowDown);

// Pixels per tick of a new symbol, from a draw 0 <= d < 3.
int FallSpeed(int draw, int pressure, int speedDivisor);

// A tick makes a new symbol when a draw 0 <= a < 100 is below this threshold.
int SpawnThreshold(int pressure, int spawnRate, int fallingCount);

// The car's x position after `spawnCount` symbols of the game.
int CarPosition(int spawnCount);

// SlowDown after catching a slow-down bonus: the pressure never drops below 0.
int SlowDownAfterBonus(int slowDown, int slowBonus, int spawnCount, int speedBase);

// Score after adding `points`, held within the 32-bit range however long the game.
int AddPoints(int score, int points);

// Picture number of the lives display, or 0 when it stays empty.
int LivesPicture(int lives);

// The popup's text and the score label's text: decimal, minus sign when negative.
QString NumberText(int value);

} // namespace Rules
