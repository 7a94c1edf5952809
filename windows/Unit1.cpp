#include "windows/Unit1.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"
#include "game/GameRecord.h"
#include "windows/Accessibility.h"
#include "windows/Controls.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

namespace {
constexpr int DesignedWidth = Rules::FieldWidth;
constexpr int DesignedHeight = 566;
constexpr int BarHeight = 101;
constexpr int LineHeight = 4;
static_assert(DesignedHeight - BarHeight - LineHeight == Rules::FieldHeight,
              "the field above the bottom bar is the game's field");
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
} // namespace

TForm1::TForm1(GameScreens screens) : QWidget(nullptr), screens_(std::move(screens)) {
    Accessibility::Install();
    setWindowTitle(tr("Das Brunnfelder Morvani-Spiel"));
    setFixedSize(DesignedWidth, DesignedHeight);
    Style::PaintBackground(*this, WindowColour);
    setFocusPolicy(Qt::StrongFocus);

    const int fieldHeight = DesignedHeight - BarHeight - LineHeight;
    CurrentGame = new Game(QSize(DesignedWidth, fieldHeight), this);
    MainPanel = Named(new QWidget(this), "MainPanel");
    MainPanel->setGeometry(0, 0, DesignedWidth, fieldHeight);
    MainImage = Named(new TPlayField(MainPanel, *CurrentGame), "MainImage");

    Panel1 = Named(new QWidget(this), "Panel1");
    Panel1->setGeometry(0, fieldHeight, DesignedWidth, LineHeight);
    Style::PaintBackground(*Panel1, Style::Navy);

    AnzeigePanel = Named(new QWidget(this), "AnzeigePanel");
    AnzeigePanel->setGeometry(0, fieldHeight + LineHeight, DesignedWidth, BarHeight);
    Image1 = Named(new TImage(AnzeigePanel, BannerBox, TImage::Fit::Natural), "Image1");
    // Its words are drawn in: each language has a banner of its own
    // (Pictures::Banner, Pictures::EnglishBanner), named by the translation.
    //: The bottom bar's picture with its words in this language: banner-en.
    LoadLayoutPicture(tr("banner"), *Image1);
    LifeIMAGE =
        Named(new TImage(AnzeigePanel, LivesBox, TImage::Fit::Stretch, TImage::Key::Transparent),
              "LifeIMAGE");
    Label1 =
        Named(MakeLabel(AnzeigePanel, QString(), ScorePosition, Style::Arial(ScorePixelSize, true)),
              "Label1");
    Label1->setAccessibleName(tr("Punkte"));
    LifeIMAGE->setAccessibleName(tr("Leben"));
    AutoBild = Named(new TImage(AnzeigePanel, {Rules::CarStart, CarTop, CarWidth, CarHeight},
                                TImage::Fit::Natural, TImage::Key::Transparent),
                     "AutoBild");
    LoadLayoutPicture(Pictures::Car, *AutoBild);

    Timer1 = new TickTimer(TickMilliseconds, this);
    connect(Timer1, &TickTimer::timeout, this, &TForm1::Timer1Timer);

    connect(CurrentGame, &Game::scoreChanged, this, &TForm1::ShowScore);
    connect(CurrentGame, &Game::livesChanged, this, &TForm1::ShowLives);
    connect(CurrentGame, &Game::carMoved, this, &TForm1::ShowCar);
    connect(CurrentGame, &Game::symbolsMoved, MainImage, &TPlayField::Follow);
    connect(CurrentGame, &Game::gameOver, this, &TForm1::GameOver);
    connect(MainImage, &TPlayField::symbolPressed, this, &TForm1::IMAGEMouseDown);

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    Style::PaintBackground(*MainPanel, Style::FieldBlue);
    Style::PaintBackground(*AnzeigePanel, Style::FieldBlue);
    LoadJpegResource(Pictures::Background, *MainImage);
    ShowScore();
    ShowLives();
    ShowCar();
}

void TForm1::StartGame(Levels::Id level) {
    CurrentGame->Start(level);
    setWindowTitle(QCoreApplication::translate("Levels", level.Row().title));
    show();
    RunGame();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // un-minimised, not newly shown
    if (!centredOnce_) {
        centredOnce_ = true;
        if (const QScreen* desktop = screen())
            move(desktop->availableGeometry().center() - frameGeometry().center() + pos());
    }
    TakeKeyboardFocus();
}

