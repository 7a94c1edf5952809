#include "assets/TImage.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    // Hover texts and the hand pointer need moves without a button pressed.
    setMouseTracking(true);
}

TImage::TImage(QWidget* parent, QRect geometry, Fit fit, Key key) : TImage(parent) {
    setGeometry(geometry);
    fit_ = fit;
    transparent_ = key == Key::Transparent;
}

void TImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    Rebuild();
}

void TImage::ClearPicture() {
    SetPicture(QImage());
}

void TImage::SetFit(Fit fit) {
    fit_ = fit;
    Rebuild();
}

void TImage::SetTransparent(bool transparent) {
    transparent_ = transparent;
    Rebuild();
}

QRgb TImage::KeyColour(const QImage& picture) {
    return picture.pixel(0, picture.height() - 1) | 0xFF000000u;
}

QRect TImage::PictureRect(QSize control, QSize picture, Fit fit) {
    const int cw = control.width(), ch = control.height();
    const int pw = picture.width(), ph = picture.height();
    switch (fit) {
    case Fit::Stretch:
        return QRect(0, 0, cw, ch);
    case Fit::Proportional: {
        if (pw <= 0 || ph <= 0)
            return QRect();
        // 64-bit products: a picture side times a control side can pass 2^31.
        const auto scaled = [](int side, int from, int to) {
            return static_cast<int>(qint64(side) * to / from);
        };
        int w = cw, h = ch;
        if (pw >= ph)
            h = scaled(ph, pw, cw);
        else
            w = scaled(pw, ph, ch);
        if (h > ch) {
            h = ch;
            w = scaled(pw, ph, ch);
        }
        if (w > cw) {
            w = cw;
            h = scaled(ph, pw, cw);
        }
        return QRect(0, 0, w, h);
    }
    case Fit::Center:
        return QRect((cw - pw) / 2, (ch - ph) / 2, pw, ph);
    case Fit::Natural:
        break;
    }
    return QRect(0, 0, pw, ph);
}

void TImage::Rebuild() {
    shown_ = QImage();
    shownRect_ = QRect();
    builtFor_ = size();
    if (!picture_.isNull()) {
        QImage keyed = picture_.convertToFormat(QImage::Format_ARGB32);
        if (transparent_) {
            const QRgb key = KeyColour(keyed);
            for (int y = 0; y < keyed.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
                for (int x = 0; x < keyed.width(); ++x)
                    if ((line[x] | 0xFF000000u) == key)
                        line[x] = 0;
            }
        }
        shownRect_ = PictureRect(size(), keyed.size(), fit_);
        if (shownRect_.size() != keyed.size() && !shownRect_.isEmpty())
            keyed = keyed.scaled(shownRect_.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // An opaque picture is copied, not blended, onto the screen.
        shown_ = keyed.convertToFormat(transparent_ ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    }
    update();
}

void TImage::paintEvent(QPaintEvent* event) {
    if (shown_.isNull() || shownRect_.isEmpty())
        return;
    // Only what needs it: behind falling symbols that is a few small strips
    // of the background, not the whole picture clipped to them.
    QPainter painter(this);
    for (const QRect& area : event->region()) {
        const QRect target = area & shownRect_;
        if (!target.isEmpty())
            painter.drawImage(target, shown_, target.translated(-shownRect_.topLeft()));
    }
}

void TImage::resizeEvent(QResizeEvent*) {
    if (size() != builtFor_ && fit_ != Fit::Natural)
        Rebuild();
}

void TImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
    event->accept();
    emit pressed(event->button());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    const bool wasPressed = leftPressed_;
    leftPressed_ = false;
    if (wasPressed && inside)
        emit clicked();
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    emit mouseMoved();
}
