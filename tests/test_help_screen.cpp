// The help screen: its texts and symbols, the descriptions shown while the
// mouse points at a symbol, and the way there and back from the level screen.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"
#include "windows/UAuswahl.h"
#include "windows/UHilfe.h"

#include <QCloseEvent>
#include <QFrame>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>

namespace {
const QString PointAtASymbol = QStringLiteral("(Für Beschreibung auf ein Symbol zeigen)");

// The help screen shown on its own, as the level screen's link shows it.
struct HelpScreen {
    HelpScreen() { ShowAndWait(&windows.Auswahlform->HilfeForm()); }
    ProgramWindows windows;
};

// Whether the help screen existed when the first paint of a window began.
class HelpAtFirstPaint final : public QObject {
public:
    explicit HelpAtFirstPaint(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~HelpAtFirstPaint() override { qApp->removeEventFilter(this); }
    HelpAtFirstPaint(const HelpAtFirstPaint&) = delete;
    HelpAtFirstPaint& operator=(const HelpAtFirstPaint&) = delete;

    std::optional<bool> Existed; // none while the window has not painted

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!Existed && event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == window_)
            Existed = HelpForm() != nullptr;
        return false;
    }

private:
    QWidget* window_;
};

// The lines of the credits box.
QStringList Credits() {
    return ControlNamed<QPlainTextEdit>(HelpForm(), "Memo2")
        ->toPlainText()
        .split(QLatin1Char('\n'));
}

TImage* Symbol(const QString& name) {
    auto* symbol = HelpForm()->findChild<TImage*>(name);
    if (!symbol)
        qFatal("no symbol %s", qPrintable(name));
    return symbol;
}

QStringList Descriptions() {
    return {ControlNamed<TLabel>(HelpForm(), "Label1")->text(),
            ControlNamed<TLabel>(HelpForm(), "Label3")->text(),
            ControlNamed<TLabel>(HelpForm(), "Label4")->text()};
}

} // namespace

class TestHelpScreen : public QObject {
    Q_OBJECT
private slots:
    // Caption, size, frame, light blue window and text boxes, the labels.
    void layout();
    // Every symbol with the picture of its number, 50 x 50, in its place.
    void symbols_data();
    void symbols();
    // The instructions in their order, a line per level, nine lines of
    // credits, all visible.
    void texts();
    // The doves fill the three labels with their texts, letter for letter.
    // The pointer never changes.
    void hover();
    // Every symbol fills them with a description of its own that fits the
    // screen, and the pointer never changes; an event's logo names its year,
    // the car the makers' web address of the credits.
    void everySymbolDescribed();
    // The background and both (disabled) text boxes bring back the invitation.
    void backToInvitation_data();
    void backToInvitation();
    // The description is still there at the next showing.
    void keepsDescriptionBetweenShowings();
    // "- ? -" on the level screen opens help; after it the level screen still
    // waits and returns the level clicked.
    void openedFromLevelScreen();
    // Return and Enter close it as Escape does, back to the waiting level screen.
    void keysClose_data();
    void keysClose();
    // Made once at start-up, right after the level screen's first paint and
    // before the main window.
    void madeAfterLevelScreenPainted();
    // "- ? -" before that paint makes it at once, and only once.
    void linkBeforeFirstPaintMakesItAtOnce();
    // Made before the main window even if the level screen never painted.
    void madeBeforeMainWindow();
};

