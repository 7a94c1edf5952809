// What a screen reader is told of the game's windows: each control's role,
// name and actions, the painted focus as focus, and the shown values, read
// from Qt's accessibility on the real widgets. Qt tells the changes only to
// a listening screen reader: the AT-SPI check of the real program hears them.

#include "TestSupport.h"

#include "assets/TImage.h"
#include "windows/PlayField.h"
#include "windows/UAuswahl.h"
#include "windows/UGamOver.h"
#include "windows/UGeschafft.h"
#include "windows/UHilfe.h"
#include "windows/Unit1.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>

namespace {

// Qt makes the interface on the first query, keeps it in its own cache and drops it with the
// widget. The reference must therefore not be deleted, and it holds only as long as the control
// lives. A null result ends the test program here, so callers need no check.
QAccessibleInterface& Of(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (!accessible)
        qFatal("no accessible interface for %s", qPrintable(control->objectName()));
    return *accessible;
}

// A control without an action interface gives an empty list, so a caller can ask for the press
// action of a plain text as well as of a button.
QStringList Actions(QWidget* control) {
    QAccessibleActionInterface* actions = Of(control).actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

enum class Screen { Level, Success, GameOver };

// The finders give null when the window does not exist, and ControlNamed uses its window
// unchecked, so a GameFixture must be alive when this is called.
QWidget* ScreenWindow(Screen screen) {
    switch (screen) {
    case Screen::Level:
        return LevelForm();
    case Screen::Success:
        return SuccessForm();
    case Screen::GameOver:
        return GameOverForm();
    }
    // Reached only with a value outside the enumeration. Without a default branch in the switch,
    // the compiler can warn when a new screen is left out.
    return nullptr;
}

} // namespace

// QtTest keeps row values by their metatype, so both types must be declared before addColumn and
// QFETCH use them. The macro specialises a Qt template, which is why it stands outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Screen)
Q_DECLARE_METATYPE(QAccessible::Role)

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void controls_data();
    void controls();
    void pressActionClicks();
    void paintedFocusIsFocus();
    void helpSymbolsByTab();
    void shownValues();
};

// QtTest calls this before controls() and then runs controls() once for each row. The values of a
// row must follow the order and types of the columns, since QtTest checks them only at run time.
void TestAccessibility::controls_data() {
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("pressable");
    const auto B = QAccessible::Button, L = QAccessible::Link;
    QTest::newRow("level 1") << Screen::Level << "RLK2005IMAGE" << B
                             << "Für Einsteiger: nur das Logo von 2005 fangen"
                             << "Ich fange grade erst an [für Einsteiger]" << true;
    QTest::newRow("level 2") << Screen::Level << "RLK2002IMAGE" << B
                             << "Für Fortgeschrittene: die Logos von 2005 und 2002 fangen"
                             << "Ich war schon in Toronto [für Fortgeschrittene]" << true;
    QTest::newRow("level 3") << Screen::Level << "RLK2000IMAGE" << B
                             << "Für alte Hasen: die Logos von 2005, 2002 und 2000 fangen"
                             << "Ich war auch schon in Rom [für alte Hasen]" << true;
    QTest::newRow("level 4") << Screen::Level << "RLKallesIMAGE" << B
                             << "Für total Verrückte: alle Logos fangen"
                             << "Ich war schon 1984 dabei [für total Verrückte]" << true;
    QTest::newRow("Highscore") << Screen::Level << "Label5" << L << "Highscore"
                               << "Zeige Online-Highscore" << true;
    QTest::newRow("- ? -") << Screen::Level << "Label4" << L << "Hilfe"
                           << "Spielanleitung anzeigen" << true;
    QTest::newRow("Ende") << Screen::Level << "Label3" << L << "Ende"
                          << "Ich mach lieber was sinnvolles" << true;
    // The empty description means that none is compared, and false means that the control must not
    // offer the press action.
    QTest::newRow("heading") << Screen::Level << "Label1" << QAccessible::StaticText
                             << "Schwierigkeitsgrad auswählen"
                             << "" << false;
    QTest::newRow("on to Sydney") << Screen::Success << "SydneyImage" << B << "Weiterspielen"
                                  << "Auf nach Sydney!" << true;
    QTest::newRow("retry") << Screen::GameOver << "RetryImage" << B << "Neuer Versuch"
                           << "Punkte online übertragen und neuer Versuch" << true;
    QTest::newRow("name") << Screen::GameOver << "NameEDIT" << QAccessible::EditableText << "Name"
                          << "" << false;
    QTest::newRow("community") << Screen::GameOver << "GemeindeEDIT" << QAccessible::EditableText
                               << "Gemeinde"
                               << "" << false;
}

