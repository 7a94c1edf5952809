// The level selection screen: hover texts, pointer, results, the keyboard, and "Ende".

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"
#include "windows/UAuswahl.h"
#include "windows/UHilfe.h"
#include "windows/Unit1.h"

#include <QSignalSpy>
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

// One key as the window system delivers it to the level screen.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(LevelForm()->windowHandle(), key, modifiers);
}

// Keys written as in a row, blank between: "Tab", "Backtab" (Shift+Tab),
// "Right", "Left", "Up", "Down"; "Tab*3" for three of them.
void Keys(const QString& row) {
    QStringList keys;
    for (const QString& word : row.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList times = word.split(QLatin1Char('*'));
        for (int i = 0; i < (times.size() > 1 ? times[1].toInt() : 1); ++i)
            keys.append(times[0]);
    }
    for (const QString& key : keys) {
        if (key == QLatin1String("Tab"))
            Key(Qt::Key_Tab);
        else if (key == QLatin1String("Backtab"))
            Key(Qt::Key_Backtab, Qt::ShiftModifier);
        else if (key == QLatin1String("Right"))
            Key(Qt::Key_Right);
        else if (key == QLatin1String("Left"))
            Key(Qt::Key_Left);
        else if (key == QLatin1String("Up"))
            Key(Qt::Key_Up);
        else if (key == QLatin1String("Down"))
            Key(Qt::Key_Down);
        else
            qFatal("no key %s", qPrintable(key));
    }
}

// The frame around the element with the keyboard focus.
QWidget* FocusFrame() {
    return LevelForm()->findChild<TFocusFrame*>();
}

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
    // One button per row of the level table, from left to right: its logo,
    // its description on hover, its level when clicked.
    void buttonsFollowTheLevelTable();
    // Each active element describes itself in Label2 and shows the hand;
    // the background empties Label2 and brings back the arrow.
    void hover_data();
    void hover();
    // The hand stays over passive text until the mouse reaches the background.
    void pointerBelongsToTheWindow();
    void levelButtons_data();
    void levelButtons();
    // Tab, Shift+Tab and the arrows move a frame over the seven active
    // elements in turn, wrapping round; each describes itself as on hover,
    // and the pointer stays as the mouse left it.
    void keyboardFocus_data();
    void keyboardFocus();
    // Return, Enter and Space act as a click on the element with the frame.
    void keyboardActivates_data();
    void keyboardActivates();
    // Digits 1 to 4 choose their level at once, with or without a frame.
    void digitsChooseLevel_data();
    void digitsChooseLevel();
    // With no frame yet, Return and Space do nothing; nor does a key held
    // down since before the screen opened.
    void keysThatChooseNothing();
    // "- ? -" by keyboard: the help screen, then the level screen still waits.
    void keyboardOpensHelp();
    // The frame is drawn in navy just outside the element, over the background.
    void focusFrameIsDrawn();
    // A text link clicks on a left press and release on it only: not on a
    // release alone (its press went to a screen that has closed since), not
    // when let go beside it, not with the right button.
    void textLinkNeedsPressAndRelease();
    // "Ende" on the first level screen ends the program before any game.
    void endeOnFirstScreenStartsNoGame();
    // "Ende" on a later level screen ends the program, no further game.
    void endeOnLaterScreenEndsTheProgram();
};

namespace {
// The level screen's buttons: every picture on it but its background, from left to right.
std::vector<TImage*> LevelButtons() {
    std::vector<TImage*> buttons;
    for (TImage* picture : LevelForm()->findChildren<TImage*>())
        if (picture != ControlNamed<TImage>(LevelForm(), "MainImage"))
            buttons.push_back(picture);
    std::sort(buttons.begin(), buttons.end(),
              [](const TImage* a, const TImage* b) { return a->x() < b->x(); });
    return buttons;
}
} // namespace

void TestLevelScreen::buttonsFollowTheLevelTable() {
    {
        LevelScreen screen;
        const std::vector<TImage*> buttons = LevelButtons();
        QCOMPARE(buttons.size(), Levels::All.size());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i]->Picture(), Picture(Levels::All[i].logo));
            Hover(buttons[i]);
            QCOMPARE(ControlNamed<TLabel>(LevelForm(), "Label2")->text(),
                     QString::fromUtf8(Levels::All[i].description));
        }
    }
    for (std::size_t i = 0; i < Levels::All.size(); ++i) {
        ProgramWindows windows;
        WhenModal([i](QWidget*) { Click(LevelButtons()[i]); });
        QCOMPARE(ChosenLevel(), std::optional(Levels::All[i].number));
    }
}

