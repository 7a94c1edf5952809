// Catching with real clicks on the play field: points, popups, bonuses, and
// which symbol a press catches.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "game/Unit1.h"

#include <QLabel>
#include <QPointer>

namespace {
// A symbol made by a tick, then put where the test wants it.
TBierFlasche& SymbolAt(ScriptedRandom& draws, int kind, QPoint topLeft) {
    TBierFlasche& symbol = SpawnSymbol(draws, 0, kind);
    symbol.Image->move(topLeft);
    return symbol;
}

void DestroyDeferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    // The caught symbol leaves the list at once; its picture goes after the press.
    void caughtSymbolLeavesList();
    // Any mouse button catches, the transparent corner included.
    void anyButtonCatches_data();
    void anyButtonCatches();
    // The extra life: 4 lives become 5 doves; with 5 only the points count.
    void extraLife_data();
    void extraLife();
    // Early in a level-1 game the slow-down stops at SpawnCount: pressure 0.
    void slowDownFloor();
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
    ScriptedRandom draws;
    Score = 50;
    TBierFlasche& symbol = SymbolAt(draws, kind, {200, 150});
    Click(symbol.Image);
    QCOMPARE(Score, 50 + points);
    QCOMPARE(Form1->Label1->text(), QString::number(50 + points));
    QCOMPARE(PopupList.size(), size_t(1));
    const QLabel* popup = PopupList.back()->ScoreLabel;
    QCOMPARE(popup->text(), QString::number(points)); // the value, not the new total
    QCOMPARE(popup->pos(), QPoint(220, 150));
    QCOMPARE(PopupList.back()->StartTop, 150);
    QCOMPARE(popup->palette().color(QPalette::WindowText), QColor(0x000080));
    QCOMPARE(popup->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(popup->font().pointSize(), 14);
    QVERIFY(popup->font().bold());
    QVERIFY(popup->isVisible());
    // And it is drawn over the field: navy lettering where it stands, and
    // the field itself around the lettering (the top row has none).
    const QRect box = popup->geometry();
    const QImage field = Form1->MainPanel->grab(box).toImage();
    int navy = 0;
    for (int y = 0; y < field.height(); ++y)
        for (int x = 0; x < field.width(); ++x)
            navy += (field.pixel(x, y) & 0xFFFFFF) == 0x000080u;
    QVERIFY2(navy > 10, qPrintable(QString::number(navy)));
    PopupList.back()->ScoreLabel->hide();
    const QImage beneath = Form1->MainPanel->grab(box).toImage();
    QCOMPARE(field.copy(0, 0, box.width(), 1), beneath.copy(0, 0, box.width(), 1));
}

void TestCatching::scoreGoesNegative() {
    GameFixture game(1);
    ScriptedRandom draws;
    Click(SymbolAt(draws, Kind2002, {10, 10}).Image);
    Click(SymbolAt(draws, Kind2002, {300, 10}).Image);
    QCOMPARE(Score, -70);
    QCOMPARE(Form1->Label1->text(), QStringLiteral("-70"));
    QCOMPARE(PopupList.back()->ScoreLabel->text(), QStringLiteral("-35"));
}

void TestCatching::caughtSymbolLeavesList() {
    GameFixture game(1);
    ScriptedRandom draws;
    TBierFlasche& symbol = SymbolAt(draws, Kind2005, {100, 100});
    QPointer<TImage> picture = symbol.Image;
    Click(picture);
    QVERIFY(FallingList.empty());
    QVERIFY(!picture || !picture->isVisible());
    DestroyDeferred();
    QVERIFY(picture.isNull());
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
    ScriptedRandom draws;
    TBierFlasche& symbol = SymbolAt(draws, Kind2005, {100, 100});
    Click(symbol.Image, at, button);
    QVERIFY(FallingList.empty());
    QCOMPARE(Score, 25);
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
    ScriptedRandom draws;
    Lives = livesBefore;
    Form1->ShowLives();
    Click(SymbolAt(draws, KindDoves, {100, 100}).Image);
    QCOMPARE(Lives, livesAfter);
    QCOMPARE(Form1->LifeIMAGE->Picture(), Picture(100 + livesAfter));
    QCOMPARE(Score, 200);
}

void TestCatching::slowDownFloor() {
    GameFixture game(1);
    ScriptedRandom draws;
    for (int i = 0; i < 3; ++i)
        SpawnSymbol(draws, 0, Kind2005, 600);
    TBierFlasche& bonus = SymbolAt(draws, KindCarLogo, {100, 100});
    QCOMPARE(SpawnCount, 4);
    Click(bonus.Image);
    QCOMPARE(SlowDown, 4); // not 10: the pressure stays at 0
    QCOMPARE(CurrentPressure(), 0);
    SpawnCount = 30;
    Click(SymbolAt(draws, KindCarLogo, {300, 100}).Image);
    QCOMPARE(SlowDown, 14);
}

void TestCatching::pressWhilePausedCatchesAndResumes() {
    GameFixture game(1);
    ScriptedRandom draws;
    TBierFlasche& symbol = SymbolAt(draws, Kind2005, {100, 100});
    QVERIFY(!Form1->Timer1->isActive()); // paused
    Click(symbol.Image);
    QVERIFY(FallingList.empty());
    QVERIFY(Form1->Timer1->isActive());
}

void TestCatching::newestSymbolUnderThePress() {
    GameFixture game(4);
    ScriptedRandom draws;
    TBierFlasche& older = SymbolAt(draws, Kind2002, {100, 100});
    SymbolAt(draws, Kind2005, {130, 130}); // made later: on top
    const TBierFlasche* olderAddress = &older;
    Click(Form1->MainPanel, QPoint(150, 150)); // where both overlap
    QCOMPARE(FallingList.size(), size_t(1));
    QCOMPARE(FallingList.front().get(), olderAddress);
    QCOMPARE(Score, 25);
}

void TestCatching::doubleClickCatchesTwo() {
    GameFixture game(4);
    ScriptedRandom draws;
    SymbolAt(draws, Kind2002, {100, 100});
    SymbolAt(draws, Kind2005, {100, 100});
    DoubleClick(Form1->MainPanel, QPoint(140, 140));
    QVERIFY(FallingList.empty());
    QCOMPARE(Score, 25 + 35);
}

void TestCatching::popupTakesThePress() {
    GameFixture game(1);
    ScriptedRandom draws;
    TBierFlasche& older = SymbolAt(draws, Kind2005, {100, 100});
    TBierFlasche& caught = SymbolAt(draws, Kind2005, {90, 110});
    const TBierFlasche* olderAddress = &older;
    Click(caught.Image, QPoint(5, 5));
    QCOMPARE(FallingList.size(), size_t(1));
    const QLabel* popup = PopupList.back()->ScoreLabel;
    QVERIFY(popup->geometry().intersects(older.Image->geometry()));
    // A press on the popup where it covers the older symbol catches nothing.
    const QPoint onPopup = popup->geometry().center();
    QVERIFY(older.Image->geometry().contains(onPopup));
    Click(Form1->MainPanel, onPopup);
    QCOMPARE(FallingList.size(), size_t(1));
    QCOMPARE(FallingList.front().get(), olderAddress);
    QCOMPARE(Score, 25);
}

MORVANI_TEST_MAIN(TestCatching)
#include "test_catching.moc"
