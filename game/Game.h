#pragma once
// One game: its whole state and its two moves, the tick and the catch, on
// plain data. No widget and no clock; the main window shows it, feeds it the
// player's presses and decides when it ticks.

#include "game/GameRecord.h"
#include "game/Random.h"
#include "game/Rules.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

// One falling symbol: a 90 x 90 picture on the play field and what it is worth.
// What it shows and is worth is decided once, when it is made.
struct TBierFlasche {
    int Left;            // x of its left edge on the play field
    int Top;             // y of its top edge; starts above the field
    int Speed;           // pixels moved down per tick; at least 1
    int Picture;         // picture number
    int Points;          // negative: to be ignored at this level
    int LifeBonus;       // lives added when caught
    int SlowBonus;       // added to SlowDown when caught
    std::uint64_t Layer; // made later, lies higher; also names the symbol
};

// A score popup: the points of a catch, rising where the symbol was.
struct TPunktAnzeige {
    int Left;            // x of its left edge
    int Top;             // y of its top edge now
    int StartTop;        // y at which the popup was made
    int Step;            // pixels risen per tick
    int Value;           // the points shown
    std::uint64_t Layer; // lies above everything made before it
};

// The whole state of one game, by the names the game's rules use for it.
// Only `Game` changes it; everyone else reads it through the game.
struct GameState {
    // All numbers are 32-bit signed.
    Levels::Id Level = Levels::Id::Lowest();     // difficulty
    int Score = 0;                               // points of the current game; may be negative
    int Lives = Rules::StartLives;               // remaining lives, 5 at most
    int SpawnCount = 0;                          // symbols made in the current game
    int SpeedBase = 0;                           // level term for fall speed and symbol frequency
    int SlowDown = 0;                            // slow-down collected from bonus symbols
    int SpeedDivisor = Rules::StartSpeedDivisor; // divisor of the fall-speed formula
    int SpawnRate = Rules::StartSpawnRate;       // level term for symbol frequency
    int GoalLeft = Rules::GoalStart;             // x position of the car at which the game is won
    std::vector<TBierFlasche> FallingList;       // symbols on the field, oldest first
    std::vector<TPunktAnzeige> PopupList;        // score popups, oldest first
    int CarLeft = Rules::CarStart;               // x position of the progress car
};

class GameProbe;

class Game final : public QObject {
    Q_OBJECT
public:
    // A game on a play field of `field` (its width bounds where symbols
    // start, its height is the depth they fall out at), its generator seeded
    // from the clock. It stands still until `Start`.
    explicit Game(QSize field, QObject* parent = nullptr);

    // A new game at `level`: score, lives, progress and goal reset, the field
    // and the popups empty, the level's settings applied. The game's own
    // generator starts from a new seed from the clock, or from `seed` to play
    // a game again.
    void Start(Levels::Id level);
    void Start(Levels::Id level, std::uint32_t seed);

    Levels::Id Level() const { return state_.Level; }
    int Score() const { return state_.Score; }
    int Lives() const { return state_.Lives; }
    int SpawnCount() const { return state_.SpawnCount; }
    int SpeedBase() const { return state_.SpeedBase; }
    int SlowDown() const { return state_.SlowDown; }
    int SpeedDivisor() const { return state_.SpeedDivisor; }
    int SpawnRate() const { return state_.SpawnRate; }
    int GoalLeft() const { return state_.GoalLeft; }
    const std::vector<TBierFlasche>& FallingList() const { return state_.FallingList; }
    const std::vector<TPunktAnzeige>& PopupList() const { return state_.PopupList; }
    int CarLeft() const { return state_.CarLeft; }
    QSize Field() const { return field_; }
    const GameState& State() const { return state_; }
    // Ticks run since the start, the one running counted.
    std::uint32_t Ticks() const { return ticks_; }
    // The game has ended with a symbol missed and no life left.
    bool Lost() const { return state_.Lives < 0; }
    // Enough to play this game again: its level, seed and field, every press
    // that caught a symbol, and the tick it was lost at (0 while it runs).
    const GameRecord::Record& Record() const { return record_; }

    // SpawnCount + SpeedBase - SlowDown: how fast and busy the game is now.
    int CurrentPressure() const;

    // One tick without its timer: maybe a new symbol and the car, every symbol
    // down, the popups up. A tick that ends the game emits gameOver and stops
    // right there; false then.
    bool Tick();

    // The player's press at `point` on the field: it catches the symbol on
    // top there, unless a popup lies on top or nothing does (then false), and
    // goes into the record.
    bool Press(QPoint point);

    // The press on symbol `layer`: points, bonuses and a popup where it was.
    // False when no such symbol is on the field. Not part of the record.
    bool Catch(std::uint64_t layer);

    // After a win: the car can never win again and the field is cleared.
    void GoEndless();

    // Draws from `source` from now on; nullptr returns to the game's own generator.
    void SetRandomSource(RandomSource* source);

signals:
    void scoreChanged(int score);
    void livesChanged(int lives);
    void carMoved(int left);
    void symbolsMoved(); // symbols or popups made, moved or gone
    void gameOver(bool won);

private:
    // Sets up what a test cannot reach by playing in reasonable time.
    friend class GameProbe;

    // A new symbol, not yet on the field: three draws (speed, kind, x
    // position) from the state as it is now.
    TBierFlasche MakeSymbol();
    // A popup showing `value` with its top-left at x, top, above all made before.
    TPunktAnzeige MakePopup(int x, int top, int value);

    bool SpawnAndDrive();  // maybe a new symbol, the car, the goal
    bool LetSymbolsFall(); // every symbol down; a missed one costs a life
    void RaisePopups();

    int Random(int n); // 0 <= r < n from the game's source

    GameState state_;
    QSize field_;
    std::uint32_t ticks_ = 0;
    GameRecord::Record record_;
    std::uint64_t nextLayer_ = 0;
    ClockSeededRandom builtIn_;
    RandomSource* chance_ = &builtIn_;
};
