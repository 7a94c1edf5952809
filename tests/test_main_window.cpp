// The main window: its layout, the state right after start, and the level
// table applied each time it is shown.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "game/Unit1.h"
#include "screens/UAuswahl.h"

#include <QLabel>
#include <QTimer>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void layout();
    // The desktop knows the game's windows by the name of its menu entry.
    void desktopFileName();
    // Whatever a game before left: score "0", five doves, the car at x = 80.
    void stateRightAfterStart();
    void captionFollowsLevel_data();
    void captionFollowsLevel();
    // A second level choice brings the new level's caption and settings, and
    // a new game: score, doves, car, goal, field and popups as at the start.
    void captionAfterSecondLevelChoice();
    // A level outside 1 to 4 changes nothing.
    void levelOutsideTableChangesNothing();
    // The first game starts with the level chosen first, caption set before any tick.
    void firstGameUsesFirstChoice();
};

void TestMainWindow::layout() {
    GameFixture game;
    QCOMPARE(Form1->size(), QSize(792, 566));
    QCOMPARE(Form1->MainPanel->geometry(), QRect(0, 0, 792, 461));
    QCOMPARE(Form1->MainImage->height(), 461);
    QCOMPARE(Form1->Panel1->geometry(), QRect(0, 461, 792, 4));
    QCOMPARE(Form1->AnzeigePanel->geometry(), QRect(0, 465, 792, 101));
    QCOMPARE(Form1->Image1->geometry(), QRect(416, 0, 384, 101));
    QCOMPARE(Form1->LifeIMAGE->geometry(), QRect(0, 24, 73, 73));
    QCOMPARE(Form1->AutoBild->geometry(), QRect(80, 48, 138, 52));
    QCOMPARE(Form1->Label1->pos(), QPoint(8, 0));
    QCOMPARE(Form1->Label1->font().family(), QStringLiteral("Arial"));
    QCOMPARE(Form1->Label1->font().pixelSize(), 19);
    QVERIFY(Form1->Label1->font().bold());
    QCOMPARE(Form1->Timer1->interval(), 20);

    // Light blue field with the pale logo centred, navy line, light blue bar.
    const QImage shot = Form1->grab().toImage();
    QCOMPARE(shot.pixel(2, 2) & 0xFFFFFF, 0x91D2FFu);
    QCOMPARE(shot.pixel(400, 462) & 0xFFFFFF, 0x000080u);
    QCOMPARE(shot.pixel(300, 470) & 0xFFFFFF, 0x91D2FFu);
    QCOMPARE(shot.pixel(780, 470) & 0xFFFFFF, 0x8FD0FDu); // the banner's own field
}

void TestMainWindow::desktopFileName() {
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("de.morvani.Morvanispiel"));
}

void TestMainWindow::stateRightAfterStart() {
    // What a previous game may have left in the process.
    Score = 300;
    Lives = 2;
    SpawnCount = 40;
    SlowDown = 9;
    SpawnRate = 10;
    GoalLeft = EndlessGoal;
    GameFixture game;
    QCOMPARE(Form1->Label1->text(), QStringLiteral("0"));
    QCOMPARE(Form1->LifeIMAGE->Picture(), Picture(Pictures::FiveDoves));
    QCOMPARE(Form1->AutoBild->x(), 80);
    QCOMPARE(Score, 0);
    QCOMPARE(Lives, 5);
    QCOMPARE(SpawnCount, 0);
    QCOMPARE(SlowDown, 0);
    QCOMPARE(GoalLeft, 654);
    QCOMPARE(SpawnRate, 5); // level 1's
    QVERIFY(FallingList.empty());
    QVERIFY(PopupList.empty());
}

void TestMainWindow::captionFollowsLevel_data() {
    QTest::addColumn<int>("level");
    for (int level = 1; level <= 4; ++level)
        QTest::addRow("%d", level) << level;
}

void TestMainWindow::captionFollowsLevel() {
    QFETCH(int, level);
    GameFixture game(level);
    const auto settings = Rules::LevelTable(level);
    QCOMPARE(Form1->windowTitle(), settings->Caption);
    QCOMPARE(SpeedBase, settings->SpeedBase);
    QCOMPARE(SpeedDivisor, settings->SpeedDivisor);
    QCOMPARE(SpawnRate, settings->SpawnRate);
}

void TestMainWindow::captionAfterSecondLevelChoice() {
    GameFixture game(1);
    ScriptedRandom draws;
    SpawnSymbol(draws, 0, Kind2005);
    PopupList.push_back(std::make_unique<TPunktAnzeige>(100, 200, 25));
    Score = 300;
    Form1->Label1->setText(QStringLiteral("300"));
    Lives = 2;
    Form1->ShowLives();
    SpawnCount = 40;
    SlowDown = 9;
    GoalLeft = EndlessGoal; // after a win
    Form1->AutoBild->move(130, 48);
    WhenModal([](QWidget* modal) {
        QCOMPARE(modal, Auswahlform);
        QVERIFY(!Form1->isVisible()); // the main window hides for the choice
        Click(Auswahlform->RLK2000IMAGE);
    });
    Form1->ReInitGame();
    QCOMPARE(Level, 3);
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Das Morvanispiel für Kanadier und Römer"));
    QCOMPARE(SpeedBase, 70);
    QCOMPARE(SpawnRate, 10);
    QCOMPARE(Score, 0);
    QCOMPARE(Lives, 5);
    QCOMPARE(SpawnCount, 0);
    QCOMPARE(SlowDown, 0);
    QCOMPARE(GoalLeft, 654);
    QVERIFY(FallingList.empty());
    QVERIFY(PopupList.empty());
    QCOMPARE(Form1->AutoBild->x(), 80);
    QCOMPARE(Form1->Label1->text(), QStringLiteral("0"));
    QCOMPARE(Form1->LifeIMAGE->Picture(), Picture(Pictures::FiveDoves));
    QVERIFY(Form1->Timer1->isActive());
}

void TestMainWindow::levelOutsideTableChangesNothing() {
    GameFixture game(4);
    Form1->hide();
    Level = 0;
    Form1->show();
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Das Morvanispiel für total Verückte ;-)"));
    QCOMPARE(SpeedBase, 140);
    QCOMPARE(SpawnRate, 10);
}

void TestMainWindow::firstGameUsesFirstChoice() {
    ScriptedRandom draws;
    QString captionAtFirstTick;
    WhenModal([&captionAtFirstTick](QWidget*) {
        Click(Auswahlform->RLKallesIMAGE);
        QTimer::singleShot(0, [&captionAtFirstTick] {
            captionAtFirstTick = Form1->windowTitle();
            QVERIFY(Form1->Timer1->isActive());
            Form1->close(); // closing the main window ends the program
        });
    });
    QCOMPARE(RunProgram(*qApp), 0);
    QCOMPARE(Level, 4);
    QCOMPARE(captionAtFirstTick, QStringLiteral("Das Morvanispiel für total Verückte ;-)"));
}

MORVANI_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
