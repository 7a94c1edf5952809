/*
 * Builds the success screen around one stretched, transparent picture that the screen owns as its
 * Qt parent; a click ends it with modal result 2, where the game-over screen gives 1.
 */
#include "screens/UGeschafft.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"

TFormGeschafft* FormGeschafft = nullptr;

TFormGeschafft::TFormGeschafft(QWidget* parent)
    : TScreen(parent, QStringLiteral("Glückwunsch"), QSize(344, 151), Frame::ToolWindowNoButtons) {
    SydneyImage = new TImage(this);
    SydneyImage->setGeometry(256, 64, 73, 73);
    SydneyImage->SetFit(TImage::Fit::Stretch);
    SydneyImage->SetTransparent(true);
    LoadBitmapResource(Pictures::NextEventLogo, *SydneyImage);
    connect(SydneyImage, &TImage::clicked, this, &TFormGeschafft::SydneyImageClick);
}

void TFormGeschafft::SydneyImageClick() { done(2); }
