#pragma once
// What the picture density suite checks alike on every screen density that
// is not one device pixel per pixel (it runs once per QT_SCALE_FACTOR).

#include "TestSupport.h"

#include <QRgb>
#include <functional>

// The level screen shown on its own, as before a game; hidden at the end.
struct ShownLevelScreen {
    ShownLevelScreen();
    ~ShownLevelScreen();
    ProgramWindows windows;
};

// One symbol of each kind side by side on the field of a GameFixture.
void PlaceOneOfEachKind(ScriptedRandom& draws);

// A 2005 symbol placed on the field of a GameFixture and pressed at its
// transparent top-left corner is caught all the same. `placed` looks at the
// field between the placing and the press.
void CheckCornerPressCatches(const std::function<void()>& placed = {});

// A press at a level button's transparent bottom-right corner chooses its level.
void CheckLevelButtonCornerChooses();
