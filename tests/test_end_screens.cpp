// The two end screens: the success screen and the game-over screen with the
// score line, the entries kept for the next game, and their results.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"
#include "windows/UGamOver.h"
#include "windows/UGeschafft.h"
#include "windows/Unit1.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QWindow>

namespace {
// Click the check box until it shows `checked`, as the player would.
// The screen stays open after this, so a box that does not follow ends the
// test program rather than send a score.
void SetOnline(bool checked) {
    if (ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->isChecked() != checked)
        Click(ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX"), QPoint(6, 8));
    if (ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->isChecked() != checked)
        qFatal("the check box did not follow the click");
}

// Typed letter by letter into `widget`, umlauts too.
void TypeLetters(QWidget* widget, const QString& text) {
    for (QChar letter : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(letter.toUpper().unicode()),
                            QString(letter), Qt::NoModifier);
}

// The player empties an edit and types a new text into it.
void TypeInto(QLineEdit* edit, const QString& text) {
    Click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    TypeLetters(edit, text);
}

QPoint Centre(const QRect& rect) {
    return rect.topLeft() + QPoint(rect.width() / 2, rect.height() / 2);
}
} // namespace

class TestEndScreens : public QObject {
    Q_OBJECT
private slots:
    // Caption, size, frame, texts and the continue button in their places.
    void successLayout();
    // Over the continue button "Auf nach Sydney!" and the hand; over the
    // background an empty text and the arrow.
    void successHover();
    // The continue button is the only way on: result 2.
    void successContinues();
    // The hover text is still there at the next showing.
    void successKeepsHoverText();
    // A double click on the field as the car reaches its goal: its second
    // half lands on the continue button that has just appeared, and stays there.
    void successIgnoresStrayDoubleClick();
    // Return and Enter continue as the button does; a Return held down since
    // before the screen opened does not, and Escape still does nothing.
    void successReturnContinues_data();
    void successReturnContinues();

    // Every control in place with its start text; light blue check box, ticked.
    void gameOverLayout();
    // Name, community, check box: the order of the Tab key.
    void gameOverTabOrder();
    // The screen opens on the name, and an edit selects its whole text
    // however it gets the focus: what the player types replaces it.
    void gameOverEditSelectsAll_data();
    void gameOverEditSelectsAll();
    // A second click into the edit that has the focus places the cursor
    // where it lands, as in any edit.
    void gameOverSecondClickPlacesCursor();
    // Return and Enter lead on as the button does, wherever the focus is;
    // the entries stay as typed, and Escape still does nothing.
    void gameOverReturnLeadsOn_data();
    void gameOverReturnLeadsOn();
    // Hand over the retry button, arrow over the background.
    void gameOverHover();
    // Each showing shows the score as it is then, also zero and negative.
    void gameOverScoreLine_data();
    void gameOverScoreLine();
    // Each edit takes 40 characters, typed or pasted: what the list keeps.
    void gameOverEditsTakeForty_data();
    void gameOverEditsTakeForty();
    // Name, community and check box keep what the player entered.
    void gameOverKeepsEntries();

