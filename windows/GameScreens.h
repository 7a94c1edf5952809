#pragma once
// What the main window asks of the screens around it: the level choice before
// a new game and the two end screens. Whoever makes the main window fills
// these in.

#include "common/Levels.h"
#include "windows/Controls.h"

#include <QByteArray>
#include <functional>
#include <optional>

struct GameScreens {
    // Each shows its screen modally.
    std::function<std::optional<Levels::Id>()> ChooseLevel; // the level; none for "Ende"
    std::function<ModalResult()> ShowSuccess;               // the success screen
    // The game-over screen for the lost game's level and score, with its
    // record for a server that checks scores: Next leads to the next game.
    std::function<ModalResult(Levels::Id level, int score, const QByteArray& verlauf)> ShowGameOver;
};
