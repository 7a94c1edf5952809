// The main window: its layout, the state right after start, and the level
// table applied at each start of a game.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "windows/UAuswahl.h"
#include "windows/Unit1.h"

#include <QLabel>
#include <QTimer>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void layout();
    // The desktop knows the game's windows by the name of its menu entry.
    void desktopFileName();
    // Whatever the game before left: score "0", five doves, the car at x = 80.
    void stateRightAfterStart();
    void captionFollowsLevel_data();
    void captionFollowsLevel();
    // A second level choice brings the new level's caption and settings, and
    // a new game: score, doves, car, goal, field and popups as at the start.
    void captionAfterSecondLevelChoice();
    // "Ende" at a later level choice leaves the game as it was and starts none.
    void endeAtLaterChoiceChangesNothing();
    // The first game starts with the level chosen first, caption set before any tick.
    void firstGameUsesFirstChoice();
};

void TestMainWindow::layout() {
    GameFixture game;
    QCOMPARE(Form()->size(), QSize(792, 566));
    QCOMPARE(ControlNamed<QWidget>(Form(), "MainPanel")->geometry(), QRect(0, 0, 792, 461));
    QCOMPARE(ControlNamed<TPlayField>(Form(), "MainImage")->height(), 461);
    QCOMPARE(ControlNamed<QWidget>(Form(), "Panel1")->geometry(), QRect(0, 461, 792, 4));
    QCOMPARE(ControlNamed<QWidget>(Form(), "AnzeigePanel")->geometry(), QRect(0, 465, 792, 101));
    QCOMPARE(ControlNamed<TImage>(Form(), "Image1")->geometry(), QRect(416, 0, 384, 101));
    QCOMPARE(ControlNamed<TImage>(Form(), "LifeIMAGE")->geometry(), QRect(0, 24, 73, 73));
    QCOMPARE(ControlNamed<TImage>(Form(), "AutoBild")->geometry(), QRect(80, 48, 138, 52));
    QCOMPARE(ControlNamed<QLabel>(Form(), "Label1")->pos(), QPoint(8, 0));
    QCOMPARE(ControlNamed<QLabel>(Form(), "Label1")->font().family(),
             FamilyFor(QStringLiteral("Arial")));
    QCOMPARE(ControlNamed<QLabel>(Form(), "Label1")->font().pixelSize(), 19);
    QVERIFY(ControlNamed<QLabel>(Form(), "Label1")->font().bold());
    QCOMPARE(Form()->Timer1->interval(), 20);

    // Light blue field with the pale logo centred, navy line, light blue bar.
    CheckColours(Form()->grab().toImage(), {{{2, 2}, 0x91D2FF},
                                            {{400, 462}, 0x000080},
                                            {{300, 470}, 0x91D2FF},
                                            {{780, 470}, 0x8FD0FD}}); // the banner's own field
}

void TestMainWindow::desktopFileName() {
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("de.morvani.Morvanispiel"));
}

void TestMainWindow::stateRightAfterStart() {
    // Nothing of a game played before in the window carries over into its next game.
    GameFixture game(4);
    ScriptedRandom draws(TheGame());
    SpawnSymbol(draws, 0, Kind2005);
    Probe().AddPopup(100, 200, 25);
    Probe().SetScore(300);
    Probe().SetLives(2);
    Probe().SetSpawnCount(40);
    Probe().SetSlowDown(9);
    Probe().SetGoal(Rules::EndlessGoal);
    QVERIFY(ControlNamed<TImage>(Form(), "AutoBild")->x() != 80);
    Form()->StartGame(LevelNumbered(1));
    Form()->Timer1->stop();
    QCOMPARE(ControlNamed<QLabel>(Form(), "Label1")->text(), QStringLiteral("0"));
    QCOMPARE(ControlNamed<TImage>(Form(), "LifeIMAGE")->Picture(), Picture(Pictures::FiveDoves));
    QCOMPARE(ControlNamed<TImage>(Form(), "AutoBild")->x(), 80);
    QCOMPARE(TheGame().Score(), 0);
    QCOMPARE(TheGame().Lives(), 5);
    QCOMPARE(TheGame().SpawnCount(), 0);
    QCOMPARE(TheGame().SlowDown(), 0);
    QCOMPARE(TheGame().GoalLeft(), 654);
    QCOMPARE(TheGame().SpawnRate(), 5); // level 1's
    QVERIFY(TheGame().FallingList().empty());
    QVERIFY(TheGame().PopupList().empty());
}