    // Either end screen: centred over the main window at first, then where
    // the player left it.
    void placement_data();
    void placement();
};

void TestEndScreens::successLayout() {
    GameFixture game;
    ShowAndWait(SuccessForm());
    CheckButtonlessScreen(SuccessForm(), QStringLiteral("Glückwunsch"), QSize(344, 151));
    QCOMPARE(SuccessForm()->parentWidget(), Form());
    CheckPictures(SuccessForm(), {ScreenBackground(QSize(344, 151)),
                                  {"SydneyImage", QRect(256, 64, 73, 73), TImage::Fit::Stretch,
                                   TImage::Key::Transparent, Picture(Pictures::NextEventLogo)}});
    const QFont font = Style::SansSerif(19, true);
    CheckLabels(SuccessForm(),
                {{"Label1", QStringLiteral("Alles klar."), {8, 8}, font},
                 {"Label3", QStringLiteral("Der Ravelintreff kann kommen!"), {8, 32}, font},
                 {"Label2", QString(), {16, 104}, font}});
    QCOMPARE(LabelsCutOff(SuccessForm()), QStringList());
    // The keyed corners of the logo show the background through.
    CheckKeyedCornerShowsBeneath(SuccessForm(), ControlNamed<TImage>(SuccessForm(), "SydneyImage"),
                                 ControlNamed<TImage>(SuccessForm(), "MainImage"));
}

void TestEndScreens::successHover() {
    GameFixture game;
    ShowAndWait(SuccessForm());
    Hover(ControlNamed<TImage>(SuccessForm(), "SydneyImage"));
    QCOMPARE(ControlNamed<TLabel>(SuccessForm(), "Label2")->text(),
             QStringLiteral("Auf nach Sydney!"));
    QCOMPARE(PointerShape(), Qt::PointingHandCursor);
    QCOMPARE(LabelsCutOff(SuccessForm()), QStringList());
    Hover(ControlNamed<TImage>(SuccessForm(), "MainImage"), QPoint(200, 140));
    QCOMPARE(ControlNamed<TLabel>(SuccessForm(), "Label2")->text(), QString());
    QCOMPARE(PointerShape(), Qt::ArrowCursor);
}

void TestEndScreens::successContinues() {
    GameFixture game;
    bool escapeIgnored = false;
    bool closed = false;
    WhenModal([&escapeIgnored, &closed](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        Click(ControlNamed<TImage>(SuccessForm(), "MainImage"), QPoint(100, 120));
        escapeIgnored = modal->isVisible();
        Click(ControlNamed<TImage>(SuccessForm(), "SydneyImage"), QPoint(0, 0)); // a keyed corner
        closed = ClosedByThePlayer(modal);
    });
    QCOMPARE(SuccessForm()->Run(), ModalResult::Back);
    QVERIFY(escapeIgnored);
    QVERIFY(closed);
}

void TestEndScreens::successKeepsHoverText() {
    GameFixture game;
    WhenModal([](QWidget*) { Click(ControlNamed<TImage>(SuccessForm(), "SydneyImage")); });
    QCOMPARE(SuccessForm()->Run(), ModalResult::Back);
    QString textAtSecondShowing;
    WhenModal([&textAtSecondShowing](QWidget*) {
        textAtSecondShowing = ControlNamed<TLabel>(SuccessForm(), "Label2")->text();
        Click(ControlNamed<TImage>(SuccessForm(), "SydneyImage"));
    });
    QCOMPARE(SuccessForm()->Run(), ModalResult::Back);
    QCOMPARE(textAtSecondShowing, QStringLiteral("Auf nach Sydney!"));
}

void TestEndScreens::gameOverLayout() {
    GameFixture game;
    QCOMPARE(ControlNamed<TLabel>(GameOverForm(), "PunkteLBL")->text(),
             QStringLiteral("Deine Punktzahl")); // not yet shown
    ShowAndWait(GameOverForm());
    CheckButtonlessScreen(GameOverForm(), QStringLiteral("Game Over"), QSize(443, 181));
    QCOMPARE(GameOverForm()->parentWidget(), Form());
    CheckPictures(GameOverForm(), {ScreenBackground(QSize(443, 181)),
                                   {"RetryImage", QRect(336, 40, 73, 73), TImage::Fit::Stretch,
                                    TImage::Key::Transparent, Picture(Pictures::FiveDoves)}});
    const QFont small = Style::SansSerif(11);
    CheckLabels(GameOverForm(), {{"Label1",
                                  QStringLiteral("Weiter so! Du bist auf dem richtigen Weg!"),
                                  {24, 16},
                                  Style::SansSerif(19, true)},
                                 {"Label2", QStringLiteral("Name"), {24, 72}, small},
                                 {"Label3", QStringLiteral("Gemeinde"), {24, 96}, small}});
    QCOMPARE(ControlNamed<TLabel>(GameOverForm(), "PunkteLBL")->pos(), QPoint(24, 48));
    QCOMPARE(ControlNamed<TLabel>(GameOverForm(), "PunkteLBL")->font(), small);
    QCOMPARE(ControlNamed<TImage>(GameOverForm(), "RetryImage")->toolTip(),
             QStringLiteral("Punkte online übertragen und neuer Versuch"));
    QCOMPARE(ControlNamed<TImage>(GameOverForm(), "RetryImage")->toolTipDuration(), 2500);
    QCOMPARE(ControlNamed<TEdit>(GameOverForm(), "NameEDIT")->geometry(), QRect(88, 72, 121, 21));
    QCOMPARE(ControlNamed<TEdit>(GameOverForm(), "NameEDIT")->text(), QStringLiteral("Name"));
    QCOMPARE(ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT")->geometry(),
             QRect(88, 96, 121, 21));
    QCOMPARE(ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT")->text(),
             QStringLiteral("Gemeinde"));
    QCOMPARE(ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->geometry(),
             QRect(88, 128, 329, 17));
    QCOMPARE(ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->text(),
             QStringLiteral("Eintrag in online-Highscore-Liste (Internetzugang erforderlich)"));
    QVERIFY(ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->isChecked());
    QCOMPARE(LabelsCutOff(GameOverForm()), QStringList());
    // The check box is light blue, the background behind it is not.
    const QPoint boxTop =
        ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->geometry().topLeft() +
        QPoint(200, 0);
    QCOMPARE(ColourAt(GameOverForm(), boxTop), Style::FieldBlue);
    QVERIFY(ColourAt(ControlNamed<TImage>(GameOverForm(), "MainImage"), boxTop) !=
            Style::FieldBlue);
    // The keyed corners of the doves show the background through.
    CheckKeyedCornerShowsBeneath(GameOverForm(), ControlNamed<TImage>(GameOverForm(), "RetryImage"),
                                 ControlNamed<TImage>(GameOverForm(), "MainImage"));
}

void TestEndScreens::gameOverTabOrder() {
    GameFixture game;
    ShowAndWait(GameOverForm());
    GameOverForm()->activateWindow();
    QTRY_COMPARE(GameOverForm()->focusWidget(), ControlNamed<TEdit>(GameOverForm(), "NameEDIT"));
    QTest::keyClick(GameOverForm()->focusWidget(), Qt::Key_Tab);
    QCOMPARE(GameOverForm()->focusWidget(), ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT"));
    QTest::keyClick(GameOverForm()->focusWidget(), Qt::Key_Tab);
    QCOMPARE(GameOverForm()->focusWidget(), ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX"));
    QTest::keyClick(GameOverForm()->focusWidget(), Qt::Key_Tab);
    QCOMPARE(GameOverForm()->focusWidget(), ControlNamed<TEdit>(GameOverForm(), "NameEDIT"));
}

void TestEndScreens::gameOverEditSelectsAll_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("edit");
    QTest::newRow("screen opens") << "open"
                                  << "NameEDIT";
    QTest::newRow("Tab") << "Tab"
                         << "GemeindeEDIT";
    QTest::newRow("Shift+Tab") << "Shift+Tab"
                               << "NameEDIT";
    QTest::newRow("click") << "click"
                           << "GemeindeEDIT";
    QTest::newRow("click back on the first letter") << "click back"
                                                    << "NameEDIT";
}

void TestEndScreens::gameOverEditSelectsAll() {
    QFETCH(QString, way);
    QFETCH(QString, edit);
    GameFixture game;
    // The game over before left the focus on the check box.
    WhenModal([](QWidget*) {
        ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->setFocus();
        SetOnline(false);
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"));
    });
    QCOMPARE(OpenGameOver(), ModalResult::Next);
    auto* expected = GameOverForm()->findChild<QLineEdit*>(edit);
    const QString before = expected->text();
    bool openedOnName = false, focused = false;
    QString selected, typed;
    WhenModal([&](QWidget* modal) {
        openedOnName = QTest::qWaitFor(
            [] { return ControlNamed<TEdit>(GameOverForm(), "NameEDIT")->hasFocus(); });
        QWindow* window = modal->windowHandle();
        if (way == QLatin1String("Tab")) {
            QTest::keyClick(window, Qt::Key_Tab);
        } else if (way == QLatin1String("Shift+Tab")) {
            QTest::keyClick(window, Qt::Key_Tab);
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (way == QLatin1String("click")) {
            Click(ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT"), QPoint(60, 10));
        } else if (way == QLatin1String("click back")) {
            Click(ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT"), QPoint(60, 10));
            Click(ControlNamed<TEdit>(GameOverForm(), "NameEDIT"), QPoint(4, 10));
        }
        focused = expected->hasFocus();
        selected = expected->selectedText();
        TypeLetters(GameOverForm()->focusWidget(), QStringLiteral("Jürgen"));
        typed = expected->text();
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"),
              QPoint(0, 0)); // not where the next test hovers
    });
    QCOMPARE(OpenGameOver(), ModalResult::Next);
    QVERIFY(openedOnName);
    QVERIFY(focused);
    QCOMPARE(selected, before);
    QCOMPARE(typed, QStringLiteral("Jürgen"));
}

void TestEndScreens::gameOverSecondClickPlacesCursor() {
    GameFixture game;
    QString selectedByFirst, selectedBySecond;
    int cursor = -1, cursorWanted = -1;
    WhenModal([&](QWidget*) {
        SetOnline(false);
        TEdit* edit = ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT");
        Click(edit, QPoint(4, 10));
        selectedByFirst = edit->selectedText();
        // Among the letters, a few in from the text's start.
        const QPoint between(4 + edit->fontMetrics().horizontalAdvance(QStringLiteral("Gem")), 10);
        cursorWanted = edit->cursorPositionAt(between);
        Click(edit, between);
        selectedBySecond = edit->selectedText();
        cursor = edit->cursorPosition();
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"), QPoint(0, 0));
    });
    QCOMPARE(GameOverForm()->Run(), ModalResult::Next);
    QCOMPARE(selectedByFirst, QStringLiteral("Gemeinde"));
    QCOMPARE(selectedBySecond, QString());
    QVERIFY(cursorWanted > 0 && cursorWanted < int(qstrlen("Gemeinde")));
    QCOMPARE(cursor, cursorWanted);
}

void TestEndScreens::gameOverHover() {
    GameFixture game;
    ShowAndWait(GameOverForm());
    Hover(ControlNamed<TImage>(GameOverForm(), "RetryImage"));
    QCOMPARE(PointerShape(), Qt::PointingHandCursor);
    Hover(ControlNamed<TLabel>(GameOverForm(), "Label1")); // passive text: the hand stays
    QCOMPARE(PointerShape(), Qt::PointingHandCursor);
    Hover(ControlNamed<TImage>(GameOverForm(), "MainImage"), QPoint(300, 160));
    QCOMPARE(PointerShape(), Qt::ArrowCursor);
}

void TestEndScreens::gameOverScoreLine_data() {
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("line");
    QTest::newRow("positive") << 1234 << "Deine Punkttzahl: 1234";
    QTest::newRow("zero") << 0 << "Deine Punkttzahl: 0";
    QTest::newRow("negative") << -35 << "Deine Punkttzahl: -35";
}

void TestEndScreens::gameOverScoreLine() {
    QFETCH(int, score);
    QFETCH(QString, line);
    GameFixture game;
    Probe().SetScore(score);
    QString shown;
    bool fits = false;
    bool closed = false;
    WhenModal([&shown, &fits, &closed](QWidget* modal) {
        shown = ControlNamed<TLabel>(GameOverForm(), "PunkteLBL")->text();
        fits = GameOverForm()->rect().contains(
            ControlNamed<TLabel>(GameOverForm(), "PunkteLBL")->geometry());
        SetOnline(false);
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"), QPoint(0, 0)); // a keyed corner
        closed = ClosedByThePlayer(modal);
    });
    QCOMPARE(OpenGameOver(), ModalResult::Next);
    QCOMPARE(shown, line);
    QVERIFY(fits);
    QVERIFY(closed);
}

void TestEndScreens::gameOverKeepsEntries() {
    GameFixture game;
    Probe().SetScore(275);
    WhenModal([](QWidget*) {
        TypeInto(ControlNamed<TEdit>(GameOverForm(), "NameEDIT"), QStringLiteral("Jörg"));
        TypeInto(ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT"), QStringLiteral("St. Ulrich"));
        SetOnline(false);
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"));
    });
    QCOMPARE(OpenGameOver(), ModalResult::Next);

    Probe().SetScore(-10);
    QString name, community, line;
    bool online = true;
    WhenModal([&](QWidget*) {
        name = ControlNamed<TEdit>(GameOverForm(), "NameEDIT")->text();
        community = ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT")->text();
        online = ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->isChecked();
        line = ControlNamed<TLabel>(GameOverForm(), "PunkteLBL")->text();
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"));
    });
    QCOMPARE(OpenGameOver(), ModalResult::Next);
    QCOMPARE(name, QStringLiteral("Jörg"));
    QCOMPARE(community, QStringLiteral("St. Ulrich"));
    QVERIFY(!online);
    QCOMPARE(line, QStringLiteral("Deine Punkttzahl: -10"));
}

void TestEndScreens::gameOverEditsTakeForty_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("pasted");
    QTest::newRow("name typed") << "NameEDIT" << false;
    QTest::newRow("name pasted") << "NameEDIT" << true;
    QTest::newRow("community typed") << "GemeindeEDIT" << false;
    QTest::newRow("community pasted") << "GemeindeEDIT" << true;
}

void TestEndScreens::gameOverEditsTakeForty() {
    QFETCH(QString, edit);
    QFETCH(bool, pasted);
    GameFixture game;
    const QString longer = QStringLiteral("Jugendgruppe St. Ulrich zu Brunnfeld Süd und Nord");
    QString kept;
    WhenModal([&](QWidget*) {
        auto* field = GameOverForm()->findChild<QLineEdit*>(edit);
        if (pasted) {
            QApplication::clipboard()->setText(longer);
            Click(field);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        } else {
            TypeInto(field, longer);
        }
        kept = field->text();
        SetOnline(false);
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"));
    });
    QCOMPARE(GameOverForm()->Run(), ModalResult::Next);
    QCOMPARE(kept, longer.left(40));
}

void TestEndScreens::placement_data() {
    QTest::addColumn<bool>("success");
    QTest::newRow("success") << true;
    QTest::newRow("game over") << false;
}

void TestEndScreens::placement() {
    QFETCH(bool, success);
    GameFixture game;
    TScreen* const screen = success ? static_cast<TScreen*>(SuccessForm()) : GameOverForm();
    TImage* const onward = success ? ControlNamed<TImage>(SuccessForm(), "SydneyImage")
                                   : ControlNamed<TImage>(GameOverForm(), "RetryImage");
    const ModalResult result = success ? ModalResult::Back : ModalResult::Next;
    Form()->move(-200, -120); // away from the desktop's centre
    QPoint firstCentre;
    bool dragged = false;
    WhenModal([&, success](QWidget*) {
        firstCentre = Centre(screen->geometry());
        screen->windowHandle()->setPosition(30, 40); // the player drags it
        dragged =
            QTest::qWaitFor([screen] { return screen->geometry().topLeft() == QPoint(30, 40); });
        if (!success)
            SetOnline(false);
        Click(onward);
    });
    QCOMPARE(screen->Run(), result);
    // Centred over the main window, give or take the frame Qt allows for.
    QVERIFY(dragged);
    QVERIFY2((firstCentre - Centre(Form()->geometry())).manhattanLength() <= 60,
             qPrintable(QStringLiteral("%1,%2").arg(firstCentre.x()).arg(firstCentre.y())));
    QPoint secondPosition;
    WhenModal([&](QWidget*) {
        secondPosition = screen->geometry().topLeft();
        Click(onward);
    });
    QCOMPARE(screen->Run(), result);
    QCOMPARE(secondPosition, QPoint(30, 40));
}

void TestEndScreens::successIgnoresStrayDoubleClick() {
    GameFixture game;
    ScriptedRandom draws(TheGame());
    ShowAndWait(SuccessForm()); // from now on it reappears here
    const QPoint button =
        ControlNamed<TImage>(SuccessForm(), "SydneyImage")
            ->mapToGlobal(ControlNamed<TImage>(SuccessForm(), "SydneyImage")->rect().center());
    SuccessForm()->hide();
    const QPoint onDesktop = FirstHalfOfDoubleClick(Form(), Form()->mapFromGlobal(button));
    bool stillOpen = false, onButton = false;
    WhenModal([&stillOpen, &onButton, onDesktop](QWidget*) {
        // The screen is back where it was: the second half lands on its button.
        const TImage* sydney = ControlNamed<TImage>(SuccessForm(), "SydneyImage");
        onButton = sydney->rect().contains(sydney->mapFromGlobal(onDesktop));
        SecondHalfOfDoubleClick(SuccessForm(), onDesktop);
        stillOpen = SuccessForm()->isVisible();
        Click(ControlNamed<TImage>(SuccessForm(), "SydneyImage"));
    });
    Probe().SetGoal(Rules::CarPosition(TheGame().SpawnCount() + 1)); // the next symbol wins
    draws.Script({0, 0, Kind2005, 0});
    Form()->Timer1Timer();
    QVERIFY(onButton);
    QVERIFY(stillOpen);
    QCOMPARE(TheGame().GoalLeft(), Rules::EndlessGoal);
}

void TestEndScreens::successReturnContinues_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("continues");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true;
    QTest::newRow("Return held down")
        << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false;
    // Only the plain key leads on.
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false
                                  << false;
}

void TestEndScreens::successReturnContinues() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, held);
    QFETCH(bool, continues);
    GameFixture game;
    bool escapeIgnored = false, continued = false;
    WhenModal([&](QWidget* modal) {
        QWindow* window = modal->windowHandle();
        QTest::keyClick(window, Qt::Key_Escape);
        escapeIgnored = modal->isVisible();
        const auto pressedWith = Qt::KeyboardModifiers(modifiers);
        QTest::simulateEvent(window, true, key, pressedWith, QStringLiteral("\r"), held);
        QTest::simulateEvent(window, false, key, pressedWith, QStringLiteral("\r"), held);
        continued = !modal->isVisible();
        if (!continued)
            Click(ControlNamed<TImage>(SuccessForm(), "SydneyImage"));
    });
    QCOMPARE(SuccessForm()->Run(), ModalResult::Back);
    QVERIFY(escapeIgnored);
    QCOMPARE(continued, continues);
}

void TestEndScreens::gameOverReturnLeadsOn_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::newRow("Return in the name") << "NameEDIT" << int(Qt::Key_Return);
    QTest::newRow("Enter in the community") << "GemeindeEDIT" << int(Qt::Key_Enter);
    QTest::newRow("Return on the check box") << "OnlineCBOX" << int(Qt::Key_Return);
}

void TestEndScreens::gameOverReturnLeadsOn() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    GameFixture game;
    bool escapeIgnored = false, ledOn = false;
    WhenModal([&](QWidget* modal) {
        SetOnline(false);
        TypeInto(ControlNamed<TEdit>(GameOverForm(), "NameEDIT"), QStringLiteral("Jörg"));
        GameOverForm()->findChild<QWidget*>(focus)->setFocus();
        QWindow* window = modal->windowHandle();
        QTest::keyClick(window, Qt::Key_Escape);
        escapeIgnored = modal->isVisible();
        QTest::keyClick(window, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        ledOn = !modal->isVisible();
        if (!ledOn)
            Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"), QPoint(0, 0));
    });
    QCOMPARE(OpenGameOver(), ModalResult::Next);
    QVERIFY(escapeIgnored);
    QVERIFY(ledOn);
    QCOMPARE(ControlNamed<TEdit>(GameOverForm(), "NameEDIT")->text(), QStringLiteral("Jörg"));
    QVERIFY(!ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->isChecked());
}

MORVANI_TEST_MAIN(TestEndScreens)
#include "test_end_screens.moc"
