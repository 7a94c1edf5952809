// A long session under a seeded random player, with the game's invariants
// checked after every step: clicks on and beside symbols, double clicks,
// pauses, aborts answered both ways, wins into endless mode, losses and new
// games at every level. The test makes every tick itself, so a run is the same
// every time; the seeds of a row reproduce it.

#include "TestSupport.h"

#include "assets/TImage.h"
#include "game/Rules.h"
#include "windows/UAuswahl.h"
#include "windows/UGamOver.h"
#include "windows/UGeschafft.h"
#include "windows/Unit1.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <set>

namespace {

// The real timer never ticks: the soak makes every tick itself. The game
// still starts and stops it, and the soak checks that it does so rightly.
class TimerHeld final : public QObject {
public:
    explicit TimerHeld(QObject* timer) : timer_(timer) { timer_->installEventFilter(this); }
    ~TimerHeld() override { timer_->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Timer; }

private:
    QObject* timer_;
};

struct Tally {
    long ticks = 0;
    long endlessTicks = 0;
    long catches = 0;
    long doubleClicks = 0;
    long clicksBeside = 0;
    long pauses = 0;
    long abortsYes = 0;
    long abortsNo = 0;
    long wins = 0;
    std::array<long, 5> lossesAtLevel{}; // by TheGame().Level().Number(), 1 to 4
    std::array<long, 5> gamesAtLevel{};  // new games chosen on the level screen
};

// Answers the end screens and the level screen whenever one is open, as the
// player would: the game-over screen without sending anything, the success
// screen on into endless mode, and a level chosen at random. (The abort
// question is answered by the step that asks it.)
class ScreenAnswerer final : public QObject {
public:
    ScreenAnswerer(std::mt19937& player, Tally& tally) : player_(player), tally_(tally) {
        connect(&poll_, &QTimer::timeout, this, &ScreenAnswerer::Answer);
        poll_.start(0);
    }
    bool NewGame = false; // the level screen was answered since this was last cleared

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || qobject_cast<QMessageBox*>(modal))
            return;
        if (modal == GameOverForm()) {
            ++tally_.lossesAtLevel[size_t(std::clamp(TheGame().Level().Number(), 0, 4))];
            ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")
                ->setChecked(false); // nothing is sent, no browser opens
            Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"));
        } else if (modal == SuccessForm()) {
            ++tally_.wins;
            Click(ControlNamed<TImage>(SuccessForm(), "SydneyImage"));
        } else if (modal == LevelForm()) {
            TImage* const buttons[] = {ControlNamed<TImage>(LevelForm(), "RLK2005IMAGE"),
                                       ControlNamed<TImage>(LevelForm(), "RLK2002IMAGE"),
                                       ControlNamed<TImage>(LevelForm(), "RLK2000IMAGE"),
                                       ControlNamed<TImage>(LevelForm(), "RLKallesIMAGE")};
            const int level = std::uniform_int_distribution<int>(1, 4)(player_);
            ++tally_.gamesAtLevel[size_t(level)];
            NewGame = true;
            Click(buttons[level - 1]);
        } else {
            qFatal("the soak met a screen it cannot answer: %s", modal->metaObject()->className());
        }
    }

    std::mt19937& player_;
    Tally& tally_;
    QTimer poll_;
};

// The offscreen platform says on every screen shown that it cannot raise it;
// over a long session that would bury whatever else the log says.
QtMessageHandler testLog = nullptr;
void WithoutOffscreenRemarks(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        testLog(type, context, message);
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    // Keeps the log readable (see WithoutOffscreenRemarks).
    void initTestCase() { testLog = qInstallMessageHandler(WithoutOffscreenRemarks); }
    // 50,000 ticks a row, 200,000 in all, of random play: after every step each
    // list entry has its one widget on the field and nothing else is left
    // there, lives stay 0 to 5, the pressure never drops below 0, the score is
    // the sum of the catches of this game, and the timer runs unless paused.
    void soak_data();
    void soak();

private:
    // One move of the player: a tick, a press, a key.
    void Step();
    void TickOnce();
    void ClickOnSymbol(bool doubleClick);
    void ClickBesideSymbol();
    void TogglePause();
    void Abort();
    void NearTheGoal();
    void CheckInvariants();

    // The point of a symbol that the player aims at, inside the visible field.
    std::optional<QPoint> PointOn(const TBierFlasche& symbol);
    const TBierFlasche* PickSymbol();
    int Draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(player_); }

    std::mt19937 player_;
    Tally tally_;
    ScreenAnswerer* answerer_ = nullptr;
    qint64 expectedScore_ = 0;
    bool paused_ = false;
    int pauseSteps_ = 0;
    // Symbols on the field before a press, and what each is worth.
    std::vector<std::pair<std::uint64_t, int>> before_; // layer and points
};

