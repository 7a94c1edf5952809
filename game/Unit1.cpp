/*
 * Runs the game window: each tick may add a symbol, then moves the symbols and raises the popups,
 * while a press on a symbol turns it into points, bonuses and a popup. The tick, the catch handler
 * and the symbol constructor share the game's state through globals. The timer stands still while
 * a tick, a catch or a modal screen is at work, and whichever path finishes that work starts it
 * again. A lost or aborted game goes through ReInitGame, which resets the state, asks for a level
 * and shows the window anew.
 */
#include "game/Unit1.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"
#include "game/Random.h"
#include "game/Termination.h"
#include "game/TickTimer.h"
#include "net/THighscoreHttp.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <limits>
#include <utility>

// ResetGame restores Score, Lives, SpawnCount, SlowDown and GoalLeft. Level changes in ReInitGame,
// and the three level terms SpeedBase, SpeedDivisor and SpawnRate follow it in FormShow.
int Level = 0;
int Score = 0;
int Lives = Rules::StartLives;
int SpawnCount = 0;
int SpeedBase = 0;
int SlowDown = 0;
int SpeedDivisor = Rules::StartSpeedDivisor;
int SpawnRate = Rules::StartSpawnRate;
int GoalLeft = Rules::GoalStart;
TObjectList<TBierFlasche> FallingList;
TObjectList<TPunktAnzeige> PopupList;

// Must point to the window before the first symbol is made: symbols and popups take their parent
// panel and the field from it.
TForm1* Form1 = nullptr;

namespace {
constexpr int DesignedWidth = 792;
// Less the bar and the line this leaves 566 - 101 - 4 = 461 for the field, which has to agree with
// Rules::FieldHeight.
constexpr int DesignedHeight = 566;
constexpr int BarHeight = 101;
constexpr int LineHeight = 4;
constexpr int TickMilliseconds = 20;
constexpr QRgb WindowColour = 0x000000; // never seen: the panels cover the window
// The bottom bar: banner on the right, doves on the left under the score,
// the car between them.
constexpr QRect BannerBox{416, 0, 384, BarHeight};
constexpr QRect LivesBox{0, 24, 73, 73};
constexpr QPoint ScorePosition{8, 0};
constexpr int ScorePixelSize = 19;
constexpr int CarTop = 48;
constexpr int CarWidth = 138;
constexpr int CarHeight = 52;
// A popup starts a little right of the caught symbol's left edge.
constexpr int PopupOffset = 20;
constexpr int PopupPointSize = 14;
constexpr char EscapeKey = 27;
constexpr char BlankKey = ' ';
// In endless mode the car drives on past the bar without end; far beyond
// any screen it parks, which keeps widget geometry clear of int overflow.
constexpr int CarFarthestLeft = 1 << 20;
} // namespace

int CurrentPressure() {
    return Rules::Pressure(SpawnCount, SpeedBase, SlowDown);
}

// ---- Play-field objects --------------------------------------------------

TBierFlasche::TBierFlasche() {
    // The order of the draws, speed, kind, then x, decides which game a sequence of random numbers
    // gives. The pressure is still the one before this symbol is counted.
    Speed = Rules::FallSpeed(random(Rules::SpeedDraws), CurrentPressure(), SpeedDivisor);
    Image = new TImage(Form1->MainPanel,
                       {0, Rules::SymbolStartTop, Rules::SymbolSize, Rules::SymbolSize},
                       TImage::Fit::Stretch, TImage::Key::Transparent);
    // The goal doubles as the mark of endless mode; there is no separate flag.
    const Rules::SymbolKind kind =
        Rules::SymbolForDraw(random(Rules::DrawRange), Level, GoalLeft == EndlessGoal);
    Points = kind.Points;
    LifeBonus = kind.LifeBonus;
    SlowBonus = kind.SlowBonus;
    // Adopted before it is shown, so that the field draws the picture from its first appearance.
    Form1->MainImage->Adopt(Image);
    LoadBitmapResource(kind.Picture, *Image);
    // On a panel 792 wide x runs from 0 to 671, so the right edge lies at 761 at most.
    Image->move(random(Form1->MainPanel->width() - Rules::SpawnMarginRight), Rules::SymbolStartTop);
    // The handler keeps the picture and not the symbol; IMAGEMouseDown looks up the symbol that
    // owns it.
    TImage* picture = Image;
    QObject::connect(Image, &TImage::pressed, Form1,
                     [picture](Qt::MouseButton button) { Form1->IMAGEMouseDown(picture, button); });
    Image->show();
}

