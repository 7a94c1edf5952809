// The game tick with a scripted random source: symbols made, falling, missed,
// lives, the car, the win into endless mode and the loss.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "windows/UGamOver.h"
#include "windows/UGeschafft.h"
#include "windows/Unit1.h"

#include <QLabel>

class TestTick : public QObject {
    Q_OBJECT
private slots:
    // Speed, kind and x position come from three draws in that order; the
    // symbol starts at y = -100 and moves on the tick that made it.
    void newSymbol();
    // Level 1 symbols fall 1 to 3 pixels a tick, level 4 ones 3 to 5.
    void speedsByLevel_data();
    void speedsByLevel();
    // A slow-down lowers the speed of symbols made after it, not of those falling.
    void slowDownOnlyForNewSymbols();
    // Whatever the draw, a new symbol lies wholly inside the field's width.
    void xRangeMeasuredAtRunTime();
    // A draw below the spawn threshold makes a symbol; with none below it, none is made.
    void spawnThreshold_data();
    void spawnThreshold();
    // The car moves with every new symbol.
    void carFollowsSpawnCount();
    // A symbol is charged on the first tick that finds its top more than a
    // pixel below the field.
    void missedSymbolCostsALife();
    // A symbol to be ignored leaves at no cost.
    void ignoredSymbolLeavesFree();
    // Five misses take the lives to 0 with the doves gone; the sixth loses.
    void livesDownToZeroThenLoss();
    // A losing tick that the real timer started leaves the timer stopped
    // throughout the game-over screen: no tick runs beneath it.
    void timerStoppedUnderTheGameOverScreen();
    // A popup rises one pixel a tick for seven ticks and goes on the eighth.
    void popupRisesAndGoes();
    // The 460th symbol wins; fall and popups do not run on that tick.
    void winOnThe460thSymbol();
    // After the win: empty field, same score and lives, 2007 instead of 2005.
    void endlessModeAfterWin();
    // In endless mode the car drives on past the bar and never wins again.
    void carDrivesOnInEndlessMode();
    // The tick restarts the timer when it is done.
    void timerRunsAgainAfterTick();
};

void TestTick::newSymbol() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const TBierFlasche& symbol = SpawnSymbol(draws, 2, Kind2005, 300);
    QCOMPARE((std::vector<int>{100, 3, 100, 792 - 120}), draws.Ranges);
    QCOMPARE(symbol.Speed, 3);
    QCOMPARE(symbol.Points, 25);
    QCOMPARE(TPlayField::SymbolRect(symbol), QRect(300, -100 + 3, 90, 90));
    QCOMPARE(symbol.Picture, 2005);
    // On the field: it takes the presses where it lies.
    QCOMPARE(Form()->MainImage->SymbolAt(Centre(symbol)), std::optional(symbol.Layer));
    QCOMPARE(TheGame().SpawnCount(), 1);
}

void TestTick::speedsByLevel_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("slowest");
    QTest::newRow("beginners") << 1 << 1;
    QTest::newRow("total Verückte") << 4 << 3;
}

void TestTick::speedsByLevel() {
    QFETCH(int, level);
    QFETCH(int, slowest);
    GameFixture game(level);
    ScriptedRandom draws(TheGame());
    for (int draw = 0; draw < 3; ++draw)
        QCOMPARE(SpawnSymbol(draws, draw, Kind2005).Speed, slowest + draw);
}

void TestTick::slowDownOnlyForNewSymbols() {
    GameFixture game(4);
    ScriptedRandom draws(TheGame());
    QCOMPARE(SpawnSymbol(draws, 0, Kind2005).Speed,
             3);             // 1 + one more for each full 70 of pressure 141
    Probe().SetSlowDown(71); // pressure 1 + 140 - 71 = 70
    QCOMPARE(SpawnSymbol(draws, 0, Kind2005).Speed, 2);
    QCOMPARE(TheGame().FallingList().front().Speed, 3);
}

void TestTick::xRangeMeasuredAtRunTime() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const int widest = Form()->MainPanel->width() - 120;
    const TBierFlasche& right = SpawnSymbol(draws, 0, Kind2005, widest - 1);
    QCOMPARE(draws.Ranges.back(), widest);
    QVERIFY(TPlayField::SymbolRect(right).right() < Form()->MainPanel->width() - 30);
    QCOMPARE(SpawnSymbol(draws, 0, Kind2005, 0).Left, 0);
}

