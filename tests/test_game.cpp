// The game object on its own, without a window: what it tells by its signals
// and how its state holds up over whole games.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "game/Game.h"
#include "game/HitTest.h"

#include <QSignalSpy>

namespace {
// A game as the main window sets it up, on a field of the designed size.
struct BareGame {
    explicit BareGame(int level) : game(QSize(792, 461)) { game.Start(LevelNumbered(level)); }
    Game game;
};
// Draws of one tick that makes a symbol: spawn test, speed, kind, x position.
void ScriptSpawn(ScriptedRandom& draws, int kind, int x = 0) {
    draws.Script({0, 0, kind, x});
}
// One tick that makes a symbol of `kind`.
void SpawnTick(Game& game, ScriptedRandom& draws, int kind) {
    ScriptSpawn(draws, kind);
    game.Tick();
}
} // namespace

class TestGame : public QObject {
    Q_OBJECT
private slots:
    // A tick that makes a symbol moves the car and tells so; every tick
    // that goes on tells that the symbols moved.
    void tickTellsCarAndSymbols();
    // A catch tells the new score and, with a life bonus, the lives; a press
    // on a symbol that is no longer there changes nothing and tells nothing.
    void catchTellsScoreAndLives();
    void catchOfAGoneSymbolChangesNothing();
    // The losing tick tells game over once and stops right there.
    void lossTellsOnceAndStops();
    // The winning tick tells game over (won); endless mode clears the field.
    void winThenEndless();
    // Symbols and popups lie in the order they were made, the newest on top.
    void stackingOrderAcrossLists();
    // Each game draws from a generator of its own, seeded when it is made:
    // two games one after the other make different symbols.
    void ownGeneratorsDiffer();
    // A press lands on the newest piece under it, from the game's data alone:
    // a symbol to be caught, or a popup that takes it; none on the bare field.
    void pressLandsOnTheNewestPiece_data();
    void pressLandsOnTheNewestPiece();
    // Whole games with a seeded chance and a catch now and then: the state
    // stays within the rules on every tick until the game is lost.
    void wholeGamesStayWithinTheRules_data();
    void wholeGamesStayWithinTheRules();
};

void TestGame::tickTellsCarAndSymbols() {
    BareGame bare(1);
    Game& game = bare.game;
    ScriptedRandom draws(game);
    QSignalSpy car(&game, &Game::carMoved);
    QSignalSpy moved(&game, &Game::symbolsMoved);
    ScriptSpawn(draws, Kind2005, 300);
    QVERIFY(game.Tick());
    QCOMPARE(car.count(), 1);
    QCOMPARE(car.takeFirst().at(0).toInt(), 1 * 100 / 80 + 80);
    QCOMPARE(moved.count(), 1);
    draws.Script({99});
    QVERIFY(game.Tick());
    QCOMPARE(car.count(), 0); // no new symbol: the car stands
    QCOMPARE(moved.count(), 2);
    QCOMPARE(game.FallingList().front().Top, -100 + 2);
}

void TestGame::catchTellsScoreAndLives() {
    BareGame bare(1);
    Game& game = bare.game;
    ScriptedRandom draws(game);
    GameProbe(game).SetLives(3);
    SpawnTick(game, draws, KindDoves);
    QSignalSpy score(&game, &Game::scoreChanged);
    QSignalSpy lives(&game, &Game::livesChanged);
    QVERIFY(game.Catch(game.FallingList().back().Layer));
    QCOMPARE(score.count(), 1);
    QCOMPARE(score.takeFirst().at(0).toInt(), 200);
    QCOMPARE(lives.count(), 1);
    QCOMPARE(lives.takeFirst().at(0).toInt(), 4);
    QCOMPARE(game.PopupList().size(), size_t(1));
    QCOMPARE(game.PopupList().back().Value, 200);
}

void TestGame::catchOfAGoneSymbolChangesNothing() {
    BareGame bare(1);
    Game& game = bare.game;
    ScriptedRandom draws(game);
    SpawnTick(game, draws, Kind2005);
    const std::uint64_t layer = game.FallingList().back().Layer;
    QVERIFY(game.Catch(layer));
    QSignalSpy score(&game, &Game::scoreChanged);
    QSignalSpy moved(&game, &Game::symbolsMoved);
    QVERIFY(!game.Catch(layer));
    QCOMPARE(game.Score(), 25);
    QCOMPARE(game.PopupList().size(), size_t(1));
    QCOMPARE(score.count(), 0);
    QCOMPARE(moved.count(), 0);
}

void TestGame::lossTellsOnceAndStops() {
    BareGame bare(1);
    Game& game = bare.game;
    ScriptedRandom draws(game);
    SpawnTick(game, draws, Kind2005);
    SpawnTick(game, draws, Kind2005);
    GameProbe(game).SetLives(0);
    GameProbe(game).Place(game.FallingList().front().Layer,
                          {game.FallingList().front().Left, game.Field().height() + 2});
    GameProbe(game).AddPopup(10, 50, 25);
    QSignalSpy over(&game, &Game::gameOver);
    QSignalSpy lives(&game, &Game::livesChanged);
    draws.Script({99});
    QVERIFY(!game.Tick());
    QCOMPARE(over.count(), 1);
    QCOMPARE(over.takeFirst().at(0).toBool(), false);
    QCOMPARE(game.Lives(), -1);
    QCOMPARE(lives.count(), 0);                     // no picture for less than none
    QCOMPARE(game.FallingList().size(), size_t(2)); // the missed symbol stays
    QCOMPARE(game.PopupList().back().Top, 50);      // the popups did not rise
}