void TestHelpScreen::layout() {
    HelpScreen screen;
    QCOMPARE(HelpForm()->windowTitle(), QStringLiteral("Hilfe"));
    QCOMPARE(HelpForm()->size(), QSize(565, 521));
    QVERIFY(HelpForm()->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(HelpForm()->windowFlags() &
              (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(HelpForm()->windowType(), Qt::Dialog);
    QCOMPARE(HelpForm()->parentWidget(), nullptr);
    for (auto [panel, memo, geometry] :
         {std::tuple{ControlNamed<QFrame>(HelpForm(), "Panel1"),
                     ControlNamed<QPlainTextEdit>(HelpForm(), "Memo1"), QRect(8, 8, 545, 169)},
          std::tuple{ControlNamed<QFrame>(HelpForm(), "Panel2"),
                     ControlNamed<QPlainTextEdit>(HelpForm(), "Memo2"), QRect(8, 376, 545, 129)}}) {
        QCOMPARE(panel->geometry(), geometry);
        QVERIFY(!memo->isEnabled()); // in its disabled panel: no focus, no scrolling
        QCOMPARE(memo->parentWidget(), panel);
        QCOMPARE(memo->geometry(), panel->rect());
        QVERIFY(memo->isReadOnly());
        QVERIFY(!memo->verticalScrollBar()->isVisible());
        QVERIFY(!memo->horizontalScrollBar()->isVisible());
        // Light blue behind the text, at the right end where no line reaches.
        QCOMPARE(ColourAt(HelpForm(), geometry.topRight() + QPoint(-10, geometry.height() / 2)),
                 Style::FieldBlue);
    }
    QCOMPARE(ColourAt(HelpForm(), QPoint(560, 200)), Style::FieldBlue); // the window itself
    CheckLabels(HelpForm(), {{"Label1", PointAtASymbol, {16, 312}, Style::SansSerif(16, true)},
                             {"Label3", QString(), {16, 336}, Style::SansSerif(11)},
                             {"Label4", QString(), {16, 352}, Style::SansSerif(11)}});
    // Escape closes it, and so does its close button (the close the window
    // system sends for it).
    QTest::keyClick(HelpForm()->windowHandle(), Qt::Key_Escape);
    QVERIFY(!HelpForm()->isVisible());
    ShowAndWait(HelpForm());
    QCloseEvent closeButton;
    QCoreApplication::sendEvent(HelpForm()->windowHandle(), &closeButton);
    QVERIFY(!HelpForm()->isVisible());
}

void TestHelpScreen::symbols_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("picture");
    const int years[] = {2005, 2002, 2000, 1997, 1995, 1993, 1991, 1989, 1987, 1985};
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("Image%1").arg(years[i]);
        QTest::newRow(qPrintable(name)) << name << QRect(16 + 52 * i, 184, 50, 50) << years[i]
                                        << Pictures::BitmapPath(years[i]);
    }
    QTest::newRow("ImageTaube") << "ImageTaube" << QRect(16, 248, 50, 50) << 1
                                << Pictures::BitmapPath(105);
    QTest::newRow("Image2006") << "Image2006" << QRect(68, 248, 50, 50) << 2006
                               << Pictures::BitmapPath(2006);
    QTest::newRow("AutoBild") << "AutoBild" << QRect(392, 248, 138, 52) << 2
                              << Pictures::LayoutPicturePath(Pictures::Car);
}

void TestHelpScreen::symbols() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(int, tag);
    QFETCH(QString, picture);
    HelpScreen screen;
    TImage* symbol = Symbol(name);
    CheckPictures(HelpForm(), {{qPrintable(name), geometry,
                                tag == 2 ? TImage::Fit::Natural : TImage::Fit::Proportional,
                                TImage::Key::Transparent, Pictures::ReadPicture(picture, "bmp")}});
    // Shrunk to 50 pixels, the logos' years stay legible.
    if (tag != 2)
        QCOMPARE(symbol->GetShrink(), TImage::Shrink::Smooth);
    // The keyed corner shows the light blue window through.
    QCOMPARE(ColourAt(HelpForm(), geometry.topLeft()), Style::FieldBlue);
}

void TestHelpScreen::texts() {
    HelpScreen screen;
    const QStringList instructions =
        ControlNamed<QPlainTextEdit>(HelpForm(), "Memo1")->toPlainText().split(QLatin1Char('\n'));
    // A heading underlined with dashes, how to catch and lose lives, a line
    // per level in the level table's order, then how to pause.
    QCOMPARE(instructions.size(), 12);
    QCOMPARE(instructions.first(), QStringLiteral("Spielanleitung:"));
    QCOMPARE(instructions[1], QString(42, QLatin1Char('-')));
    for (int blank : {4, 10})
        QVERIFY2(instructions[blank].isEmpty(), qPrintable(instructions[blank]));
    for (int line : {2, 3, 5})
        QVERIFY2(!instructions[line].trimmed().isEmpty(), qPrintable(QString::number(line)));
    for (std::size_t i = 0; i < Levels::All.size(); ++i) {
        // Each opens with the players' name in quotes; the middle levels name
        // the logo they add.
        const QString& line = instructions[6 + static_cast<int>(i)];
        QVERIFY2(line.startsWith(QLatin1Char('"')) && line.count(QLatin1Char('"')) == 2,
                 qPrintable(line));
        if (i == 1 || i == 2)
            QVERIFY2(line.endsWith(QString::number(Levels::All[i].year)), qPrintable(line));
    }
    QCOMPARE(instructions.last(), QStringLiteral("Pause mit [Leertaste]"));
    const QStringList credits = Credits();
    QCOMPARE(credits.size(), 9);
    QVERIFY(credits.contains(QStringLiteral("Brunnfeld")));
    QVERIFY(credits.contains(QStringLiteral("www.morvani-brunnfeld.de")));
    // Every line fits the box: nothing to scroll to.
    QCOMPARE(ControlNamed<QPlainTextEdit>(HelpForm(), "Memo1")->verticalScrollBar()->maximum(), 0);
    QCOMPARE(ControlNamed<QPlainTextEdit>(HelpForm(), "Memo2")->verticalScrollBar()->maximum(), 0);
}

