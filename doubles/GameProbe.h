#pragma once
// The one way for tests and benchmarks to set a game up where playing there
// would take too long or too much luck: a score or lives given, a symbol put
// where the test needs it. Each change tells the views as the game's own
// moves do, except where said.

#include "game/Game.h"

#include <QPoint>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

class GameProbe {
public:
    explicit GameProbe(Game& game) : game_(game) {}

    void SetScore(int score) {
        game_.state_.Score = score;
        emit game_.scoreChanged(score);
    }
    // Told only when the number changes, as the game tells it.
    void SetLives(int lives) {
        if (std::exchange(game_.state_.Lives, lives) != lives)
            emit game_.livesChanged(lives);
    }
    // The symbols made so far; the car moves with the next one.
    void SetSpawnCount(int count) { game_.state_.SpawnCount = count; }
    void SetSlowDown(int slowDown) { game_.state_.SlowDown = slowDown; }
    void SetSpawnRate(int rate) { game_.state_.SpawnRate = rate; }
    // The car's x position at which the game is won (Rules::EndlessGoal: never).
    void SetGoal(int goalLeft) { game_.state_.GoalLeft = goalLeft; }

    // A new symbol from the game's next three draws, its top at `top`.
    const TBierFlasche& AddSymbol(int top) {
        game_.state_.FallingList.push_back(game_.MakeSymbol());
        game_.state_.FallingList.back().Top = top;
        emit game_.symbolsMoved();
        return game_.state_.FallingList.back();
    }
    // A popup showing `value`, its top-left at x, top.
    const TPunktAnzeige& AddPopup(int x, int top, int value) {
        game_.state_.PopupList.push_back(game_.MakePopup(x, top, value));
        emit game_.symbolsMoved();
        return game_.state_.PopupList.back();
    }
    // Symbol `layer` with its top-left at `topLeft`.
    void Place(std::uint64_t layer, QPoint topLeft) {
        for (TBierFlasche& symbol : game_.state_.FallingList)
            if (symbol.Layer == layer) {
                symbol.Left = topLeft.x();
                symbol.Top = topLeft.y();
            }
        emit game_.symbolsMoved();
    }
    void ClearSymbols() {
        game_.state_.FallingList.clear();
        emit game_.symbolsMoved();
    }
    void ClearPopups() {
        game_.state_.PopupList.clear();
        emit game_.symbolsMoved();
    }

    // Between two ticks, untold (the next tick's move shows it): every symbol
    // lower than `below` starts again at `top`, so none is ever missed.
    void StartAgainAbove(int below, int top) {
        for (TBierFlasche& symbol : game_.state_.FallingList)
            if (symbol.Top > below)
                symbol.Top = top;
    }
    // Between two ticks, untold: only the newest `count` symbols stay.
    void KeepNewest(std::size_t count) {
        auto& falling = game_.state_.FallingList;
        if (falling.size() > count)
            falling.erase(falling.begin(), falling.end() - static_cast<std::ptrdiff_t>(count));
    }

private:
    Game& game_;
};
