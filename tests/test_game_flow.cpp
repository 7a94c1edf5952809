// From one game to the next: abort with Escape, pause with the blank, and a
// lost game leading through the game-over screen to a new level choice.

#include "TestSupport.h"

#include "assets/TImage.h"
#include "windows/UAuswahl.h"
#include "windows/UGamOver.h"
#include "windows/UGeschafft.h"
#include "windows/Unit1.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

class TestGameFlow : public QObject {
    Q_OBJECT
private slots:
    // Escape stops the game and asks exactly as it should.
    void abortQuestion();
    // "&Nein" resumes, also when the game was paused before Escape.
    void abortAnsweredNo_data();
    void abortAnsweredNo();
    // "&Ja" (also by Enter) shows the level screen at once, no game-over screen.
    void abortAnsweredYes_data();
    void abortAnsweredYes();
    // Blank pauses, blank again resumes exactly where the game stood.
    void blankPausesAndResumes();
    void otherKeysIgnored();
    // Minimised or hidden, the game pauses as with the blank and stays paused
    // when it comes back, until the blank.
    void outOfSightPauses_data();
    void outOfSightPauses();
    // Minimised while the confirmation box or the level screen is open, the
    // game does not run on once that is answered: it stays paused.
    void minimisedDuringAScreenStaysPaused_data();
    void minimisedDuringAScreenStaysPaused();
    // While paused, either way, the field shows the pause notice centred over
    // the symbols; it goes as soon as the game runs again.
    void pauseNotice();
    // A loss shows the game-over screen; its button leads to a new level
    // choice and a fresh game with the new caption.
    void lossLeadsToNewGame();
    // A double click on the game-over button or on "&Ja": its second half
    // lands on the level screen that has just appeared and chooses nothing.
    void strayDoubleClickChoosesNoLevel_data();
    void strayDoubleClickChoosesNoLevel();
    // After a level choice and after the success screen the main window
    // has the keys: the blank pauses at once.
    void mainWindowTakesTheKeys_data();
    void mainWindowTakesTheKeys();
};

void TestGameFlow::abortQuestion() {
    GameFixture game(1);
    Form()->Timer1->start();
    bool asked = false;
    WhenModal([&asked](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        asked = true;
        QVERIFY(!Form()->Timer1->isActive());
        QCOMPARE(box->windowTitle(), QStringLiteral("Bestätigung"));
        QCOMPARE(box->text(), QStringLiteral("Wirklich abbrechen?"));
        QCOMPARE(box->icon(), QMessageBox::Question);
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()),
                 ButtonLabelled(box, QStringLiteral("&Ja")));
        QCOMPARE(box->escapeButton(), ButtonLabelled(box, QStringLiteral("&Nein")));
        Click(ButtonLabelled(box, QStringLiteral("&Nein")));
    });
    QTest::keyClick(Form(), Qt::Key_Escape);
    QVERIFY(asked);
}

void TestGameFlow::abortAnsweredNo_data() {
    QTest::addColumn<bool>("pausedBefore");
    QTest::addColumn<bool>("byEscapeKey");
    QTest::newRow("running, button") << false << false;
    QTest::newRow("paused, button") << true << false;
    QTest::newRow("running, Escape in the box") << false << true;
}

void TestGameFlow::abortAnsweredNo() {
    QFETCH(bool, pausedBefore);
    QFETCH(bool, byEscapeKey);
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    SpawnSymbol(draws, 0, Kind2005);
    if (!pausedBefore)
        Form()->Timer1->start();
    WhenModal([byEscapeKey](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (byEscapeKey)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            Click(ButtonLabelled(box, QStringLiteral("&Nein")));
    });
    QTest::keyClick(Form(), Qt::Key_Escape);
    QVERIFY(Form()->Timer1->isActive());
    QCOMPARE(TheGame().FallingList().size(), size_t(1));
    QVERIFY(LevelForm()->isHidden());
}

void TestGameFlow::abortAnsweredYes_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("button") << false;
    QTest::newRow("Enter") << true;
}

