// Catching with real clicks on the play field: points, popups, bonuses, and
// which symbol a press catches.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "windows/Unit1.h"

#include <QLabel>

namespace {
// A symbol made by a tick, then put where the test wants it.
const TBierFlasche& SymbolAt(ScriptedRandom& draws, int kind, QPoint topLeft) {
    const TBierFlasche& symbol = SpawnSymbol(draws, 0, kind);
    Place(symbol, topLeft);
    return symbol;
}
} // namespace

class TestCatching : public QObject {
    Q_OBJECT
private slots:
    // The catch books the points and puts up a popup with the symbol's value
    // 20 pixels right of where it was; a symbol to be ignored costs points.
    void pointsAndPopup_data();
    void pointsAndPopup();
    // The score may go below zero and shows its minus sign.
    void scoreGoesNegative();
    // The caught symbol leaves the list and the field at once.
    void caughtSymbolLeavesList();
    // Any mouse button catches, the transparent corner included.
    void anyButtonCatches_data();
    void anyButtonCatches();
    // The extra life: 4 lives become 5 doves; with 5 only the points count.
    void extraLife_data();
    void extraLife();
    // Early in a level-1 game the slow-down stops at SpawnCount: pressure 0.
    void slowDownFloor();
    // At every level the slow-down stops where the pressure, with the level's
    // speed base, would drop below 0.
    void slowDownFloorAtEveryLevel_data();
    void slowDownFloorAtEveryLevel();
    // A press while paused catches and the game runs again.
    void pressWhilePausedCatchesAndResumes();
    // Of two symbols under one press only the newest is caught; the second
    // press of a double click catches the one beneath.
    void newestSymbolUnderThePress();
    void doubleClickCatchesTwo();
    // A popup lies over older symbols and takes the press there: nothing is caught.
    void popupTakesThePress();
};

void TestCatching::pointsAndPopup_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("points");
    QTest::newRow("current logo") << Kind2005 << 25;
    QTest::newRow("2002 at level 1") << Kind2002 << -35;
    QTest::newRow("doves") << KindDoves << 200;
    QTest::newRow("car logo") << KindCarLogo << 100;
}

void TestCatching::pointsAndPopup() {
    QFETCH(int, kind);
    QFETCH(int, points);
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    Probe().SetScore(50);
    ClickSymbol(SymbolAt(draws, kind, {200, 150}));
    QCOMPARE(TheGame().Score(), 50 + points);
    QCOMPARE(ControlNamed<QLabel>(Form(), "Label1")->text(), QString::number(50 + points));
    QCOMPARE(TheGame().PopupList().size(), size_t(1));
    const TPunktAnzeige& popup = TheGame().PopupList().back();
    QCOMPARE(popup.Value, points); // the value, not the new total
    QCOMPARE(QPoint(popup.Left, popup.Top), QPoint(220, 150));
    QCOMPARE(popup.StartTop, 150);
    const TPlayField& playField = *ControlNamed<TPlayField>(Form(), "MainImage");
    QCOMPARE(playField.PopupColour(), QColor(0x000080));
    QCOMPARE(playField.PopupFont().family(), FamilyFor(QStringLiteral("Microsoft Sans Serif")));
    QCOMPARE(playField.PopupFont().pointSize(), 14);
    QVERIFY(playField.PopupFont().bold());
    // And it is drawn over the field: navy lettering where it stands, and
    // the field itself around the lettering (the top row has none).
    const QRect box = playField.PopupRect(popup);
    const QImage field = ControlNamed<QWidget>(Form(), "MainPanel")->grab(box).toImage();
    int navy = 0;
    for (int y = 0; y < field.height(); ++y)
        for (int x = 0; x < field.width(); ++x)
            navy += (field.pixel(x, y) & 0xFFFFFF) == 0x000080u;
    QVERIFY2(navy > 10, qPrintable(QString::number(navy)));
    Probe().ClearPopups();
    const QImage beneath = ControlNamed<QWidget>(Form(), "MainPanel")->grab(box).toImage();
    QCOMPARE(field.copy(0, 0, box.width(), 1), beneath.copy(0, 0, box.width(), 1));
}

void TestCatching::scoreGoesNegative() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    ClickSymbol(SymbolAt(draws, Kind2002, {10, 10}));
    ClickSymbol(SymbolAt(draws, Kind2002, {300, 10}));
    QCOMPARE(TheGame().Score(), -70);
    QCOMPARE(ControlNamed<QLabel>(Form(), "Label1")->text(), QStringLiteral("-70"));
    QCOMPARE(TheGame().PopupList().back().Value, -35);
}

void TestCatching::caughtSymbolLeavesList() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const QPoint centre = Centre(SymbolAt(draws, Kind2005, {100, 100}));
    ClickSymbol(TheGame().FallingList().back());
    QVERIFY(TheGame().FallingList().empty());
    // Gone from the field at once: nothing there takes a press as that symbol.
    QCOMPARE(ControlNamed<TPlayField>(Form(), "MainImage")->SymbolAt(centre), std::nullopt);
}

void TestCatching::anyButtonCatches_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("left, middle") << Qt::LeftButton << QPoint(45, 45);
    QTest::newRow("right") << Qt::RightButton << QPoint(45, 45);
    QTest::newRow("middle button") << Qt::MiddleButton << QPoint(45, 45);
    QTest::newRow("transparent corner") << Qt::LeftButton << QPoint(0, 0);
}

void TestCatching::anyButtonCatches() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, at);
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    SymbolAt(draws, Kind2005, {100, 100});
    Click(ControlNamed<TPlayField>(Form(), "MainImage"), QPoint(100, 100) + at, button);
    QVERIFY(TheGame().FallingList().empty());
    QCOMPARE(TheGame().Score(), 25);
}

