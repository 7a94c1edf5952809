#pragma once
// The main window: the view of the game and the player's input to it.

#include "game/Game.h"
#include "game/TickTimer.h"
#include "windows/GameScreens.h"
#include "windows/PlayField.h"

#include <QWidget>
#include <cstdint>

class QLabel;
class TImage;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The window with a game that stands still until `StartGame`; it reaches
    // the level choice and the end screens through `screens`.
    explicit TForm1(GameScreens screens);
    ~TForm1() override;

    Game* CurrentGame; // the state of the game shown

    TickTimer* Timer1; // the 20 ms tick, one full interval after the tick before

    void Timer1Timer();
    // Escape and blank; false for a key the game does not handle.
    bool FormKeyPress(Qt::Key key);
    // A press on the symbol of that layer.
    void IMAGEMouseDown(QPoint point, Qt::MouseButton button);

    // A new game at `level`: the level's caption, the window shown, the timer running.
    void StartGame(Levels::Id level);

    void GameOver(bool won);
    void ReInitGame();

    // The game stands still: paused with the blank, or the window minimised
    // or hidden during a game.
    bool Paused() const { return paused_; }

    // Show the lives left: picture 100 + Lives, empty with none.
    void ShowLives();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void TakeKeyboardFocus(); // the blank and Escape work at once
    void ShowScore();
    void ShowCar();
    bool ConfirmAbort();
    // Stops the timer as the blank does, when the window goes out of sight.
    void PauseOutOfSight();
    void RunGame();   // the timer running, the pause notice gone
    void PauseGame(); // the timer stopped, the pause notice shown

    // The play field on top, the navy line, the bottom bar: by the names the
    // tests and the players' scripts find them by.
    QWidget* MainPanel;
    TPlayField* MainImage; // the background; draws the symbols and popups too
    QWidget* Panel1;
    QWidget* AnzeigePanel;
    TImage* Image1;    // banner
    TImage* LifeIMAGE; // doves, one per life
    QLabel* Label1;    // score
    TImage* AutoBild;  // progress car

    GameScreens screens_;
    bool centredOnce_ = false;
    bool paused_ = false;
};