void TestGameFlow::abortAnsweredYes() {
    QFETCH(bool, byEnter);
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    SpawnSymbol(draws, 0, Kind2005);
    Probe().SetScore(75);
    QWidget* screenAfterAbort = nullptr;
    WhenModal([&screenAfterAbort, byEnter](QWidget* modal) {
        WhenModal([&screenAfterAbort](QWidget* next) {
            screenAfterAbort = next;
            QVERIFY(!Form()->isVisible());
            QVERIFY(GameOverForm()->isHidden());
            Click(ControlNamed<TImage>(LevelForm(), "RLK2002IMAGE"));
        });
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (byEnter)
            QTest::keyClick(box, Qt::Key_Return);
        else
            Click(ButtonLabelled(box, QStringLiteral("&Ja")));
    });
    QTest::keyClick(Form(), Qt::Key_Escape);
    QCOMPARE(screenAfterAbort, LevelForm());
    QCOMPARE(TheGame().Level().Number(), 2);
    QCOMPARE(Form()->windowTitle(), QStringLiteral("Das Morvanispiel für Kanadier"));
    QCOMPARE(TheGame().Score(), 0);
    QVERIFY(TheGame().FallingList().empty());
    QVERIFY(Form()->Timer1->isActive());
}

void TestGameFlow::blankPausesAndResumes() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const TBierFlasche& symbol = SpawnSymbol(draws, 1, Kind2005, 250);
    Form()->Timer1->start();
    const QPoint where = TopLeft(symbol);
    QTest::keyClick(Form(), Qt::Key_Space);
    QVERIFY(!Form()->Timer1->isActive());
    QTest::qWait(60); // paused: nothing moves
    QCOMPARE(TopLeft(symbol), where);
    QTest::keyClick(Form(), Qt::Key_Space);
    QVERIFY(Form()->Timer1->isActive());
    Form()->Timer1->stop(); // the next tick is the test's
    QuietTick(draws);
    QCOMPARE(TopLeft(symbol), where + QPoint(0, symbol.Speed));
    QCOMPARE(TheGame().SpawnCount(), 1);
}

namespace {
const QString PauseNotice = QStringLiteral("Pause – weiter mit der Leertaste");

QImage FieldShot(const QRect& part) {
    return Form()->MainPanel->grab(part).toImage();
}
} // namespace

void TestGameFlow::outOfSightPauses_data() {
    QTest::addColumn<bool>("minimise");
    QTest::newRow("minimised") << true;
    QTest::newRow("hidden") << false;
}

void TestGameFlow::outOfSightPauses() {
    QFETCH(bool, minimise);
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const QPoint where = TopLeft(SpawnSymbol(draws, 1, Kind2005, 250));
    Form()->Timer1->start();
    if (minimise)
        Form()->showMinimized();
    else
        Form()->hide();
    QVERIFY(!Form()->Timer1->isActive());
    QTest::qWait(60); // out of sight: nothing moves
    if (minimise)
        Form()->showNormal();
    else
        Form()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form()));
    QVERIFY(!Form()->Timer1->isActive()); // back in sight, still paused
    QVERIFY(Form()->Paused());
    QCOMPARE(Form()->MainImage->Notice(), PauseNotice);
    QCOMPARE(TopLeft(TheGame().FallingList().back()), where);
    QTest::keyClick(Form(), Qt::Key_Space);
    QVERIFY(Form()->Timer1->isActive());
    QVERIFY(!Form()->Paused());
    QCOMPARE(Form()->MainImage->Notice(), QString());
}

void TestGameFlow::minimisedDuringAScreenStaysPaused_data() {
    QTest::addColumn<bool>("levelScreen"); // or else the confirmation box
    QTest::newRow("Bestätigung") << false;
    QTest::newRow("level screen") << true;
}

