#pragma once
// One picture as a control shows it, without the control: where it lands in
// the control (stretched, proportionally stretched, centred or at its own
// size), its transparent key colour, the part with anything to draw, and its
// prepared form for the screen's density, shared with every other one that
// shows the same picture the same way.

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

class ShownPicture {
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

    explicit ShownPicture(Fit fit = Fit::Natural, Key key = Key::Opaque)
        : fit_(fit), transparent_(key == Key::Transparent) {}

    // `sharpPath` names the same picture at twice the size, shown instead
    // wherever a pixel has more than one device pixel (high-density screens).
    void SetPicture(const QImage& picture, const QString& sharpPath = QString());
    const QImage& Picture() const { return picture_; }
    bool HasPicture() const { return !picture_.isNull(); }

    void SetFit(Fit fit);
    Fit GetFit() const { return fit_; }
    // Pixels of exactly the colour of the picture's bottom-left pixel are not drawn.
    void SetTransparent(bool transparent);
    bool Transparent() const { return transparent_; }
    void SetShrink(Shrink shrink);
    Shrink GetShrink() const { return shrink_; }

    // Makes it ready to draw in a control of `size` on a screen with `ratio`
    // device pixels per pixel; only what changed since is made anew.
    void Prepare(QSize size, qreal ratio);
    // What is drawn: keyed and fitted, in device pixels, as last prepared.
    // Pictures shown the same way share one.
    const QImage& Shown() const { return shown_; }

    // Pixels of one row from `first` to `last` (none when `last` < `first`).
    struct Run {
        int first, last;
    };
    // Row by row, the longest run of the picture's fully opaque pixels (as
    // last prepared), in its own pixels from OpaqueOrigin(): whatever lies
    // beneath them never shows through. Empty where it cannot tell (between
    // device pixels). Pictures shown the same way share them.
    const std::vector<Run>& OpaqueRows() const;
    // Where in the control the picture's top-left pixel lands.
    QPoint OpaqueOrigin() const { return shownRect_.topLeft(); }

    // Draws it into `painter` with the control's top-left at `at`, only
    // within `area` (both in the painter's coordinates).
    void Draw(QPainter& painter, QPoint at, const QRect& area) const;

    // Where a picture of size `picture` lands in a control of size `control`.
    static QRect PictureRect(QSize control, QSize picture, Fit fit);

private:
    void Rebuild(QSize size, qreal ratio);

    QImage picture_;
    QString sharpPath_;
    QImage shown_;    // keyed and scaled, ready to draw; shared with like pictures
    QRect drawnPart_; // of shown_, the part with any pixel to draw
    std::shared_ptr<const std::vector<Run>> opaqueRows_; // of shown_, when they are the control's
    QRect shownRect_;
    QSize builtFor_{-1, -1}; // the control's size when shown_ was made
    qreal builtForRatio_ = 0;
    Fit fit_;
    bool transparent_;
    Shrink shrink_ = Shrink::Nearest;
};
