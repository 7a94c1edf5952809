#pragma once
// What the game asks of the screens around it: the level choice before a new
// game and the two end screens. Whoever makes the main window fills these in;
// the game itself knows no screen.

#include <functional>

struct GameScreens {
    // Each shows its screen modally and returns that screen's modal result.
    std::function<int()> ChooseLevel;  // the level selection: the level, 1 to 4
    std::function<int()> ShowSuccess;  // the success screen: 2
    std::function<int()> ShowGameOver; // the game-over screen: 1 leads to the next game
};