void TestGame::winThenEndless() {
    BareGame bare(2);
    Game& game = bare.game;
    ScriptedRandom draws(game);
    GameProbe(game).SetSpawnCount(459);
    QSignalSpy over(&game, &Game::gameOver);
    ScriptSpawn(draws, Kind2005);
    QVERIFY(!game.Tick());
    QCOMPARE(over.count(), 1);
    QCOMPARE(over.takeFirst().at(0).toBool(), true);
    QCOMPARE(game.CarLeft(), 655);
    game.GoEndless();
    QVERIFY(game.FallingList().empty());
    ScriptSpawn(draws, Kind2005);
    QVERIFY(game.Tick());
    QCOMPARE(game.FallingList().back().Picture, Pictures::NextEventLogo);
    QCOMPARE(over.count(), 0);
}

void TestGame::pressLandsOnTheNewestPiece_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("piece"); // 0, 1: the symbols oldest first; 2: the popup; -1: none
    QTest::addRow("older symbol alone") << QPoint(10, 110) << 0;
    QTest::addRow("both symbols: the newer") << QPoint(70, 150) << 1;
    QTest::addRow("popup over both") << QPoint(85, 155) << 2;
    // "25" takes two characters' width: 22 x 22.
    QTest::addRow("popup's last pixel") << QPoint(101, 171) << 2;
    QTest::addRow("right of the popup") << QPoint(102, 160) << 1;
    QTest::addRow("below the popup") << QPoint(90, 172) << 1;
    QTest::addRow("newer symbol's last pixel") << QPoint(139, 189) << 1;
    QTest::addRow("beside them") << QPoint(140, 150) << -1;
    QTest::addRow("above them") << QPoint(60, 99) << -1;
}

void TestGame::pressLandsOnTheNewestPiece() {
    QFETCH(QPoint, press);
    QFETCH(int, piece);
    BareGame bare(1);
    Game& game = bare.game;
    ScriptedRandom draws(game);
    SpawnTick(game, draws, Kind2005);
    SpawnTick(game, draws, Kind2002);
    GameProbe probe(game);
    probe.Place(game.FallingList()[0].Layer, {0, 100});
    probe.Place(game.FallingList()[1].Layer, {50, 100});
    probe.AddPopup(80, 150, 25);
    const std::uint64_t layers[] = {game.FallingList()[0].Layer, game.FallingList()[1].Layer,
                                    game.PopupList()[0].Layer};
    const auto onTop = HitTest::PieceAt(game.FallingList(), game.PopupList(), press);
    if (piece < 0) {
        QVERIFY(!onTop);
        return;
    }
    QVERIFY(onTop);
    QCOMPARE(onTop->layer, layers[piece]);
    QCOMPARE(onTop->isSymbol, piece != 2);
}

void TestGame::ownGeneratorsDiffer() {
    // Where the first 20 symbols of a level-4 game start.
    const auto firstSymbols = [] {
        BareGame bare(4);
        std::vector<int> lefts;
        while (lefts.size() < 20) {
            GameProbe(bare.game).SetLives(Rules::MaxLives); // no symbol missed ends it
            if (!bare.game.Tick())
                break;
            if (bare.game.SpawnCount() > int(lefts.size()))
                lefts.push_back(bare.game.FallingList().back().Left);
        }
        return lefts;
    };
    const std::vector<int> first = firstSymbols();
    const std::vector<int> second = firstSymbols();
    QCOMPARE(first.size(), size_t(20));
    QCOMPARE(second.size(), size_t(20));
    QVERIFY(first != second);
}

void TestGame::stackingOrderAcrossLists() {
    BareGame bare(1);
    Game& game = bare.game;
    ScriptedRandom draws(game);
    SpawnTick(game, draws, Kind2005);
    SpawnTick(game, draws, Kind2005);
    const std::uint64_t older = game.FallingList().front().Layer;
    game.Catch(game.FallingList().back().Layer);
    SpawnTick(game, draws, Kind2005);
    QVERIFY(older < game.PopupList().back().Layer);
    QVERIFY(game.PopupList().back().Layer < game.FallingList().back().Layer);
}

void TestGame::wholeGamesStayWithinTheRules_data() {
    QTest::addColumn<int>("level");
    for (int level = 1; level <= 4; ++level)
        QTest::addRow("level %d", level) << level;
}

void TestGame::wholeGamesStayWithinTheRules() {
    QFETCH(int, level);
    BareGame bare(level);
    Game& game = bare.game;
    ScriptedRandom chance(game, unsigned(2005 + level));
    bool lost = false;
    connect(&game, &Game::gameOver, &game, [&game, &lost](bool won) {
        if (won)
            game.GoEndless();
        else
            lost = true;
    });
    long ticks = 0;
    while (!lost && ticks < 200000) {
        game.Tick();
        ++ticks;
        if (ticks % 7 == 0 && !game.FallingList().empty())
            game.Catch(game.FallingList()[size_t(ticks) % game.FallingList().size()].Layer);
        QVERIFY(game.Lives() <= Rules::MaxLives);
        QVERIFY(game.CurrentPressure() >= 0);
        QVERIFY(game.PopupList().size() <= size_t(Rules::PopupRise + 1) * 2 + 2);
        for (const TBierFlasche& symbol : game.FallingList())
            QVERIFY(symbol.Speed >= 1 && symbol.Top <= game.Field().height() + 1 + symbol.Speed);
    }
    QVERIFY2(lost, "a game without a loss in 200000 ticks");
    QVERIFY(game.SpawnCount() > 0);
}

MORVANI_TEST_MAIN(TestGame)
#include "test_game.moc"
