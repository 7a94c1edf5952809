#pragma once
// The main window and the one game state of the process.

#include "game/GameScreens.h"
#include "game/PlayField.h"
#include "game/Rules.h"
#include "game/TickTimer.h"

#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class TImage;
class THighscoreHttp;

// An owning list: removing an entry or clearing the list destroys what it held.
template <class T> using TObjectList = std::vector<std::unique_ptr<T>>;

// One falling symbol: a 90 x 90 picture on the play field and what it is worth.
// What it shows and is worth is decided once, when it is made.
class TBierFlasche {
public:
    TBierFlasche(); // three draws: speed, kind, x position
    ~TBierFlasche();
    TBierFlasche(const TBierFlasche&) = delete;
    TBierFlasche& operator=(const TBierFlasche&) = delete;

    int Speed;     // pixels moved down per tick; at least 1
    TImage* Image; // the symbol on the play field
    int Points;    // negative: to be ignored at this level
    int LifeBonus; // lives added when caught
    int SlowBonus; // added to SlowDown when caught

    // For a catch, which runs inside the picture's own press handler: the
    // picture disappears at once and is destroyed once that handler returned.
    void DestroyImageLater();
};

// A score popup: the points of a catch, rising where the symbol was.
class TPunktAnzeige {
public:
    TPunktAnzeige(int x, int top, int value);
    ~TPunktAnzeige();
    TPunktAnzeige(const TPunktAnzeige&) = delete;
    TPunktAnzeige& operator=(const TPunktAnzeige&) = delete;

    int StartTop;       // y at which the popup was made
    int Step;           // pixels risen per tick
    QLabel* ScoreLabel; // the number shown
};

// Game state. All numbers are 32-bit signed.
extern int Level;                             // difficulty, 1 to 4
extern int Score;                             // points of the current game; may be negative
extern int Lives;                             // remaining lives, 5 at most
extern int SpawnCount;                        // symbols made in the current game
extern int SpeedBase;                         // level term for fall speed and symbol frequency
extern int SlowDown;                          // slow-down collected from bonus symbols
extern int SpeedDivisor;                      // divisor of the fall-speed formula
extern int SpawnRate;                         // level term for symbol frequency
extern int GoalLeft;                          // x position of the car at which the game is won
extern TObjectList<TBierFlasche> FallingList; // symbols on the field, oldest first
extern TObjectList<TPunktAnzeige> PopupList;  // score popups, oldest first
constexpr int EndlessGoal = Rules::EndlessGoal;

// SpawnCount + SpeedBase - SlowDown: how fast and busy the game is now.
int CurrentPressure();

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The game reaches the level choice and the end screens through `screens`.
    explicit TForm1(GameScreens screens);
    ~TForm1() override;

    // The play field on top, the navy line, the bottom bar.
    QWidget* MainPanel;
    TPlayField* MainImage; // the background; draws the symbols and popups too
    QWidget* Panel1;
    QWidget* AnzeigePanel;
    TImage* Image1;          // banner
    TImage* LifeIMAGE;       // doves, one per life
    QLabel* Label1;          // score
    TImage* AutoBild;        // progress car
    TickTimer* Timer1;       // the 20 ms tick, one full interval after the tick before
    THighscoreHttp* IdHTTP1; // sends the score to the online highscore list

    void Timer1Timer();
    // Escape and blank; false for a key the game does not handle.
    bool FormKeyPress(char key);
    void IMAGEMouseDown(TImage* sender, Qt::MouseButton button);

    void GameOver(bool won);
    void ReInitGame();
    // A new game at the start: score, lives, progress and goal reset, the
    // field and the popups empty. The level and the timer stay as they are.
    void ResetGame();

    // Show the lives left: picture 100 + Lives, empty with none.
    void ShowLives();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void TakeKeyboardFocus(); // the blank and Escape work at once
    void ShowScore();
    bool ConfirmAbort();
    // The steps of a tick, in order; false when the step ended the game.
    bool SpawnAndDrive();  // maybe a new symbol, the car, the goal
    bool LetSymbolsFall(); // every symbol down; a missed one costs a life
    void RaisePopups();

    GameScreens screens_;
    bool centredOnce_ = false;
};

extern TForm1* Form1;