void TestAccessibility::controls() {
    QFETCH(Screen, screen);
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(bool, pressable);
    // Each row gets fresh windows, so no row depends on what an earlier one left behind. The
    // fixture comes before ScreenWindow, which looks for the windows it makes.
    GameFixture game;
    QWidget* widget = ControlNamed(ScreenWindow(screen), qPrintable(control));
    QAccessibleInterface& accessible = Of(widget);
    QCOMPARE(accessible.role(), role);
    QCOMPARE(accessible.text(QAccessible::Name), name);
    if (!description.isEmpty())
        QCOMPARE(accessible.text(QAccessible::Description), description);
    // Compared both ways: a picture that lost its press action fails, and so does a heading or
    // edit field that gained one.
    QCOMPARE(Actions(widget).contains(QAccessibleActionInterface::pressAction()), pressable);
}

// Performs the press action as a screen reader would and checks that each screen ends with the
// result a click gives. WhenModal has to come before Run() and ChosenLevel(), because both block
// until their screen closes.
void TestAccessibility::pressActionClicks() {
    GameFixture game;
    WhenModal([](QWidget*) {
        Of(ControlNamed(SuccessForm(), "SydneyImage"))
            .actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    });
    QCOMPARE(SuccessForm()->Run(), ModalResult::Back);
    WhenModal([](QWidget*) {
        Of(ControlNamed(LevelForm(), "RLK2000IMAGE"))
            .actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    });
    // RLK2000IMAGE is the picture of the "level 3" row above, hence 3.
    QCOMPARE(ChosenLevel(), std::optional<int>(3));
}

void TestAccessibility::paintedFocusIsFocus() {
    GameFixture game;
    // The keys below go to the window handle, which exists only once the window has been created
    // on the platform.
    ShowAndWait(LevelForm());
    QWidget* first = ControlNamed(LevelForm(), "RLK2005IMAGE");
    QWidget* second = ControlNamed(LevelForm(), "RLK2002IMAGE");
    QVERIFY(Of(first).state().focusable);
    QVERIFY(!Of(first).state().focused);
    // Before this Tab the first picture is not focused. The first Tab gives it the focus and the
    // second moves it on to the next picture, so the old one must lose the state as the new one
    // gains it.
    QTest::keyClick(LevelForm()->windowHandle(), Qt::Key_Tab);
    QVERIFY(Of(first).state().focused);
    QTest::keyClick(LevelForm()->windowHandle(), Qt::Key_Tab);
    QVERIFY(!Of(first).state().focused);
    QVERIFY(Of(second).state().focused);
    LevelForm()->hide();
}