void TForm1::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    PauseOutOfSight();
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        PauseOutOfSight();
}

void TForm1::PauseOutOfSight() {
    // A game the player cannot see must not go on; the blank resumes it.
    // Out of sight with the timer stopped is a pause already, or a screen of
    // the game's own flow that starts the timer itself.
    if (Timer1->isActive())
        PauseGame();
}

void TForm1::TakeKeyboardFocus() {
    // Shown after a level choice or back from the success screen: also where
    // the focus does not follow the mouse, the keys must reach the game.
    activateWindow();
    raise();
}

void TForm1::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    QCoreApplication::quit(); // closing the main window ends the program
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyPress(static_cast<Qt::Key>(event->key())))
        QWidget::keyPressEvent(event);
}

void TForm1::ShowScore() {
    SetLabelText(*Label1, Rules::NumberText(CurrentGame->Score()));
    Accessibility::ShowValue(*Label1, CurrentGame->Score());
}

void TForm1::ShowLives() {
    LifeIMAGE->ClearPicture();
    if (const int picture = Rules::LivesPicture(CurrentGame->Lives()))
        LoadBitmapResource(picture, *LifeIMAGE);
    Accessibility::ShowValue(*LifeIMAGE, CurrentGame->Lives());
}

void TForm1::ShowCar() {
    AutoBild->move(CurrentGame->CarLeft(), AutoBild->y());
}

void TForm1::RunGame() {
    if (isMinimized()) {
        PauseGame(); // back from a screen while minimised: still out of sight
        return;
    }
    paused_ = false;
    MainImage->SetNotice(QString());
    Timer1->start();
}

void TForm1::PauseGame() {
    Timer1->stop();
    paused_ = true;
    MainImage->SetNotice(tr("Pause – weiter mit der Leertaste"));
}

// ---- The tick ------------------------------------------------------------

void TForm1::Timer1Timer() {
    // Stopped until this tick is done: the next comes one interval after it.
    Timer1->stop();
    // A tick that ends the game leaves the timer to GameOver.
    if (CurrentGame->Tick())
        Timer1->start();
}

// ---- Catching ------------------------------------------------------------

void TForm1::IMAGEMouseDown(QPoint point, Qt::MouseButton) {
    Timer1->stop();
    CurrentGame->Press(point);
    // A catch always leaves the game running, also out of a pause.
    RunGame();
}

// ---- Game flow -----------------------------------------------------------

void TForm1::GameOver(bool won) {
    if (won) {
        screens_.ShowSuccess();
        TakeKeyboardFocus();
        // Endless mode: on towards the next event, with its logo falling.
        CurrentGame->GoEndless();
        RunGame();
        return;
    }
    // A game too long for any server to check goes without its record.
    const GameRecord::Record& record = CurrentGame->Record();
    const QByteArray verlauf =
        record.lostAtTick <= GameRecord::MaxTicks ? GameRecord::Encode(record) : QByteArray();
    if (screens_.ShowGameOver(CurrentGame->Level(), CurrentGame->Score(), verlauf) ==
        ModalResult::Next)
        ReInitGame();
}

void TForm1::ReInitGame() {
    hide();
    // "Ende" ends the program with its message loop: no game to start.
    if (const auto level = screens_.ChooseLevel())
        StartGame(*level);
}

bool TForm1::ConfirmAbort() {
    QMessageBox box(QMessageBox::Question, tr("Bestätigung"), tr("Wirklich abbrechen?"));
    QPushButton* yes = box.addButton(tr("&Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(tr("&Nein"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

bool TForm1::FormKeyPress(Qt::Key key) {
    switch (key) {
    case Qt::Key_Escape: // abort after confirmation
        Timer1->stop();
        if (ConfirmAbort())
            ReInitGame();
        else
            RunGame();
        return true;
    case Qt::Key_Space: // pause and resume
        if (Timer1->isActive())
            PauseGame();
        else
            RunGame();
        return true;
    default:
        return false;
    }
}