void TestTick::spawnThreshold_data() {
    QTest::addColumn<int>("falling");
    QTest::addColumn<int>("draw");
    QTest::addColumn<bool>("spawns");
    QTest::newRow("empty field, 9 < 10") << 0 << 9 << true;
    QTest::newRow("empty field, 10 is not below 10") << 0 << 10 << false;
    QTest::newRow("eight falling, 1 < 2") << 8 << 1 << true;
    QTest::newRow("eight falling, 2 is not below 2") << 8 << 2 << false;
    QTest::newRow("ten falling: none at all") << 10 << 0 << false;
}

void TestTick::spawnThreshold() {
    QFETCH(int, falling);
    QFETCH(int, draw);
    QFETCH(bool, spawns);
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    while (int(TheGame().FallingList().size()) < falling)
        SpawnSymbol(draws, 0, Kind2005);
    Probe().SetSpawnCount(0); // keep the pressure at 0 whatever was made
    draws.Script({draw});
    Form()->Timer1Timer();
    QCOMPARE(int(TheGame().FallingList().size()), falling + (spawns ? 1 : 0));
}

void TestTick::carFollowsSpawnCount() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    for (int i = 1; i <= 4; ++i)
        SpawnSymbol(draws, 0, Kind2005);
    QCOMPARE(Form()->AutoBild->x(), 4 * 100 / 80 + 80);
    QCOMPARE(Form()->AutoBild->y(), 48);
}

void TestTick::missedSymbolCostsALife() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const TBierFlasche& symbol = SpawnSymbol(draws, 0, Kind2005);
    const int depth = Form()->MainImage->height();
    Place(symbol, {symbol.Left, depth + 1}); // still on the field: moves on
    QuietTick(draws);
    QCOMPARE(TheGame().FallingList().size(), size_t(1));
    QCOMPARE(symbol.Top, depth + 2);
    QCOMPARE(TheGame().Lives(), 5);
    QuietTick(draws); // now more than a pixel below the field: charged and removed
    QVERIFY(TheGame().FallingList().empty());
    QCOMPARE(TheGame().Lives(), 4);
    QCOMPARE(Form()->LifeIMAGE->Picture(), Picture(104));
}

void TestTick::ignoredSymbolLeavesFree() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const TBierFlasche& symbol = SpawnSymbol(draws, 0, Kind2002);
    QCOMPARE(symbol.Points, -35);
    Place(symbol, {symbol.Left, Form()->MainImage->height() + 2});
    QuietTick(draws);
    QVERIFY(TheGame().FallingList().empty());
    QCOMPARE(TheGame().Lives(), 5);
}

void TestTick::livesDownToZeroThenLoss() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const QWidget* const madeAtStartUp = GameOverForm(); // shown at every loss
    const int below = Form()->MainImage->height() + 2;
    for (int expected = 4; expected >= 0; --expected) {
        Place(SpawnSymbol(draws, 0, Kind2005), {0, below});
        QuietTick(draws);
        QCOMPARE(TheGame().Lives(), expected);
    }
    QVERIFY(!Form()->LifeIMAGE->HasPicture()); // no doves left

    const TBierFlasche& last = SpawnSymbol(draws, 0, KindDoves);
    Place(last, {0, below});
    bool gameOverShown = false;
    WhenModal([&gameOverShown, madeAtStartUp](QWidget* modal) {
        gameOverShown = modal == madeAtStartUp;
        QCOMPARE(TheGame().Lives(), -1);
        QVERIFY(!Form()->Timer1->isActive());
        QCOMPARE(TheGame().FallingList().size(), size_t(1)); // the new game clears it
        GameOverForm()->done(0);                             // any other result: nothing more
    });
    QuietTick(draws);
    QVERIFY(gameOverShown);
    QVERIFY(!Form()->Timer1->isActive());
}