void TestLevelScreen::layout() {
    LevelScreen screen;
    CheckButtonlessScreen(LevelForm(), QStringLiteral("Auswahl"), QSize(440, 248));
    // The four level buttons from left to right, youngest logo first.
    const auto button = [](const char* name, int i, int picture) {
        return PictureRow{name, QRect(32 + 96 * i, 72, 90, 90), TImage::Fit::Stretch,
                          TImage::Key::Transparent, Picture(picture)};
    };
    CheckPictures(LevelForm(), {ScreenBackground(QSize(440, 248)),
                                button("RLK2005IMAGE", 0, Pictures::CurrentLogo),
                                button("RLK2002IMAGE", 1, Pictures::Logo2002),
                                button("RLK2000IMAGE", 2, Pictures::Logo2000),
                                button("RLKallesIMAGE", 3, Pictures::Logo1985)});
    // Every text in bold.
    const QFont font = Style::SansSerif(16, true);
    QCOMPARE(font.family(), FamilyFor(QStringLiteral("Microsoft Sans Serif")));
    QCOMPARE(font.pixelSize(), 16);
    QVERIFY(font.bold());
    CheckLabels(LevelForm(),
                {{"Label1", QStringLiteral("Schwierigkeitsgrad auswählen"), {96, 16}, font},
                 {"Label2", QString(), {32, 176}, font},
                 {"Label3", QStringLiteral("Ende"), {368, 224}, font},
                 {"Label4", QStringLiteral("- ? -"), {227, 222}, font},
                 {"Label5", QStringLiteral("Highscore"), {32, 220}, font}});
    QCOMPARE(LabelsCutOff(LevelForm()), QStringList());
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
    Hover(ControlNamed<TImage>(LevelForm(), "MainImage"), QPoint(5, 5));
    Hover(Element(element));
    QCOMPARE(ControlNamed<TLabel>(LevelForm(), "Label2")->text(), description);
    QCOMPARE(PointerShape(), Qt::PointingHandCursor);
    QVERIFY(LevelForm()->rect().contains(ControlNamed<TLabel>(LevelForm(), "Label2")->geometry()));
    Hover(ControlNamed<TImage>(LevelForm(), "MainImage"), QPoint(430, 10));
    QCOMPARE(ControlNamed<TLabel>(LevelForm(), "Label2")->text(), QString());
    QCOMPARE(PointerShape(), Qt::ArrowCursor);
}

void TestLevelScreen::pointerBelongsToTheWindow() {
    LevelScreen screen;
    Hover(ControlNamed<TImage>(LevelForm(), "RLK2002IMAGE"));
    Hover(ControlNamed<TLabel>(LevelForm(), "Label1")); // passive text: nothing changes
    QCOMPARE(PointerShape(), Qt::PointingHandCursor);
    QCOMPARE(ControlNamed<TLabel>(LevelForm(), "Label2")->text(),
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
    QCOMPARE(ChosenLevel(), std::optional(level));
    QVERIFY(closed);
}

void TestLevelScreen::keyboardFocus_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("description");
    const QString first = QStringLiteral("Ich fange grade erst an [für Einsteiger]");
    const QString ende = QStringLiteral("Ich mach lieber was sinnvolles");
    QTest::newRow("Tab") << "Tab"
                         << "RLK2005IMAGE" << first;
    QTest::newRow("Tab Tab") << "Tab Tab"
                             << "RLK2002IMAGE"
                             << "Ich war schon in Toronto [für Fortgeschrittene]";
    QTest::newRow("Tab x3") << "Tab*3"
                            << "RLK2000IMAGE"
                            << "Ich war auch schon in Rom [für alte Hasen]";
    QTest::newRow("Tab x4") << "Tab*4"
                            << "RLKallesIMAGE"
                            << "Ich war schon 1984 dabei [für total Verrückte]";
    QTest::newRow("Tab x5") << "Tab*5"
                            << "Label5"
                            << "Zeige Online-Highscore";
    QTest::newRow("Tab x6") << "Tab*6"
                            << "Label4"
                            << "Spielanleitung anzeigen";
    QTest::newRow("Tab x7") << "Tab*7"
                            << "Label3" << ende;
    QTest::newRow("Tab x8 wraps") << "Tab*8"
                                  << "RLK2005IMAGE" << first;
    QTest::newRow("Shift+Tab") << "Backtab"
                               << "Label3" << ende;
    QTest::newRow("Tab Shift+Tab wraps") << "Tab Backtab"
                                         << "Label3" << ende;
    QTest::newRow("Right") << "Right"
                           << "RLK2005IMAGE" << first;
    QTest::newRow("Down Down") << "Down Down"
                               << "RLK2002IMAGE"
                               << "Ich war schon in Toronto [für Fortgeschrittene]";
    QTest::newRow("Left") << "Left"
                          << "Label3" << ende;
    QTest::newRow("Up Up") << "Up Up"
                           << "Label4"
                           << "Spielanleitung anzeigen";
    QTest::newRow("Tab Right Left") << "Tab Right Left"
                                    << "RLK2005IMAGE" << first;
}