void TestHelpScreen::everySymbolDescribed() {
    HelpScreen screen;
    const QStringList symbols = {
        QStringLiteral("Image2005"), QStringLiteral("Image2002"),  QStringLiteral("Image2000"),
        QStringLiteral("Image1997"), QStringLiteral("Image1995"),  QStringLiteral("Image1993"),
        QStringLiteral("Image1991"), QStringLiteral("Image1989"),  QStringLiteral("Image1987"),
        QStringLiteral("Image1985"), QStringLiteral("ImageTaube"), QStringLiteral("Image2006"),
        QStringLiteral("AutoBild")};
    QSet<QStringList> seen;
    for (const QString& symbol : symbols) {
        Hover(Symbol(symbol));
        const QStringList description = Descriptions();
        QVERIFY2(description[0] != PointAtASymbol && !description[0].isEmpty(), qPrintable(symbol));
        QVERIFY2(!description[1].trimmed().isEmpty(), qPrintable(symbol));
        QVERIFY2(!description[2].isEmpty(), qPrintable(symbol)); // a blank at least
        QCOMPARE(LabelsCutOff(HelpForm()), QStringList());
        QVERIFY(!HelpForm()->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(PointerShape(), Qt::ArrowCursor);
        QVERIFY2(!seen.contains(description), qPrintable(symbol));
        seen.insert(description);
        // An event's logo names its year (the 1984 handing-over is the 1985 picture).
        const QString year = symbol.mid(5);
        if (symbol.startsWith(QLatin1String("Image1")) || symbol == QLatin1String("Image2005") ||
            symbol == QLatin1String("Image2002") || symbol == QLatin1String("Image2000"))
            QVERIFY2(description[0].contains(year == QLatin1String("1985") ? QStringLiteral("1984")
                                                                           : year),
                     qPrintable(description[0]));
        if (symbol == QLatin1String("AutoBild"))
            QVERIFY2(description[1].endsWith(QLatin1Char(' ') + Credits().last()),
                     qPrintable(description[1]));
    }
}

void TestHelpScreen::hover() {
    HelpScreen screen;
    Hover(Symbol(QStringLiteral("ImageTaube")));
    QCOMPARE(Descriptions(),
             (QStringList{QStringLiteral("Bonus:"), QStringLiteral("Das Logo des Jubeljahres 2000"),
                          QStringLiteral("- erhöht die Zahl der \"Leben\"")}));
    QCOMPARE(LabelsCutOff(HelpForm()), QStringList());
    QVERIFY(!HelpForm()->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(PointerShape(), Qt::ArrowCursor);
}

void TestHelpScreen::backToInvitation_data() {
    QTest::addColumn<QString>("over");
    QTest::addColumn<QPoint>("at"); // in the window
    QTest::newRow("background") << "window" << QPoint(560, 200);
    QTest::newRow("background between symbols") << "window" << QPoint(250, 270);
    QTest::newRow("instructions") << "Memo1" << QPoint(300, 60);
    QTest::newRow("credits") << "Memo2" << QPoint(300, 450);
}

void TestHelpScreen::backToInvitation() {
    QFETCH(QString, over);
    QFETCH(QPoint, at);
    HelpScreen screen;
    Hover(ControlNamed<TImage>(HelpForm(), "Image2002"));
    QVERIFY(ControlNamed<TLabel>(HelpForm(), "Label1")->text().contains(QLatin1String("2002")));
    if (over == QLatin1String("window"))
        QCOMPARE(HelpForm()->childAt(at), nullptr);
    else
        QVERIFY(HelpForm()->findChild<QWidget*>(over)->isAncestorOf(HelpForm()->childAt(at)));
    Hover(HelpForm(), at);
    QCOMPARE(Descriptions(), (QStringList{PointAtASymbol, QString(), QString()}));
    QVERIFY(!HelpForm()->testAttribute(Qt::WA_SetCursor));
}

void TestHelpScreen::keepsDescriptionBetweenShowings() {
    ProgramWindows windows;
    LevelForm()->HilfeForm();
    QStringList atFirstShowing;
    WhenModal([&atFirstShowing](QWidget*) {
        Hover(ControlNamed<TImage>(HelpForm(), "Image1991"));
        atFirstShowing = Descriptions();
        HelpForm()->close();
    });
    HelpForm()->exec();
    QVERIFY2(atFirstShowing.value(0).contains(QLatin1String("1991")),
             qPrintable(atFirstShowing.join(QLatin1Char('|'))));
    QStringList atSecondShowing;
    WhenModal([&atSecondShowing](QWidget*) {
        atSecondShowing = Descriptions();
        HelpForm()->close();
    });
    HelpForm()->exec();
    QCOMPARE(atSecondShowing, atFirstShowing);
}

void TestHelpScreen::openedFromLevelScreen() {
    ProgramWindows windows;
    QWidget* helpShown = nullptr;
    bool levelVisibleBehind = false;
    QWidget* modalAfterHelp = nullptr;
    WhenModal([&](QWidget*) {
        WhenModal([&](QWidget* help) {
            helpShown = help;
            levelVisibleBehind = LevelForm()->isVisible();
            help->close();
        });
        Click(
            ControlNamed<TLabel>(LevelForm(), "Label4")); // returns once the help screen is closed
        modalAfterHelp = QApplication::activeModalWidget();
        Click(ControlNamed<TImage>(LevelForm(), "RLK2000IMAGE"));
    });
    QCOMPARE(ChosenLevel(), std::optional(3));
    QCOMPARE(helpShown, HelpForm());
    QVERIFY(levelVisibleBehind);
    QCOMPARE(modalAfterHelp, LevelForm());
    QVERIFY(!HelpForm()->isVisible());
}

void TestHelpScreen::keysClose_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
}

void TestHelpScreen::keysClose() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ProgramWindows windows;
    QWidget* modalAfterHelp = nullptr;
    WhenModal([&](QWidget*) {
        WhenModal([&](QWidget* help) {
            QTest::keyClick(help->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        });
        Click(
            ControlNamed<TLabel>(LevelForm(), "Label4")); // returns once the help screen is closed
        modalAfterHelp = QApplication::activeModalWidget();
        Click(ControlNamed<TImage>(LevelForm(), "RLK2002IMAGE"));
    });
    QCOMPARE(ChosenLevel(), std::optional(2));
    QCOMPARE(modalAfterHelp, LevelForm());
    QVERIFY(!HelpForm()->isVisible());
}

void TestHelpScreen::madeAfterLevelScreenPainted() {
    ProgramWindows windows;
    QVERIFY(!HelpForm());
    HelpAtFirstPaint watch(LevelForm());
    bool madeAfterPaint = false;
    WhenModal([&](QWidget* level) {
        QVERIFY(QTest::qWaitForWindowExposed(level));
        madeAfterPaint = QTest::qWaitFor([] { return HelpForm() != nullptr; });
        Click(ControlNamed<TImage>(LevelForm(), "RLK2005IMAGE"));
    });
    QCOMPARE(ChosenLevel(), std::optional(1));
    QCOMPARE(watch.Existed, std::optional<bool>(false));
    QVERIFY(madeAfterPaint);
    THilfeForm* const made = HelpForm();
    windows.CreateMainWindow(Levels::Id::Lowest());
    QCOMPARE(HelpForm(), made);
}

void TestHelpScreen::linkBeforeFirstPaintMakesItAtOnce() {
    ProgramWindows windows;
    QVERIFY(!HelpForm());
    QWidget* shown = nullptr;
    WhenModal([&](QWidget* help) {
        shown = help;
        help->close();
    });
    LevelForm()->Label4Click();
    QVERIFY(shown);
    QCOMPARE(shown, HelpForm());
    // The level screen's first paint makes no second one.
    ShowAndWait(LevelForm());
    QTest::qWait(50);
    QCOMPARE(HelpForm(), shown);
    LevelForm()->hide();
}

void TestHelpScreen::madeBeforeMainWindow() {
    ProgramWindows windows;
    QVERIFY(!HelpForm());
    windows.CreateMainWindow(Levels::Id::Lowest());
    QVERIFY(HelpForm());
}

MORVANI_TEST_MAIN(TestHelpScreen)
#include "test_help_screen.moc"