void TestSoak::soak_data() {
    QTest::addColumn<int>("firstLevel");
    QTest::addColumn<unsigned>("gameSeed");
    QTest::addColumn<unsigned>("playerSeed");
    QTest::addColumn<long>("ticks");
    QTest::newRow("from level 1") << 1 << 1985u << 2005u << 50000L;
    QTest::newRow("from level 2") << 2 << 1987u << 2002u << 50000L;
    QTest::newRow("from level 3") << 3 << 1989u << 2000u << 50000L;
    QTest::newRow("from level 4") << 4 << 1991u << 1997u << 50000L;
}

void TestSoak::soak() {
    QFETCH(int, firstLevel);
    QFETCH(unsigned, gameSeed);
    QFETCH(unsigned, playerSeed);
    QFETCH(long, ticks);
    QElapsedTimer clock;
    clock.start();

    BrowserStandIn browser;
    GameFixture game(firstLevel);
    ScriptedRandom chance(TheGame(), gameSeed);
    TimerHeld held(Form()->Timer1);
    player_.seed(playerSeed);
    tally_ = Tally{};
    ScreenAnswerer answerer(player_, tally_);
    answerer_ = &answerer;
    expectedScore_ = 0;
    paused_ = false;
    pauseSteps_ = 0;
    Form()->Timer1->start(); // the game runs; every tick is ours

    while (tally_.ticks < ticks) {
        Step();
        if (QTest::currentTestFailed())
            return;
        CheckInvariants();
        if (QTest::currentTestFailed())
            return;
    }

    qInfo("%ld ticks (%ld endless), %ld catches, %ld double clicks, %ld clicks beside, %ld pauses, "
          "aborts %ld yes / %ld no, %ld wins, losses at levels 1-4: %ld %ld %ld %ld, %.1f s",
          tally_.ticks, tally_.endlessTicks, tally_.catches, tally_.doubleClicks,
          tally_.clicksBeside, tally_.pauses, tally_.abortsYes, tally_.abortsNo, tally_.wins,
          tally_.lossesAtLevel[1], tally_.lossesAtLevel[2], tally_.lossesAtLevel[3],
          tally_.lossesAtLevel[4], double(clock.elapsed()) / 1000);
    // The session really went everywhere it was meant to.
    QVERIFY(tally_.catches > 1000);
    QVERIFY(tally_.doubleClicks > 0);
    QVERIFY(tally_.clicksBeside > 0);
    QVERIFY(tally_.pauses > 0);
    QVERIFY(tally_.abortsYes > 0);
    QVERIFY(tally_.abortsNo > 0);
    QVERIFY(tally_.wins > 0);
    QVERIFY(tally_.endlessTicks > 0);
    for (int level = 1; level <= 4; ++level) {
        const QByteArray where = QByteArray::number(level);
        QVERIFY2(tally_.lossesAtLevel[size_t(level)] > 0,
                 QByteArray("no loss at level " + where).constData());
        QVERIFY2(tally_.gamesAtLevel[size_t(level)] > 0,
                 QByteArray("no new game at level " + where).constData());
    }
    QVERIFY(browser.Opened.isEmpty());
}

void TestSoak::Step() {
    if (paused_) {
        // Paused: the player waits, now and then clicks a symbol (which
        // catches and resumes) or asks to abort, and at last presses the
        // blank again.
        const int roll = Draw(40);
        if (--pauseSteps_ <= 0)
            TogglePause();
        else if (roll < 4)
            ClickOnSymbol(false);
        else if (roll == 4)
            Abort();
        return;
    }
    const int roll = Draw(10000);
    if (roll < 600)
        ClickOnSymbol(false);
    else if (roll < 700)
        ClickBesideSymbol();
    else if (roll < 750)
        ClickOnSymbol(true);
    else if (roll < 755)
        TogglePause();
    else if (roll < 760)
        Abort();
    else if (roll < 763)
        NearTheGoal();
    else
        TickOnce();
}

