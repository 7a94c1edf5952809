// The level selection screen: hover texts, pointer, results, and "Ende".

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "game/Unit1.h"
#include "screens/UAuswahl.h"

#include <QTimer>

namespace {

// The level screen shown on its own, as the game shows it before a game.
struct LevelScreen {
    LevelScreen() {
        windows.emplace();
        ShowAndWait(LevelForm());
    }
    std::optional<ProgramWindows> windows;
};

QWidget* Element(const QString& name) {
    QWidget* element = LevelForm()->findChild<QWidget*>(name);
    if (!element)
        qFatal("no element %s", qPrintable(name));
    return element;
}
} // namespace

class TestLevelScreen : public QObject {
    Q_OBJECT
private slots:
    void layout();
    // Each active element describes itself in Label2 and shows the hand;
    // the background empties Label2 and brings back the arrow.
    void hover_data();
    void hover();
    // The hand stays over passive text until the mouse reaches the background.
    void pointerBelongsToTheWindow();
    void levelButtons_data();
    void levelButtons();
    // "Ende" on the first level screen ends the program before any game.
    void endeOnFirstScreenStartsNoGame();
    // "Ende" on a later level screen ends the program, no further game.
    void endeOnLaterScreenEndsTheProgram();
};

void TestLevelScreen::layout() {
    LevelScreen screen;
    QCOMPARE(LevelForm()->windowTitle(), QStringLiteral("Auswahl"));
    QCOMPARE(LevelForm()->size(), QSize(440, 248));
    QVERIFY(!(LevelForm()->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(LevelForm()->Label1->text(), QStringLiteral("Schwierigkeitsgrad auswählen"));
    QCOMPARE(LevelForm()->Label2->text(), QString());
    // The four level buttons from left to right, youngest logo first.
    const std::pair<TImage*, int> buttons[] = {{LevelForm()->RLK2005IMAGE, Pictures::CurrentLogo},
                                               {LevelForm()->RLK2002IMAGE, Pictures::Logo2002},
                                               {LevelForm()->RLK2000IMAGE, Pictures::Logo2000},
                                               {LevelForm()->RLKallesIMAGE, Pictures::Logo1985}};
    for (int i = 0; i < 4; ++i) {
        const auto [button, picture] = buttons[i];
        QCOMPARE(button->geometry(), QRect(32 + 96 * i, 72, 90, 90));
        QCOMPARE(button->Picture(), Picture(picture));
        QVERIFY(button->Transparent());
    }
    // Every text in bold.
    for (const TLabel* label : {LevelForm()->Label1, LevelForm()->Label2, LevelForm()->Label3,
                                LevelForm()->Label4, LevelForm()->Label5}) {
        QCOMPARE(label->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(label->font().pixelSize(), 16);
        QVERIFY2(label->font().bold(), qPrintable(label->objectName()));
    }
    QCOMPARE(LevelForm()->MainImage->geometry(), QRect(0, 0, 440, 248));
    QCOMPARE(LabelsCutOff(LevelForm()), QStringList());
    // Escape does not leave the screen.
    QTest::keyClick(LevelForm(), Qt::Key_Escape);
    QVERIFY(LevelForm()->isVisible());
}

void TestLevelScreen::hover_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("description");
    QTest::newRow("2005") << "RLK2005IMAGE"
                          << "Ich fange grade erst an [für Einsteiger]";
    QTest::newRow("2002") << "RLK2002IMAGE"
                          << "Ich war schon in Toronto [für Fortgeschrittene]";
    QTest::newRow("2000") << "RLK2000IMAGE"
                          << "Ich war auch schon in Rom [für alte Hasen]";
    QTest::newRow("alles") << "RLKallesIMAGE"
                           << "Ich war schon 1984 dabei [für total Verrückte]";
    QTest::newRow("help") << "Label4"
                          << "Spielanleitung anzeigen";
    QTest::newRow("highscore") << "Label5"
                               << "Zeige Online-Highscore";
    QTest::newRow("ende") << "Label3"
                          << "Ich mach lieber was sinnvolles";
}

void TestLevelScreen::hover() {
    QFETCH(QString, element);
    QFETCH(QString, description);
    LevelScreen screen;
    Hover(LevelForm()->MainImage, QPoint(5, 5));
    Hover(Element(element));
    QCOMPARE(LevelForm()->Label2->text(), description);
    QCOMPARE(LevelForm()->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(LevelForm()->rect().contains(LevelForm()->Label2->geometry()));
    Hover(LevelForm()->MainImage, QPoint(430, 10));
    QCOMPARE(LevelForm()->Label2->text(), QString());
    QCOMPARE(LevelForm()->cursor().shape(), Qt::ArrowCursor);
}

void TestLevelScreen::pointerBelongsToTheWindow() {
    LevelScreen screen;
    Hover(LevelForm()->RLK2002IMAGE);
    Hover(LevelForm()->Label1); // passive text: nothing changes
    QCOMPARE(LevelForm()->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(LevelForm()->Label2->text(),
             QStringLiteral("Ich war schon in Toronto [für Fortgeschrittene]"));
}

void TestLevelScreen::levelButtons_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("level");
    QTest::newRow("beginners") << "RLK2005IMAGE" << 1;
    QTest::newRow("Toronto") << "RLK2002IMAGE" << 2;
    QTest::newRow("Rome") << "RLK2000IMAGE" << 3;
    QTest::newRow("all logos") << "RLKallesIMAGE" << 4;
}

void TestLevelScreen::levelButtons() {
    QFETCH(QString, element);
    QFETCH(int, level);
    ProgramWindows windows;
    bool closed = false;
    WhenModal([element, &closed](QWidget* modal) {
        Click(Element(element), QPoint(0, 0)); // a keyed corner
        closed = ClosedByThePlayer(modal);
    });
    QCOMPARE(LevelForm()->exec(), level);
    QVERIFY(closed);
}

void TestLevelScreen::endeOnFirstScreenStartsNoGame() {
    TickCounter counter;
    WhenModal([](QWidget*) { Click(LevelForm()->Label3); });
    QCOMPARE(RunProgram(*qApp), 0);
    QCOMPARE(counter.Ticks, 0); // not a single tick ran
    QVERIFY(Form() == nullptr);
}

void TestLevelScreen::endeOnLaterScreenEndsTheProgram() {
    TickCounter counter;
    WhenModal([](QWidget*) {
        Click(LevelForm()->RLK2005IMAGE);
        // A while into the first game, the next level choice: "Ende".
        QTimer::singleShot(100, [] {
            WhenModal([](QWidget*) { Click(LevelForm()->Label3); });
            Form()->ReInitGame();
        });
    });
    QCOMPARE(RunProgram(*qApp), 0); // ended, not waiting for a level
    QVERIFY(counter.Ticks > 0);     // the first game ran
}

MORVANI_TEST_MAIN(TestLevelScreen)
#include "test_level_screen.moc"