TBierFlasche::~TBierFlasche() {
    // Null after DestroyImageLater, when the picture is left to the event loop.
    if (Image) {
        Image->hide(); // the field draws it no more
        Image->ClearPicture();
        delete Image;
    }
}

// For a catch, which runs inside a signal of this very picture: deleting it at once would destroy
// the sender under its own handler. Clearing Image keeps the destructor from deleting it a second
// time.
void TBierFlasche::DestroyImageLater() {
    Image->hide();
    Image->ClearPicture();
    Image->deleteLater();
    Image = nullptr;
}

TPunktAnzeige::TPunktAnzeige(int x, int top, int value) : StartTop(top), Step(1) {
    ScoreLabel = new QLabel(Form1->MainPanel);
    Form1->MainImage->Adopt(ScoreLabel);
    ScoreLabel->move(x, top);
    ScoreLabel->setFont(Style::SansSerifInPoints(PopupPointSize, true));
    QPalette palette = ScoreLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(Style::Navy));
    ScoreLabel->setPalette(palette);
    ScoreLabel->setText(Rules::NumberText(value));
    // After font and text, since the field clips the drawn text to the label's box.
    ScoreLabel->adjustSize();
    ScoreLabel->show();
}

TPunktAnzeige::~TPunktAnzeige() {
    ScoreLabel->hide(); // the field draws it no more
    delete ScoreLabel;
}

// ---- The main window -----------------------------------------------------

TForm1::TForm1(GameScreens screens) : QWidget(nullptr), screens_(std::move(screens)) {
    setWindowTitle(QStringLiteral("Das Brunnfelder Morvani-Spiel"));
    setFixedSize(DesignedWidth, DesignedHeight);
    Style::PaintBackground(*this, WindowColour);
    setFocusPolicy(Qt::StrongFocus);

    const int fieldHeight = DesignedHeight - BarHeight - LineHeight;
    MainPanel = new QWidget(this);
    MainPanel->setGeometry(0, 0, DesignedWidth, fieldHeight);
    // Made before any symbol or popup, as the field draws only the pieces that follow it among the
    // panel's children.
    MainImage = new TPlayField(MainPanel);

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, fieldHeight, DesignedWidth, LineHeight);
    Style::PaintBackground(*Panel1, Style::Navy);

    AnzeigePanel = new QWidget(this);
    AnzeigePanel->setGeometry(0, fieldHeight + LineHeight, DesignedWidth, BarHeight);
    // Later children lie on top: the score shows over the doves, and the car drives over the
    // banner.
    Image1 = new TImage(AnzeigePanel, BannerBox, TImage::Fit::Natural);
    LoadLayoutPicture(Pictures::Banner, *Image1);
    LifeIMAGE = new TImage(AnzeigePanel, LivesBox, TImage::Fit::Stretch, TImage::Key::Transparent);
    Label1 = new QLabel(AnzeigePanel);
    Label1->move(ScorePosition);
    Label1->setFont(Style::Arial(ScorePixelSize, true));
    AutoBild = new TImage(AnzeigePanel, {Rules::CarStart, CarTop, CarWidth, CarHeight},
                          TImage::Fit::Natural, TImage::Key::Transparent);
    LoadLayoutPicture(Pictures::Car, *AutoBild);

    IdHTTP1 = new THighscoreHttp(this);
    Timer1 = new TickTimer(TickMilliseconds, this);
    connect(Timer1, &TickTimer::timeout, this, &TForm1::Timer1Timer);

    // Comes last because it resets the score, doves and car made above and starts the timer.
    FormCreate();
}