void TestSoak::TickOnce() {
    Form()->Timer1Timer();
    ++tally_.ticks;
    if (TheGame().GoalLeft() == Rules::EndlessGoal)
        ++tally_.endlessTicks;
    // Now and then the event loop runs, as between real ticks: the field is repainted.
    if (tally_.ticks % 8 == 0)
        QCoreApplication::processEvents();
}

const TBierFlasche* TestSoak::PickSymbol() {
    if (TheGame().FallingList().empty())
        return nullptr;
    if (Draw(2) == 0) // the one about to be missed
        return std::max_element(TheGame().FallingList().begin(), TheGame().FallingList().end(),
                                [](const auto& a, const auto& b) { return a.Top < b.Top; })
            .
            operator->();
    return &TheGame().FallingList()[size_t(Draw(int(TheGame().FallingList().size())))];
}

std::optional<QPoint> TestSoak::PointOn(const TBierFlasche& symbol) {
    const QRect visible = TPlayField::SymbolRect(symbol) & Form()->MainPanel->rect();
    if (visible.isEmpty())
        return std::nullopt;
    return visible.topLeft() + QPoint(Draw(visible.width()), Draw(visible.height()));
}

void TestSoak::ClickOnSymbol(bool doubleClick) {
    const TBierFlasche* target = PickSymbol();
    const std::optional<QPoint> at = target ? PointOn(*target) : std::nullopt;
    if (!at) {
        ClickBesideSymbol();
        return;
    }
    before_.clear();
    for (const auto& symbol : TheGame().FallingList())
        before_.emplace_back(symbol.Layer, symbol.Points);
    const size_t popupsBefore = TheGame().PopupList().size();

    if (doubleClick) {
        ++tally_.doubleClicks;
        DoubleClick(Form()->MainPanel, *at);
    } else {
        const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::LeftButton,
                                           Qt::RightButton, Qt::MiddleButton};
        Click(Form()->MainPanel, *at, buttons[Draw(5)]);
    }

    // What the press caught: the symbols gone from the list (no tick came in between).
    std::multiset<int> caughtPoints;
    for (const auto& [symbol, points] : before_)
        if (std::none_of(TheGame().FallingList().begin(), TheGame().FallingList().end(),
                         [symbol = symbol](const auto& still) { return still.Layer == symbol; }))
            caughtPoints.insert(points);
    QCOMPARE(TheGame().PopupList().size(), popupsBefore + caughtPoints.size());
    std::multiset<int> popupPoints;
    for (size_t i = popupsBefore; i < TheGame().PopupList().size(); ++i)
        popupPoints.insert(TheGame().PopupList()[i].Value);
    QVERIFY2(popupPoints == caughtPoints, "each catch shows the caught symbol's points in a popup");
    for (int points : caughtPoints)
        expectedScore_ += points;
    tally_.catches += long(caughtPoints.size());
    if (!caughtPoints.empty())
        paused_ = false; // a catch always leaves the game running
}

void TestSoak::ClickBesideSymbol() {
    ++tally_.clicksBeside;
    const QRect field = Form()->MainPanel->rect();
    QPoint at(Draw(field.width()), Draw(field.height()));
    if (const TBierFlasche* near = PickSymbol()) {
        // Just off one of its edges.
        const QRect square = TPlayField::SymbolRect(*near);
        const int gap = 1 + Draw(12);
        const QPoint sides[] = {{square.left() - gap, square.center().y()},
                                {square.right() + gap, square.center().y()},
                                {square.center().x(), square.bottom() + gap},
                                {square.center().x(), square.top() - gap}};
        at = sides[Draw(4)];
        at.setX(std::clamp(at.x(), 0, field.width() - 1));
        at.setY(std::clamp(at.y(), 0, field.height() - 1));
    }
    before_.clear();
    for (const auto& symbol : TheGame().FallingList())
        before_.emplace_back(symbol.Layer, symbol.Points);
    const size_t popupsBefore = TheGame().PopupList().size();
    Click(Form()->MainPanel, at);
    // Beside one symbol may still be on another, or on a popup: book whatever was caught.
    for (const auto& [symbol, points] : before_)
        if (std::none_of(TheGame().FallingList().begin(), TheGame().FallingList().end(),
                         [symbol = symbol](const auto& still) { return still.Layer == symbol; })) {
            expectedScore_ += points;
            ++tally_.catches;
            paused_ = false;
        }
    QCOMPARE(TheGame().PopupList().size() - popupsBefore,
             size_t(before_.size() - TheGame().FallingList().size()));
}