void TestTick::timerStoppedUnderTheGameOverScreen() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    Probe().SetLives(0);
    SpawnSymbol(draws, 0, Kind2005);
    Place(SpawnSymbol(draws, 0, Kind2005), {300, 100});
    Place(TheGame().FallingList().front(), {0, Form()->MainImage->height() + 2});
    bool shown = false;
    bool timerStopped = false;
    int ticksUnder = -1;
    WhenModal([&](QWidget* modal) {
        shown = modal == GameOverForm();
        timerStopped = !Form()->Timer1->isActive();
        // What the screen's own event loop runs meanwhile: no further tick.
        int ticks = 0;
        const auto counter =
            connect(Form()->Timer1, &TickTimer::timeout, modal, [&ticks] { ++ticks; });
        QTest::qWait(60);
        disconnect(counter);
        ticksUnder = ticks;
        GameOverForm()->done(0);
    });
    Form()->Timer1->start(); // the real timer starts the losing tick
    QTRY_VERIFY_WITH_TIMEOUT(shown, 10000);
    QVERIFY(timerStopped);
    QCOMPARE(ticksUnder, 0);
    QCOMPARE(TheGame().Lives(), -1);
    // It fell on the losing tick, before the miss was found, and on no tick since.
    QCOMPARE(TheGame().FallingList().back().Top, 100 + TheGame().FallingList().back().Speed);
}

void TestTick::popupRisesAndGoes() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    Probe().AddPopup(100, 200, 25);
    for (int tick = 1; tick <= 7; ++tick) {
        QuietTick(draws);
        QCOMPARE(TheGame().PopupList().back().Top, 200 - tick);
    }
    QuietTick(draws);
    QVERIFY(TheGame().PopupList().empty());
}

void TestTick::winOnThe460thSymbol() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    Probe().SetSpawnCount(458);
    const TBierFlasche older = SpawnSymbol(draws, 0, Kind2005); // the 459th
    QCOMPARE(Form()->AutoBild->x(), 653);
    Probe().AddPopup(10, 50, 25);
    bool successShown = false;
    WhenModal([&](QWidget* modal) {
        successShown = modal == SuccessForm();
        QCOMPARE(TheGame().SpawnCount(), 460);
        QCOMPARE(Form()->AutoBild->x(), 655);
        QCOMPARE(TheGame().FallingList().size(), size_t(2)); // the new symbol is in the list
        QCOMPARE(TheGame().FallingList().back().Top, -100);  // but nothing fell
        QCOMPARE(TheGame().FallingList().front().Top, older.Top);
        QCOMPARE(TheGame().PopupList().back().Top, 50); // nor rose
        QVERIFY(!Form()->Timer1->isActive());
        Click(ControlNamed<TImage>(SuccessForm(), "SydneyImage"));
    });
    draws.Script({0, 0, Kind2005, 0});
    Form()->Timer1Timer();
    QVERIFY(successShown);
}

void TestTick::endlessModeAfterWin() {
    GameFixture game(2);
    ScriptedRandom draws(TheGame());
    Probe().SetSpawnCount(458);
    Probe().SetScore(1234);
    Probe().SetLives(3);
    Probe().AddPopup(10, 50, 25);
    SpawnSymbol(draws, 0, Kind2005);
    WhenModal([](QWidget*) { Click(ControlNamed<TImage>(SuccessForm(), "SydneyImage")); });
    draws.Script({0, 0, Kind2005, 0});
    Form()->Timer1Timer();
    QCOMPARE(TheGame().GoalLeft(), Rules::EndlessGoal);
    QVERIFY(TheGame().FallingList().empty());
    QCOMPARE(TheGame().Score(), 1234);
    QCOMPARE(TheGame().Lives(), 3);
    QCOMPARE(TheGame().SpawnCount(), 460);
    QCOMPARE(TheGame().PopupList().size(), size_t(1));
    QVERIFY(Form()->Timer1->isActive());
    Form()->Timer1->stop();
    const TBierFlasche& next = SpawnSymbol(draws, 0, Kind2005);
    QCOMPARE(next.Picture, 2007);
    QCOMPARE(next.Points, 25);
}

void TestTick::carDrivesOnInEndlessMode() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    Probe().SetGoal(Rules::EndlessGoal);
    Probe().SetSpawnCount(100000);
    SpawnSymbol(draws, 0, Kind2005);
    QCOMPARE(Form()->AutoBild->x(), 100001 * 100 / 80 + 80);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // However long the game, the car's position never overflows.
    Probe().SetSpawnCount(std::numeric_limits<int>::max() - 1);
    SpawnSymbol(draws, 0, Kind2005);
    SpawnSymbol(draws, 0, Kind2005);
    QCOMPARE(TheGame().SpawnCount(), std::numeric_limits<int>::max());
    QVERIFY(Form()->AutoBild->x() > Form()->width());
}

void TestTick::timerRunsAgainAfterTick() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    draws.Script({99});
    Form()->Timer1Timer();
    QVERIFY(Form()->Timer1->isActive());
}

MORVANI_TEST_MAIN(TestTick)
#include "test_tick.moc"
