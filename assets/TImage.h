#pragma once
// The picture control: shows one picture, stretched, proportionally stretched,
// centred or at its own size, optionally with a transparent key colour.

#include "assets/LeftClick.h"

#include <QImage>
#include <QWidget>

class QPainter;

class TImage : public QWidget {
    Q_OBJECT
public:
    enum class Fit {
        Natural,      // own size, top left
        Stretch,      // fills the control
        Proportional, // longer side fills, the other in proportion, top left
        Center,       // own size, centred (cut evenly when larger than the control)
    };

    enum class Key { Opaque, Transparent };

    // How a picture is shrunk to fit: each pixel copied from the nearest one,
    // or smoothly, averaged over the pixels it covers. Drawn from the
    // double-size art at a density between whole numbers, every picture
    // shrinks smoothly.
    enum class Shrink { Nearest, Smooth };

    explicit TImage(QWidget* parent = nullptr);
    // A control placed and set up as its window is designed.
    TImage(QWidget* parent, QRect geometry, Fit fit, Key key = Key::Opaque);

    // `sharpPath` names the same picture at twice the size, shown instead
    // wherever a pixel has more than one device pixel (high-density screens).
    void SetPicture(const QImage& picture, const QString& sharpPath = QString());
    void ClearPicture(); // the control then shows nothing
    const QImage& Picture() const { return picture_; }
    // What the control draws: keyed and fitted, in device pixels. Controls
    // that show the same picture the same way share one.
    const QImage& Shown() const { return shown_; }
    bool HasPicture() const { return !picture_.isNull(); }

    void SetFit(Fit fit);
    Fit GetFit() const { return fit_; }
    // Pixels of exactly the colour of the picture's bottom-left pixel are not drawn.
    void SetTransparent(bool transparent);
    bool Transparent() const { return transparent_; }
    void SetShrink(Shrink shrink);
    Shrink GetShrink() const { return shrink_; }

    // Draws what the control shows into `painter`, the control's top-left at
    // `at`, only within `area` (both in the painter's coordinates). A parent
    // that draws its pieces itself uses this; so does the control's own paint.
    void Draw(QPainter& painter, QPoint at, const QRect& area) const;
    // Remakes what is drawn if the screen's density changed since (a parent
    // that draws the control calls this before drawing it).
    void FollowScreenDensity();

    // Where a picture of size `picture` lands in a control of size `control`.
    static QRect PictureRect(QSize control, QSize picture, Fit fit);
    // The colour that a keyed picture leaves undrawn.
    static QRgb KeyColour(const QImage& picture);

signals:
    void pressed(Qt::MouseButton button); // any button, also the second press of a double click
    void clicked();                       // left button pressed and released over the control

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Rebuild(); // recompute what paintEvent draws

    QImage picture_;
    QString sharpPath_;
    QImage shown_;    // keyed and scaled, ready to draw; shared with like controls
    QRect drawnPart_; // of shown_, the part with any pixel to draw
    QRect shownRect_;
    QSize builtFor_; // the control's size when shown_ was made
    qreal builtForRatio_ = 1;
    Fit fit_ = Fit::Natural;
    bool transparent_ = false;
    Shrink shrink_ = Shrink::Nearest;
    LeftClick click_;
};
