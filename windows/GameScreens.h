#pragma once
// What the game asks of the screens around it: the level choice before a new
// game and the two end screens. Whoever makes the main window fills these in;
// the game itself knows no screen.

#include <QByteArray>
#include <functional>

struct GameScreens {
    // Each shows its screen modally and returns that screen's modal result.
    std::function<int()> ChooseLevel; // the level selection: the level, 1 to 4
    std::function<int()> ShowSuccess; // the success screen: 2
    // The game-over screen for the lost game's level and score, with its
    // record for a server that checks scores: 1 leads to the next game.
    std::function<int(int level, int score, const QByteArray& verlauf)> ShowGameOver;
};
