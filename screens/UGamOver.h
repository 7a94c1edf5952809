#pragma once
// The game-over screen: the final score, name and community, and the one
// button that leads to the next game.

#include "screens/Controls.h"

class TImage;

class TFormGameOver : public TScreen {
    Q_OBJECT
public:
    explicit TFormGameOver(QWidget* parent = nullptr);

    TImage* RetryImage;

    void RetryImageClick();
};

extern TFormGameOver* FormGameOver;