void TestSoak::TogglePause() {
    if (!paused_) {
        ++tally_.pauses;
        pauseSteps_ = 1 + Draw(40);
    }
    QTest::keyClick(Form(), Qt::Key_Space);
    paused_ = !paused_;
}

void TestSoak::Abort() {
    const bool yes = Draw(2) == 0;
    const bool byKey = Draw(2) == 0; // Enter takes the default, Escape the other
    WhenModal([yes, byKey](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            qFatal("Escape opened %s, not the question", modal->metaObject()->className());
        if (byKey)
            QTest::keyClick(box, yes ? Qt::Key_Return : Qt::Key_Escape);
        else
            Click(ButtonLabelled(box, yes ? QStringLiteral("&Ja") : QStringLiteral("&Nein")));
    });
    answerer_->NewGame = false;
    QTest::keyClick(Form(), Qt::Key_Escape);
    QCOMPARE(answerer_->NewGame, yes); // "&Ja" leads straight to the level screen
    ++(yes ? tally_.abortsYes : tally_.abortsNo);
    paused_ = false; // either answer leaves the game running
}

void TestSoak::NearTheGoal() {
    // Most games end long before the 460th symbol: bring the goal close.
    if (TheGame().GoalLeft() != Rules::GoalStart)
        return;
    Probe().SetSpawnCount(std::max(TheGame().SpawnCount(), 455 + Draw(5)));
}

void TestSoak::CheckInvariants() {
    if (answerer_->NewGame) {
        answerer_->NewGame = false;
        expectedScore_ = 0;
    }
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(Form()->isVisible());
    // Every entry lies where the rules can put it, in its list's stacking
    // order, and is one of its own; the field draws every piece itself, with
    // no widget of its own for any.
    const QWidget* field = Form()->MainPanel;
    const int depth = Form()->MainImage->height();
    std::set<std::uint64_t> layers;
    std::uint64_t below = 0;
    for (const TBierFlasche& symbol : TheGame().FallingList()) {
        QVERIFY(symbol.Speed >= 1);
        QVERIFY(symbol.Left >= 0 && symbol.Left < field->width() - Rules::SpawnMarginRight);
        QVERIFY(symbol.Top >= Rules::SymbolStartTop && symbol.Top <= depth + 1 + symbol.Speed);
        QVERIFY2(layers.empty() || symbol.Layer > below, "symbols out of their stacking order");
        below = symbol.Layer;
        QVERIFY2(layers.insert(symbol.Layer).second, "two symbols share one layer");
    }
    below = 0;
    for (const TPunktAnzeige& popup : TheGame().PopupList()) {
        QCOMPARE(popup.Step, 1);
        QVERIFY2(popup.StartTop - popup.Top >= 0 && popup.StartTop - popup.Top <= Rules::PopupRise,
                 "a popup beyond its rise");
        QVERIFY2(popup.Layer > below || &popup == &TheGame().PopupList().front(),
                 "popups out of their stacking order");
        below = popup.Layer;
        QVERIFY2(layers.insert(popup.Layer).second, "a popup shares a layer");
    }
    QCOMPARE(field->findChildren<QWidget*>(), QList<QWidget*>{Form()->MainImage});

    QVERIFY2(TheGame().Lives() >= 0 && TheGame().Lives() <= Rules::MaxLives,
             qPrintable(QString::number(TheGame().Lives())));
    QVERIFY2(TheGame().CurrentPressure() >= 0,
             qPrintable(QString::number(TheGame().CurrentPressure())));
    QCOMPARE(qint64(TheGame().Score()), expectedScore_);
    QCOMPARE(Form()->Timer1->isActive(), !paused_);
}

MORVANI_TEST_MAIN(TestSoak)
#include "test_soak.moc"