void TestGameFlow::minimisedDuringAScreenStaysPaused() {
    QFETCH(bool, levelScreen);
    GameFixture game(1);
    Form()->Timer1->start();
    WhenModal([levelScreen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        Form()->showMinimized();
        if (!levelScreen) {
            Click(ButtonLabelled(box, QStringLiteral("&Nein")));
            return;
        }
        WhenModal([](QWidget* levels) {
            QCOMPARE(levels, LevelForm());
            Click(ControlNamed(LevelForm(), "RLK2002IMAGE"));
        });
        Click(ButtonLabelled(box, QStringLiteral("&Ja")));
    });
    QTest::keyClick(Form(), Qt::Key_Escape);
    QVERIFY(Form()->isMinimized());
    QCOMPARE(TheGame().Level().Number(), levelScreen ? 2 : 1);
    QVERIFY(!Form()->Timer1->isActive());
    QVERIFY(Form()->Paused());
    QCOMPARE(Form()->MainImage->Notice(), PauseNotice);
}

void TestGameFlow::pauseNotice() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const TPlayField& field = *Form()->MainImage;
    const QPoint centre = field.rect().center();
    Place(SpawnSymbol(draws, 0, Kind2005), centre - QPoint(45, 45));
    const QRect square = TPlayField::SymbolRect(TheGame().FallingList().back());
    const QImage running = FieldShot(square);
    Form()->Timer1->start();
    QTest::keyClick(Form(), Qt::Key_Space);
    QVERIFY(Form()->Paused());
    QCOMPARE(field.Notice(), PauseNotice);
    const QRect notice = field.NoticeRect();
    QVERIFY((notice.center() - centre).manhattanLength() <= 1);
    QVERIFY(notice.intersects(square));
    // Over the symbol: where it shows, it looks the same with the symbol gone.
    const QImage overSymbol = FieldShot(notice);
    QVERIFY(FieldShot(square) != running);
    const TBierFlasche symbol = TheGame().FallingList().back();
    Place(symbol, {symbol.Left, -1000}); // out of sight
    QCOMPARE(FieldShot(notice), overSymbol);
    Place(symbol, TopLeft(symbol));
    // A catch ends the pause, and the notice goes with it.
    ClickSymbol(TheGame().FallingList().back());
    QVERIFY(!Form()->Paused());
    QCOMPARE(field.NoticeRect(), QRect());
    Probe().ClearPopups();
    QVERIFY(FieldShot(notice) != overSymbol);
}