void TestMainWindow::captionFollowsLevel_data() {
    QTest::addColumn<int>("level");
    for (int level = 1; level <= 4; ++level)
        QTest::addRow("%d", level) << level;
}

void TestMainWindow::captionFollowsLevel() {
    QFETCH(int, level);
    GameFixture game(level);
    const auto settings = Rules::LevelTable(LevelNumbered(level));
    QCOMPARE(Form()->windowTitle(), QString::fromUtf8(LevelNumbered(level).Row().title));
    QCOMPARE(TheGame().SpeedBase(), settings.SpeedBase);
    QCOMPARE(TheGame().SpeedDivisor(), settings.SpeedDivisor);
    QCOMPARE(TheGame().SpawnRate(), settings.SpawnRate);
}

void TestMainWindow::captionAfterSecondLevelChoice() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    SpawnSymbol(draws, 0, Kind2005);
    Probe().AddPopup(100, 200, 25);
    Probe().SetScore(300);
    ControlNamed<QLabel>(Form(), "Label1")->setText(QStringLiteral("300"));
    Probe().SetLives(2);
    Form()->ShowLives();
    Probe().SetSpawnCount(40);
    Probe().SetSlowDown(9);
    Probe().SetGoal(Rules::EndlessGoal); // after a win
    ControlNamed<TImage>(Form(), "AutoBild")->move(130, 48);
    WhenModal([](QWidget* modal) {
        QCOMPARE(modal, LevelForm());
        QVERIFY(!Form()->isVisible()); // the main window hides for the choice
        Click(ControlNamed<TImage>(LevelForm(), "RLK2000IMAGE"));
    });
    Form()->ReInitGame();
    QCOMPARE(TheGame().Level().Number(), 3);
    QVERIFY(Form()->isVisible());
    QCOMPARE(Form()->windowTitle(), QStringLiteral("Das Morvanispiel für Kanadier und Römer"));
    QCOMPARE(TheGame().SpeedBase(), 70);
    QCOMPARE(TheGame().SpawnRate(), 10);
    QCOMPARE(TheGame().Score(), 0);
    QCOMPARE(TheGame().Lives(), 5);
    QCOMPARE(TheGame().SpawnCount(), 0);
    QCOMPARE(TheGame().SlowDown(), 0);
    QCOMPARE(TheGame().GoalLeft(), 654);
    QVERIFY(TheGame().FallingList().empty());
    QVERIFY(TheGame().PopupList().empty());
    QCOMPARE(ControlNamed<TImage>(Form(), "AutoBild")->x(), 80);
    QCOMPARE(ControlNamed<QLabel>(Form(), "Label1")->text(), QStringLiteral("0"));
    QCOMPARE(ControlNamed<TImage>(Form(), "LifeIMAGE")->Picture(), Picture(Pictures::FiveDoves));
    QVERIFY(Form()->Timer1->isActive());
}

void TestMainWindow::endeAtLaterChoiceChangesNothing() {
    GameFixture game(4);
    // "Ende" at the next level choice: the program ends, no game starts.
    WhenModal([](QWidget*) { Click(ControlNamed<TLabel>(LevelForm(), "Label3")); });
    Form()->ReInitGame();
    QVERIFY(!Form()->isVisible());
    QCOMPARE(TheGame().Level().Number(), 4);
    QCOMPARE(Form()->windowTitle(), QStringLiteral("Das Morvanispiel für total Verückte ;-)"));
    QCOMPARE(TheGame().SpeedBase(), 140);
    QCOMPARE(TheGame().SpawnRate(), 10);
}

void TestMainWindow::firstGameUsesFirstChoice() {
    QString captionAtFirstTick;
    int levelAtFirstTick = 0;
    WhenModal([&](QWidget*) {
        Click(ControlNamed<TImage>(LevelForm(), "RLKallesIMAGE"));
        QTimer::singleShot(0, [&] {
            captionAtFirstTick = Form()->windowTitle();
            levelAtFirstTick = TheGame().Level().Number();
            QVERIFY(Form()->Timer1->isActive());
            Form()->close(); // closing the main window ends the program
        });
    });
    QCOMPARE(RunProgram(*qApp), 0);
    QCOMPARE(levelAtFirstTick, 4);
    QCOMPARE(captionAtFirstTick, QStringLiteral("Das Morvanispiel für total Verückte ;-)"));
}

MORVANI_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