TForm1::~TForm1() {
    // The symbols' pictures and the popups' labels are our children: let the
    // lists destroy them while the play field still stands.
    FallingList.clear();
    PopupList.clear();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate() {
    Randomize();
    SpawnRate = Rules::StartSpawnRate;
    ResetGame();
    Style::PaintBackground(*MainPanel, Style::FieldBlue);
    Style::PaintBackground(*AnzeigePanel, Style::FieldBlue);
    LoadJpegResource(Pictures::Background, *MainImage);
    Timer1->start();
}

// Runs at each show that is not spontaneous, which is how a level chosen in ReInitGame takes
// effect. Without settings for the level the previous terms stay.
void TForm1::FormShow() {
    if (const auto settings = Rules::LevelTable(Level)) {
        setWindowTitle(settings->Caption);
        SpeedBase = settings->SpeedBase;
        SpeedDivisor = settings->SpeedDivisor;
        SpawnRate = settings->SpawnRate;
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // un-minimised, not newly shown
    // Later shows, as after a level choice, leave the window where the player has put it.
    if (!centredOnce_) {
        centredOnce_ = true;
        if (const QScreen* desktop = screen())
            move(desktop->availableGeometry().center() - frameGeometry().center() + pos());
    }
    FormShow();
    TakeKeyboardFocus();
}

void TForm1::TakeKeyboardFocus() {
    // Shown after a level choice or back from the success screen: also where
    // the focus does not follow the mouse, the keys must reach the game.
    activateWindow();
    raise();
}

// Closing the window ends the program; ReInitGame only hides it and does not come through here.
void TForm1::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    TerminateApplication();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    char key = 0;
    const QString text = event->text();
    // Escape is known by its key code, other keys by their text. Whatever is not a single ASCII
    // character stays 0, which FormKeyPress declines, so the event goes on to QWidget.
    if (event->key() == Qt::Key_Escape)
        key = EscapeKey;
    else if (text.size() == 1 && text.at(0).unicode() < 128)
        key = static_cast<char>(text.at(0).unicode());
    if (!FormKeyPress(key))
        QWidget::keyPressEvent(event);
}

void TForm1::ShowScore() {
    Label1->setText(Rules::NumberText(Score));
    Label1->adjustSize();
}

void TForm1::ShowLives() {
    // Cleared first, because at 0 lives there is no picture to load and the old doves would stay.
    LifeIMAGE->ClearPicture();
    if (const int picture = Rules::LivesPicture(Lives))
        LoadBitmapResource(picture, *LifeIMAGE);
}

// ---- The tick ------------------------------------------------------------

void TForm1::Timer1Timer() {
    // Stopped until this tick is done: the next comes one interval after it.
    Timer1->stop();
    // A step that ends the game leaves the timer to GameOver.
    if (!SpawnAndDrive() || !LetSymbolsFall())
        return;
    RaisePopups();
    Timer1->start();
}

// With a threshold of 8 the draws 0 to 7 make a symbol. False means that the car has reached the
// goal and GameOver has already dealt with the timer, so the caller must leave the tick.
bool TForm1::SpawnAndDrive() {
    if (random(Rules::DrawRange) >=
        Rules::SpawnThreshold(CurrentPressure(), SpawnRate, static_cast<int>(FallingList.size())))
        return true;
    auto symbol = std::make_unique<TBierFlasche>();
    if (SpawnCount < std::numeric_limits<int>::max())
        ++SpawnCount;
    FallingList.push_back(std::move(symbol));
    AutoBild->move(std::min(Rules::CarPosition(SpawnCount), CarFarthestLeft), AutoBild->y());
    // In endless mode this always holds: the car parks far below EndlessGoal.
    if (AutoBild->x() < GoalLeft)
        return true;
    GameOver(true);
    return false;
}

// Goes from the newest to the oldest, so that erasing one entry leaves the indices still to be
// visited valid. On a field 461 high a symbol is taken away once its top is found beyond 462.
bool TForm1::LetSymbolsFall() {
    const int fieldDepth = MainImage->height();
    for (int i = static_cast<int>(FallingList.size()) - 1; i >= 0; --i) {
        TBierFlasche& symbol = *FallingList[static_cast<size_t>(i)];
        const int top = symbol.Image->y();
        if (top <= fieldDepth + 1) {
            symbol.Image->move(symbol.Image->x(), top + symbol.Speed);
            continue;
        }
        if (symbol.Points >= 0) { // it had to be caught
            --Lives;
            // The end comes below 0, not at 0: from 5 lives without a bonus, the sixth missed
            // symbol loses the game.
            if (Lives < 0) {
                GameOver(false);
                // GameOver may have started a new game and emptied FallingList, so neither symbol
                // nor i may be used any more.
                return false;
            }
            ShowLives();
        }
        FallingList.erase(FallingList.begin() + i);
    }
    return true;
}

void TForm1::RaisePopups() {
    for (int i = static_cast<int>(PopupList.size()) - 1; i >= 0; --i) {
        TPunktAnzeige& popup = *PopupList[static_cast<size_t>(i)];
        QLabel& label = *popup.ScoreLabel;
        // The popup climbs one pixel a tick until it is 7 above its start; the eighth pass removes
        // it.
        if (popup.StartTop - label.y() < Rules::PopupRise) {
            label.move(label.x(), label.y() - popup.Step);
        } else {
            label.clear();
            PopupList.erase(PopupList.begin() + i);
        }
    }
}

// ---- Catching ------------------------------------------------------------

void TForm1::IMAGEMouseDown(TImage* sender, Qt::MouseButton) {
    Timer1->stop();
    // Newest first: where symbols overlap, the one on top is caught.
    for (int i = static_cast<int>(FallingList.size()) - 1; i >= 0; --i) {
        TBierFlasche& symbol = *FallingList[static_cast<size_t>(i)];
        // A picture that no symbol owns any more matches nothing, and the press then only restarts
        // the timer.
        if (symbol.Image != sender)
            continue;
        // Takes its place and value while the symbol still exists; it joins PopupList only after
        // the symbol is gone.
        auto popup =
            std::make_unique<TPunktAnzeige>(sender->x() + PopupOffset, sender->y(), symbol.Points);
        Score = Rules::AddPoints(Score, symbol.Points);
        ShowScore();
        // At full lives the bonus is lost, though its points count.
        if (symbol.LifeBonus > 0 && Lives < Rules::MaxLives) {
            Lives = std::min(Lives + symbol.LifeBonus, Rules::MaxLives);
            ShowLives();
        }
        if (symbol.SlowBonus > 0)
            SlowDown = Rules::SlowDownAfterBonus(SlowDown, symbol.SlowBonus, SpawnCount, SpeedBase);
        // Has to come before the erase, whose destructor would otherwise delete the sender on the
        // spot.
        symbol.DestroyImageLater();
        FallingList.erase(FallingList.begin() + i);
        PopupList.push_back(std::move(popup));
        break;
    }
    // A catch always leaves the game running, also out of a pause.
    Timer1->start();
}

// ---- Game flow -----------------------------------------------------------

void TForm1::GameOver(bool won) {
    if (won) {
        screens_.ShowSuccess();
        TakeKeyboardFocus();
        // Endless mode: on towards the next event, with its logo falling.
        GoalLeft = EndlessGoal;
        // Symbols still falling vanish without costing a life. Score, lives and SpawnCount carry
        // on, so the pressure keeps its height.
        FallingList.clear();
        Timer1->start();
        return;
    }
    // With any other result the timer stays stopped and the lost game stands still.
    if (screens_.ShowGameOver() == 1)
        ReInitGame();
}

void TForm1::ResetGame() {
    AutoBild->move(Rules::CarStart, AutoBild->y());
    Score = 0;
    SpawnCount = 0;
    SlowDown = 0;
    Lives = Rules::StartLives;
    GoalLeft = Rules::GoalStart;
    ShowScore();
    FallingList.clear();
    PopupList.clear();
    ShowLives();
}

// The level must be set before show, since showEvent loads its terms through FormShow. The timer
// starts last, so the first tick of the new game already uses them.
void TForm1::ReInitGame() {
    ResetGame();
    hide();
    Level = screens_.ChooseLevel();
    show();
    Timer1->start();
}

bool TForm1::ConfirmAbort() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigung"),
                    QStringLiteral("Wirklich abbrechen?"));
    QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    // Enter confirms the abort, while Escape or closing the box counts as No.
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

bool TForm1::FormKeyPress(char key) {
    switch (key) {
    case EscapeKey: // abort after confirmation
        // The game rests while the question is open. After Yes, ReInitGame starts the timer itself
        // once a level is chosen.
        Timer1->stop();
        if (ConfirmAbort())
            ReInitGame();
        else
            Timer1->start();
        return true;
    case BlankKey: // pause and resume
        if (Timer1->isActive())
            Timer1->stop();
        else
            Timer1->start();
        return true;
    default:
        return false;
    }
}
