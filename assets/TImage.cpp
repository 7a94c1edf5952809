#include "assets/TImage.h"

#include "common/KeyColour.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    // Hover texts and the hand pointer need moves without a button pressed.
    setMouseTracking(true);
}

TImage::TImage(QWidget* parent, QRect geometry, Fit fit, Key key) : TImage(parent) {
    setGeometry(geometry);
    picture_ = ShownPicture(fit, key);
}

void TImage::SetPicture(const QImage& picture, const QString& sharpPath) {
    picture_.SetPicture(picture, sharpPath);
    Refresh();
}

void TImage::ClearPicture() {
    SetPicture(QImage());
}

void TImage::SetFit(Fit fit) {
    picture_.SetFit(fit);
    Refresh();
}

void TImage::SetTransparent(bool transparent) {
    picture_.SetTransparent(transparent);
    Refresh();
}

void TImage::SetShrink(Shrink shrink) {
    picture_.SetShrink(shrink);
    Refresh();
}

QRgb TImage::KeyColour(const QImage& picture) {
    return ::KeyColour::Of(picture);
}

void TImage::Refresh() {
    picture_.Prepare(size(), devicePixelRatioF());
    update();
}

const ShownPicture& TImage::Prepared() {
    // Moved to a screen of another density, or resized: made anew.
    picture_.Prepare(size(), devicePixelRatioF());
    return picture_;
}

void TImage::paintEvent(QPaintEvent* event) {
    // Only what needs it: behind falling symbols that is a few small strips
    // of the background, not the whole picture clipped to them.
    const ShownPicture& shown = Prepared();
    QPainter painter(this);
    for (const QRect& area : event->region())
        shown.Draw(painter, QPoint(), area);
}

void TImage::resizeEvent(QResizeEvent*) {
    Refresh();
}

void TImage::mousePressEvent(QMouseEvent* event) {
    click_.Pressed(*event);
    event->accept();
    emit pressed(event->button());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (click_.Released(*event, rect()))
        emit clicked();
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
    event->accept(); // the screen's hover filter has seen it
}