void TestLevelScreen::keyboardFocus() {
    QFETCH(QString, keys);
    QFETCH(QString, element);
    QFETCH(QString, description);
    LevelScreen screen;
    Hover(ControlNamed<TImage>(LevelForm(), "MainImage"), QPoint(5, 5));
    QVERIFY(!FocusFrame()->isVisible()); // until a key moves it
    Keys(keys);
    QCOMPARE(ControlNamed<TLabel>(LevelForm(), "Label2")->text(), description);
    QCOMPARE(PointerShape(), Qt::ArrowCursor);
    QVERIFY(FocusFrame()->isVisible());
    const QRect frame = FocusFrame()->geometry();
    const QRect around = Element(element)->geometry();
    // Just outside the element, and inside the screen.
    QVERIFY2(frame.contains(around.adjusted(-2, -2, 2, 2)), qPrintable(element));
    QVERIFY(around.adjusted(-4, -4, 4, 4).contains(frame));
    QVERIFY(LevelForm()->rect().contains(frame));
    QVERIFY(LevelForm()->isVisible());
}

void TestLevelScreen::keyboardActivates_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("level");
    QTest::newRow("Tab Return") << "Tab" << int(Qt::Key_Return) << 1;
    QTest::newRow("Tab Tab Space") << "Tab Tab" << int(Qt::Key_Space) << 2;
    QTest::newRow("Right x3 Enter") << "Right*3" << int(Qt::Key_Enter) << 3;
    QTest::newRow("Left x4 Return") << "Left*4" << int(Qt::Key_Return) << 4;
}

void TestLevelScreen::keyboardActivates() {
    QFETCH(QString, keys);
    QFETCH(int, key);
    QFETCH(int, level);
    ProgramWindows windows;
    WhenModal([keys, key](QWidget*) {
        Keys(keys);
        Key(Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    });
    QCOMPARE(ChosenLevel(), std::optional(level));
    QVERIFY(!LevelForm()->isVisible());
}

void TestLevelScreen::digitsChooseLevel_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("digit");
    QTest::addColumn<int>("modifiers");
    for (int level = 1; level <= 4; ++level)
        QTest::addRow("%d", level) << "" << level << int(Qt::NoModifier);
    QTest::newRow("4 on the keypad") << "" << 4 << int(Qt::KeypadModifier);
    QTest::newRow("3 with the frame on Ende") << "Backtab" << 3 << int(Qt::NoModifier);
}

void TestLevelScreen::digitsChooseLevel() {
    QFETCH(QString, keys);
    QFETCH(int, digit);
    QFETCH(int, modifiers);
    ProgramWindows windows;
    WhenModal([keys, digit, modifiers](QWidget*) {
        Keys(keys);
        Key(Qt::Key(Qt::Key_0 + digit), Qt::KeyboardModifiers(modifiers));
    });
    QCOMPARE(ChosenLevel(), std::optional(digit));
}

void TestLevelScreen::keysThatChooseNothing() {
    ProgramWindows windows;
    bool stillOpen = false;
    WhenModal([&stillOpen](QWidget*) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_0,
                            Qt::Key_5, Qt::Key_9})
            Key(key);
        Key(Qt::Key_Tab);
        // Held down since the game-over screen: only its repeats arrive.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_1})
            QTest::simulateEvent(LevelForm()->windowHandle(), true, key, Qt::NoModifier, QString(),
                                 true);
        stillOpen = LevelForm()->isVisible();
        Click(ControlNamed<TImage>(LevelForm(), "RLK2000IMAGE"));
    });
    QCOMPARE(ChosenLevel(), std::optional(3));
    QVERIFY(stillOpen);
}

