#pragma once
// The game-over screen: the final score, name and community, and the one
// button that leads to the next game (ModalResult::Next).

#include "common/Levels.h"
#include "windows/EndScreen.h"

#include <QByteArray>

class QCheckBox;
class TImage;
class THighscoreHttp;

class TFormGameOver : public TEndScreen {
    Q_OBJECT
public:
    explicit TFormGameOver(QWidget* parent = nullptr);

    // Shows the screen modally for a game lost at `level` with `score`, which
    // the retry button sends; returns its modal result.
    ModalResult Execute(Levels::Id level, int score, const QByteArray& verlauf = QByteArray());

    THighscoreHttp* IdHTTP1; // sends the score to the online highscore list

    void RetryImageClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls, by the names the tests and the players' scripts find them by.
    TLabel* Label1;
    TImage* RetryImage;
    TLabel* Label2; // "Name"
    TLabel* Label3; // "Gemeinde"
    TLabel* PunkteLBL;
    TEdit* GemeindeEDIT;
    TEdit* NameEDIT;
    QCheckBox* OnlineCBOX;

    void FormShow();

    int level_ = 0;
    int score_ = 0;
    QByteArray verlauf_;
};
