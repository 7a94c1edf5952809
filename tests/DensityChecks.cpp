/*
 * Runs the density checks against the real windows: symbols are spawned through scripted draws,
 * moved with Place and pressed by mouse events, and the state of the game or the level screen
 * tells the result.
 */
#include "DensityChecks.h"

#include "windows/UAuswahl.h"
#include "windows/Unit1.h"

#include <QTimer>

ShownLevelScreen::ShownLevelScreen() {
    ShowAndWait(LevelForm());
}

ShownLevelScreen::~ShownLevelScreen() {
    LevelForm()->hide();
}

void PlaceOneOfEachKind(ScriptedRandom& draws) {
    Probe().SetSpawnRate(100); // room for one symbol of each kind
    const int kinds[] = {KindDoves, KindCarLogo, Kind2005, Kind2002, 63, 75,
                         82,        88,          92,       95,       97, 99};
    int x = 0;
    for (int kind : kinds) {
        // The row wraps at 700: the eighth symbol has x = 665 and stays at y = 100, the ninth has
        // x = 760 and lands at 60,195.
        Place(SpawnSymbol(draws, 0, kind), {x % 700, 100 + x / 700 * 95});
        x += 95;
    }
}

void CheckCornerPressCatches(const std::function<void()>& placed) {
    ScriptedRandom draws(TheGame());
    const TBierFlasche& symbol = SpawnSymbol(draws, 0, Kind2005);
    Place(symbol, {200, 150});
    if (placed)
        placed();
    Click(Form()->MainImage, TopLeft(symbol));
    QVERIFY(TheGame().FallingList().empty());
    QCOMPARE(TheGame().Score(), 25);
}

void CheckLevelButtonCornerChooses() {
    ShownLevelScreen screen;
    QTimer::singleShot(
        0, [] { Click(ControlNamed<TImage>(LevelForm(), "RLK2002IMAGE"), QPoint(89, 89)); });
    QCOMPARE(ChosenLevel(), std::optional(2));
}
