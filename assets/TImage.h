#pragma once
// The picture control: a widget that shows one picture (see ShownPicture:
// stretched, proportionally stretched, centred or at its own size, optionally
// with a transparent key colour) and tells of presses and clicks on it.

#include "assets/LeftClick.h"
#include "assets/ShownPicture.h"

#include <QImage>
#include <QWidget>

class QPainter;

class TImage : public QWidget {
    Q_OBJECT
public:
    using Fit = ShownPicture::Fit;
    using Key = ShownPicture::Key;
    using Shrink = ShownPicture::Shrink;

    explicit TImage(QWidget* parent = nullptr);
    // A control placed and set up as its window is designed.
    TImage(QWidget* parent, QRect geometry, Fit fit, Key key = Key::Opaque);

    // `sharpPath` names the same picture at twice the size, shown instead
    // wherever a pixel has more than one device pixel (high-density screens).
    void SetPicture(const QImage& picture, const QString& sharpPath = QString());
    void ClearPicture(); // the control then shows nothing
    const QImage& Picture() const { return picture_.Picture(); }
    // What the control draws: keyed and fitted, in device pixels. Controls
    // that show the same picture the same way share one.
    const QImage& Shown() const { return picture_.Shown(); }
    bool HasPicture() const { return picture_.HasPicture(); }

    void SetFit(Fit fit);
    Fit GetFit() const { return picture_.GetFit(); }
    // Pixels of exactly the colour of the picture's bottom-left pixel are not drawn.
    void SetTransparent(bool transparent);
    bool Transparent() const { return picture_.Transparent(); }
    void SetShrink(Shrink shrink);
    Shrink GetShrink() const { return picture_.GetShrink(); }

    // Where a picture of size `picture` lands in a control of size `control`.
    static QRect PictureRect(QSize control, QSize picture, Fit fit) {
        return ShownPicture::PictureRect(control, picture, fit);
    }
    // The colour that a keyed picture leaves undrawn.
    static QRgb KeyColour(const QImage& picture);

signals:
    void pressed(Qt::MouseButton button); // any button, also the second press of a double click
    void clicked();                       // left button pressed and released over the control

protected:
    // What the control shows, ready for its size and its screen's density now.
    const ShownPicture& Prepared();

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Refresh(); // prepared anew and repainted after a change

    ShownPicture picture_;
    LeftClick click_;
};