void TestCatching::extraLife_data() {
    QTest::addColumn<int>("livesBefore");
    QTest::addColumn<int>("livesAfter");
    QTest::newRow("four lives") << 4 << 5;
    QTest::newRow("five lives") << 5 << 5;
    QTest::newRow("no life left") << 0 << 1;
}

void TestCatching::extraLife() {
    QFETCH(int, livesBefore);
    QFETCH(int, livesAfter);
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    Probe().SetLives(livesBefore);
    Form()->ShowLives();
    ClickSymbol(SymbolAt(draws, KindDoves, {100, 100}));
    QCOMPARE(TheGame().Lives(), livesAfter);
    QCOMPARE(ControlNamed<TImage>(Form(), "LifeIMAGE")->Picture(), Picture(100 + livesAfter));
    QCOMPARE(TheGame().Score(), 200);
}

void TestCatching::slowDownFloor() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    for (int i = 0; i < 3; ++i)
        SpawnSymbol(draws, 0, Kind2005, 600);
    const TBierFlasche& bonus = SymbolAt(draws, KindCarLogo, {100, 100});
    QCOMPARE(TheGame().SpawnCount(), 4);
    ClickSymbol(bonus);
    QCOMPARE(TheGame().SlowDown(), 4); // not 10: the pressure stays at 0
    QCOMPARE(TheGame().CurrentPressure(), 0);
    Probe().SetSpawnCount(30);
    ClickSymbol(SymbolAt(draws, KindCarLogo, {300, 100}));
    QCOMPARE(TheGame().SlowDown(), 14);
}

void TestCatching::slowDownFloorAtEveryLevel_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("bonuses"); // car logos made and caught in turn
    QTest::addColumn<int>("slowDown");
    QTest::newRow("1") << 1 << 2 << 2;    // 10, then 20: capped at 1, then 2
    QTest::newRow("2") << 2 << 8 << 78;   // 10 ... 70, then 80 capped at 8 + 70
    QTest::newRow("3") << 3 << 7 << 70;   // 10 ... 70: below 7 + 70
    QTest::newRow("4") << 4 << 16 << 156; // 150, then 160 capped at 16 + 140
}

void TestCatching::slowDownFloorAtEveryLevel() {
    QFETCH(int, level);
    QFETCH(int, bonuses);
    QFETCH(int, slowDown);
    GameFixture game(level);
    ScriptedRandom draws(TheGame());
    for (int i = 0; i < bonuses; ++i) {
        ClickSymbol(SymbolAt(draws, KindCarLogo, {100, 100}));
        Form()->Timer1->stop();
    }
    QCOMPARE(TheGame().SpawnCount(), bonuses);
    QCOMPARE(TheGame().SlowDown(), slowDown);
    QVERIFY(TheGame().CurrentPressure() >= 0);
}

void TestCatching::pressWhilePausedCatchesAndResumes() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const TBierFlasche& symbol = SymbolAt(draws, Kind2005, {100, 100});
    QVERIFY(!Form()->Timer1->isActive()); // paused
    ClickSymbol(symbol);
    QVERIFY(TheGame().FallingList().empty());
    QVERIFY(Form()->Timer1->isActive());
}

void TestCatching::newestSymbolUnderThePress() {
    GameFixture game(4);
    ScriptedRandom draws(TheGame());
    const std::uint64_t older = SymbolAt(draws, Kind2002, {100, 100}).Layer;
    SymbolAt(draws, Kind2005, {130, 130});                               // made later: on top
    Click(ControlNamed<QWidget>(Form(), "MainPanel"), QPoint(150, 150)); // where both overlap
    QCOMPARE(TheGame().FallingList().size(), size_t(1));
    QCOMPARE(TheGame().FallingList().front().Layer, older);
    QCOMPARE(TheGame().Score(), 25);
}

void TestCatching::doubleClickCatchesTwo() {
    GameFixture game(4);
    ScriptedRandom draws(TheGame());
    SymbolAt(draws, Kind2002, {100, 100});
    SymbolAt(draws, Kind2005, {100, 100});
    DoubleClick(ControlNamed<QWidget>(Form(), "MainPanel"), QPoint(140, 140));
    QVERIFY(TheGame().FallingList().empty());
    QCOMPARE(TheGame().Score(), 25 + 35);
}

void TestCatching::popupTakesThePress() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const std::uint64_t older = SymbolAt(draws, Kind2005, {100, 100}).Layer;
    SymbolAt(draws, Kind2005, {90, 110});
    Click(ControlNamed<QWidget>(Form(), "MainPanel"), QPoint(95, 115));
    QCOMPARE(TheGame().FallingList().size(), size_t(1));
    const QRect popup =
        ControlNamed<TPlayField>(Form(), "MainImage")->PopupRect(TheGame().PopupList().back());
    const QRect olderPlace = TPlayField::SymbolRect(TheGame().FallingList().front());
    QVERIFY(popup.intersects(olderPlace));
    // A press on the popup where it covers the older symbol catches nothing.
    const QPoint onPopup = popup.center();
    QVERIFY(olderPlace.contains(onPopup));
    Click(ControlNamed<QWidget>(Form(), "MainPanel"), onPopup);
    QCOMPARE(TheGame().FallingList().size(), size_t(1));
    QCOMPARE(TheGame().FallingList().front().Layer, older);
    QCOMPARE(TheGame().Score(), 25);
}

MORVANI_TEST_MAIN(TestCatching)
#include "test_catching.moc"