void TestLevelScreen::keyboardOpensHelp() {
    ProgramWindows windows;
    QWidget* helpShown = nullptr;
    bool waitsAfterHelp = false;
    WhenModal([&](QWidget*) {
        WhenModal([&](QWidget* help) {
            helpShown = help;
            QTest::keyClick(help->windowHandle(), Qt::Key_Return);
        });
        Keys(QStringLiteral("Tab*6"));
        Key(Qt::Key_Space); // returns once the help screen is closed
        waitsAfterHelp =
            QApplication::activeModalWidget() == LevelForm() && LevelForm()->isVisible();
        Key(Qt::Key_2);
    });
    QCOMPARE(ChosenLevel(), std::optional(2));
    QCOMPARE(helpShown, HelpForm());
    QVERIFY(waitsAfterHelp);
}

void TestLevelScreen::focusFrameIsDrawn() {
    LevelScreen screen;
    const QImage before = LevelForm()->grab().toImage();
    Keys(QStringLiteral("Tab Tab"));
    const QImage after = LevelForm()->grab().toImage();
    const QRect button = ControlNamed<TImage>(LevelForm(), "RLK2002IMAGE")->geometry();
    const auto navy = [&after](QPoint at) { return (after.pixel(at) & 0xFFFFFF) == Style::Navy; };
    // The middle of each side, just outside the button.
    QVERIFY(navy({button.center().x(), button.top() - 2}));
    QVERIFY(navy({button.center().x(), button.bottom() + 2}));
    QVERIFY(navy({button.left() - 2, button.center().y()}));
    QVERIFY(navy({button.right() + 2, button.center().y()}));
    // The button itself and the other buttons look as before.
    QCOMPARE(after.copy(button), before.copy(button));
    const QRect others = ControlNamed<TImage>(LevelForm(), "RLK2000IMAGE")->geometry();
    QCOMPARE(after.copy(others.adjusted(-2, -2, 2, 2)), before.copy(others.adjusted(-2, -2, 2, 2)));
}

void TestLevelScreen::textLinkNeedsPressAndRelease() {
    LevelScreen screen;
    BrowserStandIn browser;
    TLabel* link = ControlNamed<TLabel>(LevelForm(), "Label5"); // "Highscore"
    QSignalSpy clicks(link, &TLabel::clicked);
    QWindow* window = LevelForm()->windowHandle();
    const QPoint onLink = link->geometry().center();
    // Sent to the link itself: Qt drops a window's release that follows no press.
    QTest::mouseRelease(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(clicks.count(), 0);
    QTest::mousePress(window, Qt::LeftButton, {}, onLink);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(200, 200)); // let go beside it
    QCOMPARE(clicks.count(), 0);
    Click(link, std::nullopt, Qt::RightButton);
    QCOMPARE(clicks.count(), 0);
    Click(link);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(browser.Opened.size(), 1);
}

void TestLevelScreen::endeOnFirstScreenStartsNoGame() {
    TickCounter counter;
    WhenModal([](QWidget*) { Click(ControlNamed<TLabel>(LevelForm(), "Label3")); });
    QCOMPARE(RunProgram(*qApp), 0);
    QCOMPARE(counter.Ticks, 0); // not a single tick ran
    QVERIFY(Form() == nullptr);
}

void TestLevelScreen::endeOnLaterScreenEndsTheProgram() {
    TickCounter counter;
    WhenModal([&counter](QWidget*) {
        Click(ControlNamed<TImage>(LevelForm(), "RLK2005IMAGE"));
        // Once the first game has ticked, the next level choice: "Ende".
        auto* underWay = new QTimer;
        underWay->setInterval(10);
        QObject::connect(underWay, &QTimer::timeout, [underWay, &counter] {
            if (counter.Ticks == 0)
                return;
            underWay->stop();
            underWay->deleteLater();
            WhenModal([](QWidget*) { Click(ControlNamed<TLabel>(LevelForm(), "Label3")); });
            Form()->ReInitGame();
        });
        underWay->start();
    });
    QCOMPARE(RunProgram(*qApp), 0); // ended, not waiting for a level
    QVERIFY(counter.Ticks > 0);     // the first game ran
}

MORVANI_TEST_MAIN(TestLevelScreen)
#include "test_level_screen.moc"
