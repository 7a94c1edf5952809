/*
 * Lays a background picture under an end screen, then adds one button whose click and Return key
 * run the same action.
 */
#include "windows/EndScreen.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"

#include <utility>

namespace {
constexpr int WayOnSide = 73;
} // namespace

TEndScreen::TEndScreen(QWidget* parent, const QString& caption, QSize clientSize)
    : TScreen(parent, caption, clientSize, Frame::ToolWindowNoButtons) {
    // Made first, so that everything else lies over it.
    MainImage = Named(new TImage(this, rect(), TImage::Fit::Center), "MainImage");
    LoadJpegResource(Pictures::Background, *MainImage);
}

// Works for one button per screen: WatchHover and OnReturnKey each replace whatever an earlier
// call set.
TImage* TEndScreen::AddWayOn(const WayOn& button, QLabel* hoverLabel, std::function<void()> go) {
    auto* image = Named(new TImage(this, {button.topLeft, QSize(WayOnSide, WayOnSide)},
                                   TImage::Fit::Stretch, TImage::Key::Transparent),
                        button.name);
    LoadBitmapResource(button.picture, *image);
    // The click keeps its own copy, so this must come before `go` is moved away below.
    connect(image, &TImage::clicked, this, go);
    WatchHover({{image, button.hoverText, button.spokenName}}, MainImage, hoverLabel);
    OnReturnKey(std::move(go));
    return image;
}
