/*
 * Builds the game-over screen around one stretched, transparent picture that the screen owns as
 * its Qt parent; a click on it ends the screen with modal result 1.
 */
#include "screens/UGamOver.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"

TFormGameOver* FormGameOver = nullptr;

TFormGameOver::TFormGameOver(QWidget* parent)
    : TScreen(parent, QStringLiteral("Game Over"), QSize(443, 181), Frame::ToolWindowNoButtons) {
    RetryImage = new TImage(this);
    RetryImage->setGeometry(336, 40, 73, 73);
    RetryImage->SetFit(TImage::Fit::Stretch);
    RetryImage->SetTransparent(true);
    LoadBitmapResource(Pictures::FiveDoves, *RetryImage);
    connect(RetryImage, &TImage::clicked, this, &TFormGameOver::RetryImageClick);
}

void TFormGameOver::RetryImageClick() { done(1); }