void TestGameFlow::otherKeysIgnored() {
    GameFixture game(1);
    Form()->Timer1->start();
    QTest::keyClick(Form(), Qt::Key_A);
    QTest::keyClick(Form(), Qt::Key_Return);
    QVERIFY(Form()->Timer1->isActive());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Keys the game leaves alone go on to whatever else may want them.
    for (const auto& [key, text] : {std::pair{Qt::Key_A, QStringLiteral("a")},
                                    std::pair{Qt::Key_Return, QStringLiteral("\r")}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(Form(), &press);
        QVERIFY2(!press.isAccepted(), qPrintable(text));
    }
    QKeyEvent blank(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(Form(), &blank);
    QVERIFY(blank.isAccepted());
    QVERIFY(!Form()->Timer1->isActive()); // the blank paused
}

void TestGameFlow::lossLeadsToNewGame() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    Probe().SetLives(0);
    Probe().SetScore(140);
    Probe().SetGoal(Rules::EndlessGoal); // lost after a win
    Place(SpawnSymbol(draws, 0, Kind2005), {0, Form()->MainImage->height() + 2});
    QWidget* endScreen = nullptr;
    QWidget* nextScreen = nullptr;
    WhenModal([&](QWidget* modal) {
        endScreen = modal;
        ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")
            ->setChecked(false); // nothing goes online here
        WhenModal([&nextScreen](QWidget* next) {
            nextScreen = next;
            Click(ControlNamed<TImage>(LevelForm(), "RLKallesIMAGE"));
        });
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"));
    });
    draws.Script({99});
    Form()->Timer1Timer();
    QCOMPARE(endScreen, GameOverForm());
    QCOMPARE(nextScreen, LevelForm());
    QCOMPARE(TheGame().Level().Number(), 4);
    QCOMPARE(Form()->windowTitle(), QStringLiteral("Das Morvanispiel für total Verückte ;-)"));
    QVERIFY(Form()->isVisible());
    QCOMPARE(TheGame().Score(), 0);
    QCOMPARE(TheGame().Lives(), 5);
    QCOMPARE(TheGame().SpawnCount(), 0);
    QCOMPARE(TheGame().GoalLeft(), 654);
    QVERIFY(TheGame().FallingList().empty());
    QCOMPARE(Form()->AutoBild->x(), 80);
    QVERIFY(Form()->Timer1->isActive());
}

void TestGameFlow::strayDoubleClickChoosesNoLevel_data() {
    QTest::addColumn<bool>("afterLoss");
    QTest::newRow("game-over button") << true;
    QTest::newRow("abort box, Ja") << false;
}

void TestGameFlow::strayDoubleClickChoosesNoLevel() {
    QFETCH(bool, afterLoss);
    GameFixture game(3);
    ScriptedRandom draws(TheGame());
    bool overLevelButton = false;
    bool stillChoosing = false;
    const auto secondHalfOnLevelScreen = [&](QPoint onDesktop) {
        WhenModal([&, onDesktop](QWidget*) {
            // Where the first press went, a level button now lies.
            overLevelButton = qobject_cast<TImage*>(LevelForm()->childAt(LevelForm()->mapFromGlobal(
                                  onDesktop))) != ControlNamed<TImage>(LevelForm(), "MainImage");
            SecondHalfOfDoubleClick(LevelForm(), onDesktop);
            stillChoosing = LevelForm()->isVisible();
            Click(ControlNamed<TImage>(LevelForm(), "RLK2005IMAGE"));
        });
    };
    if (afterLoss) {
        Probe().SetLives(0);
        Place(SpawnSymbol(draws, 0, Kind2005), {0, Form()->MainImage->height() + 2});
        WhenModal([&](QWidget*) {
            ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->setChecked(false);
            secondHalfOnLevelScreen(
                FirstHalfOfDoubleClick(ControlNamed<TImage>(GameOverForm(), "RetryImage")));
        });
        draws.Script({99});
        Form()->Timer1Timer();
    } else {
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            secondHalfOnLevelScreen(
                FirstHalfOfDoubleClick(ButtonLabelled(box, QStringLiteral("&Ja"))));
        });
        QTest::keyClick(Form(), Qt::Key_Escape);
    }
    QVERIFY(overLevelButton);
    QVERIFY(stillChoosing);
    QCOMPARE(TheGame().Level().Number(), 1); // the level the player chose afterwards
    QVERIFY(Form()->isVisible());
}

void TestGameFlow::mainWindowTakesTheKeys_data() {
    QTest::addColumn<bool>("afterWin");
    QTest::newRow("after a level choice") << false;
    QTest::newRow("after the success screen") << true;
}

void TestGameFlow::mainWindowTakesTheKeys() {
    QFETCH(bool, afterWin);
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    if (afterWin) {
        WhenModal([](QWidget*) { Click(ControlNamed<TImage>(SuccessForm(), "SydneyImage")); });
        Probe().SetGoal(Rules::CarPosition(TheGame().SpawnCount() + 1)); // the next symbol wins
        draws.Script({0, 0, Kind2005, 0});
        Form()->Timer1Timer();
    } else {
        WhenModal([](QWidget*) { Click(ControlNamed<TImage>(LevelForm(), "RLK2000IMAGE")); });
        Form()->ReInitGame();
    }
    QVERIFY(Form()->Timer1->isActive());
    QTRY_COMPARE(QGuiApplication::focusWindow(), Form()->windowHandle());
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Space);
    QVERIFY(!Form()->Timer1->isActive());
}

MORVANI_TEST_MAIN(TestGameFlow)
#include "test_game_flow.moc"