void TestAccessibility::helpSymbolsByTab() {
    GameFixture game;
    THilfeForm& help = LevelForm()->HilfeForm();
    const QList<TImage*> symbols = help.findChildren<TImage*>();
    // Fixes the number of symbols, because the loop below would pass without checking anything if
    // none were found.
    QCOMPARE(symbols.size(), 13);
    for (TImage* symbol : symbols) {
        // The object name goes into the failure message, as the loop alone would not tell which
        // symbol lacks its text.
        QVERIFY2(!Of(symbol).text(QAccessible::Name).isEmpty(), qPrintable(symbol->objectName()));
        QVERIFY2(!Of(symbol).text(QAccessible::Description).isEmpty(),
                 qPrintable(symbol->objectName()));
        QVERIFY(Of(symbol).state().focusable);
    }
    QCOMPARE(Of(ControlNamed(&help, "Image1991")).text(QAccessible::Name),
             QStringLiteral("VI.Ravelintreff 1991, Czestochowa"));
    QCOMPARE(Of(ControlNamed(&help, "Image1991")).text(QAccessible::Description),
             QStringLiteral("\"...Ihr habt einen kindlichen Geist empfangen...\" (Rm 8,15) ca. "
                            "1.500.000 Jugendliche"));
    // Tab shows what the mouse shows: the description of the symbol Tab
    // went to. Which one that is depends on where the focus was when the
    // screen came up, which on Windows follows its activation.
    QString tabbedTo;
    // The captured references stay good because exec() below returns only after the screen has
    // closed. A failing QVERIFY in here leaves only the lambda, not the test, so the result is
    // judged after exec().
    WhenModal([&help, &tabbedTo](QWidget*) {
        // Focus moves in a window not yet active are told only when it
        // becomes active, and then not as Tab's: as the player, wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&help));
        // Kept so that the check after the key can tell a real move from a focus that was there
        // already.
        QWidget* before = help.focusWidget();
        QTest::keyClick(help.windowHandle(), Qt::Key_Tab);
        QVERIFY(help.focusWidget() != before);
        if (help.focusWidget())
            tabbedTo = Of(help.focusWidget()).text(QAccessible::Name);
        // Ends exec(), so that the test goes on.
        help.close();
    });
    help.exec();
    // Still empty if the lambda did not run, gave up early or found no focused widget. Without
    // this check, an empty label would match an empty name below.
    QVERIFY(!tabbedTo.isEmpty());
    QCOMPARE(ControlNamed<TLabel>(&help, "Label1")->text(), tabbedTo);
}

void TestAccessibility::shownValues() {
    GameFixture game(1);
    // Takes the fixture's game, so it has to be made after the fixture.
    ScriptedRandom draws(TheGame());
    // These three references are asked again after each change, so they show whether the
    // interfaces follow the game and not only its start.
    QAccessibleInterface& score = Of(ControlNamed<QLabel>(Form(), "Label1"));
    QAccessibleInterface& lives = Of(ControlNamed<TImage>(Form(), "LifeIMAGE"));
    QAccessibleInterface& field = Of(ControlNamed<TPlayField>(Form(), "MainImage"));
    QCOMPARE(score.text(QAccessible::Name), QStringLiteral("Punkte"));
    QCOMPARE(lives.text(QAccessible::Name), QStringLiteral("Leben"));
    QCOMPARE(field.text(QAccessible::Name), QStringLiteral("Spielfeld"));
    QCOMPARE(score.valueInterface()->currentValue().toInt(), 0);
    QCOMPARE(lives.valueInterface()->currentValue().toInt(), 5);
    QCOMPARE(Of(Form()).role(), QAccessible::Window);

    // One tick spawns a symbol with speed draw 0, kind draw 2 and x draw 10. The symbol is good
    // only until the list changes, so it is clicked at once.
    ClickSymbol(SpawnSymbol(draws, 0, Kind2005, 10));
    // Compared with the game's own score and not a fixed number, so the test does not depend on
    // how many points a symbol brings.
    QCOMPARE(score.valueInterface()->currentValue().toInt(), TheGame().Score());
    QCOMPARE(score.text(QAccessible::Value), QString::number(TheGame().Score()));

    // The test's game stands still until the blank runs it; the next one pauses it.
    QVERIFY(Form()->FormKeyPress(Qt::Key_Space));
    QVERIFY(Form()->FormKeyPress(Qt::Key_Space));
    QVERIFY(Form()->Paused());
    const QString notice = QStringLiteral("Pause – weiter mit der Leertaste");
    QCOMPARE(field.text(QAccessible::Description), notice);
    QCOMPARE(field.text(QAccessible::Value), notice);
    // The third blank runs the game again, and the notice must then be gone from the description.
    QVERIFY(Form()->FormKeyPress(Qt::Key_Space));
    QCOMPARE(field.text(QAccessible::Description), QString());
}

// QTEST_MAIN makes the QApplication itself and does not call SetUpApplication, unlike
// MORVANI_TEST_MAIN.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
