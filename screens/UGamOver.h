#pragma once
// The game-over screen: the final score, name and community, and the one
// button that leads to the next game. Its modal result is 1.

#include "screens/Controls.h"

class QCheckBox;
class TImage;

class TFormGameOver : public TScreen {
    Q_OBJECT
public:
    explicit TFormGameOver(QWidget* parent = nullptr);

    TImage* MainImage;
    TLabel* Label1;
    TImage* RetryImage;
    TLabel* Label2; // "Name"
    TLabel* Label3; // "Gemeinde"
    TLabel* PunkteLBL;
    TEdit* GemeindeEDIT;
    TEdit* NameEDIT;
    QCheckBox* OnlineCBOX;

    void RetryImageClick();
    void RetryImageMouseMove();
    void MainImageMouseMove();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
};

extern TFormGameOver* FormGameOver;
