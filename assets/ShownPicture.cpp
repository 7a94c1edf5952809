#include "assets/ShownPicture.h"

#include "assets/Pictures.h"
#include "common/KeyColour.h"

#include <QPainter>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

void ShownPicture::SetPicture(const QImage& picture, const QString& sharpPath) {
    picture_ = picture;
    sharpPath_ = picture.isNull() ? QString() : sharpPath;
    Rebuild(builtFor_, builtForRatio_);
}

void ShownPicture::SetFit(Fit fit) {
    fit_ = fit;
    Rebuild(builtFor_, builtForRatio_);
}

void ShownPicture::SetTransparent(bool transparent) {
    transparent_ = transparent;
    Rebuild(builtFor_, builtForRatio_);
}

void ShownPicture::SetShrink(Shrink shrink) {
    shrink_ = shrink;
    Rebuild(builtFor_, builtForRatio_);
}

void ShownPicture::Prepare(QSize size, qreal ratio) {
    // A picture at its own size lands the same in a control of any size.
    const bool resized = size != builtFor_ && (fit_ != Fit::Natural || !builtFor_.isValid());
    if (resized || ratio != builtForRatio_)
        Rebuild(size, ratio);
}

QRect ShownPicture::PictureRect(QSize control, QSize picture, Fit fit) {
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

namespace {
// The keyed and fitted form of `source` in `size` device pixels, made with a
// single conversion: key pixels become fully transparent (premultiplied 0),
// opaque pictures stay plain RGB so they are copied, not blended, on screen.
// A smooth shrink averages the keyed form, so the key colour never bleeds
// into an edge: the edge only grows partly transparent.
QImage Prepare(const QImage& source, bool transparent, QSize size, bool smooth) {
    QImage shown =
        transparent ? KeyColour::Keyed(source) : source.convertToFormat(QImage::Format_RGB32);
    if (shown.size() == size)
        return shown;
    const bool shrinks = size.width() < shown.width() || size.height() < shown.height();
    return shown.scaled(size, Qt::IgnoreAspectRatio,
                        smooth && shrinks ? Qt::SmoothTransformation : Qt::FastTransformation);
}

// A picture keyed and fitted for drawing, the part of it with any pixel to
// draw, and a part with nothing but fully opaque pixels.
struct Prepared {
    QImage image;
    QRect drawn;
    std::shared_ptr<const std::vector<ShownPicture::Run>> opaqueRows;
};

// The part of a prepared picture that has any pixel to draw: the rest is key
// colour, which drawing would only pass over (a good part of most symbols).
QRect DrawnPart(const QImage& shown) {
    if (!shown.hasAlphaChannel())
        return shown.rect();
    QRect drawn;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        int left = 0, right = shown.width() - 1;
        while (left <= right && qAlpha(line[left]) == 0)
            ++left;
        while (right > left && qAlpha(line[right]) == 0)
            --right;
        if (left <= right)
            drawn |= QRect(left, y, right - left + 1, 1);
    }
    return drawn;
}

// Row by row, the longest run of fully opaque pixels of a prepared picture:
// whatever lies beneath them never shows.
std::vector<ShownPicture::Run> OpaqueRows(const QImage& shown) {
    const int width = shown.width();
    if (!shown.hasAlphaChannel())
        return std::vector<ShownPicture::Run>(std::size_t(shown.height()),
                                              ShownPicture::Run{0, width - 1});
    std::vector<ShownPicture::Run> rows(std::size_t(shown.height()), ShownPicture::Run{0, -1});
    for (int y = 0; y < shown.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        ShownPicture::Run& longest = rows[std::size_t(y)];
        for (int x = 0; x < width;) {
            if (qAlpha(line[x]) != 255) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < width && qAlpha(line[x]) == 255)
                ++x;
            if (x - from > longest.last - longest.first + 1)
                longest = {from, x - 1};
        }
    }
    return rows;
}

// Every control that shows the same picture the same way shares one prepared
// form: every falling 2005 logo draws from one keyed copy.
const Prepared& SharedPrepared(const QImage& source, bool transparent, QSize size, bool smooth) {
    using Key = std::tuple<qint64, bool, int, int, bool>;
    static std::map<Key, Prepared> prepared;
    const Key key{source.cacheKey(), transparent, size.width(), size.height(), smooth};
    if (const auto known = prepared.find(key); known != prepared.end())
        return known->second;
    // Pictures set by hand (not from the catalogue) come and go: keep it small.
    if (prepared.size() >= 256)
        prepared.clear();
    QImage shown = Prepare(source, transparent, size, smooth);
    const QRect drawn = DrawnPart(shown);
    auto opaque = std::make_shared<const std::vector<ShownPicture::Run>>(OpaqueRows(shown));
    return prepared.emplace(key, Prepared{std::move(shown), drawn, std::move(opaque)})
        .first->second;
}
} // namespace

void ShownPicture::Rebuild(QSize size, qreal ratio) {
    shown_ = QImage();
    drawnPart_ = QRect();
    opaqueRows_.reset();
    shownRect_ = QRect();
    builtFor_ = size;
    builtForRatio_ = ratio;
    if (picture_.isNull() || !size.isValid() || ratio <= 0)
        return;
    shownRect_ = PictureRect(size, picture_.size(), fit_);
    if (shownRect_.isEmpty())
        return;
    const bool sharp = ratio > 1 && !sharpPath_.isEmpty();
    const qreal scale = sharp ? ratio : 1;
    const QImage& source = sharp ? Pictures::ReadPicture(sharpPath_, "png") : picture_;
    const QSize device(qRound(shownRect_.width() * scale), qRound(shownRect_.height() * scale));
    // Whole-number densities keep their crisp pixels; in between, copying
    // the nearest pixel would leave outlines ragged.
    const bool between = sharp && scale != std::floor(scale);
    const Prepared& prepared =
        SharedPrepared(source, transparent_, device, shrink_ == Shrink::Smooth || between);
    shown_ = prepared.image;
    drawnPart_ = prepared.drawn;
    // At one device pixel per pixel only, where the picture's pixels are the
    // control's.
    if (shown_.size() == shownRect_.size())
        opaqueRows_ = prepared.opaqueRows;
}

const std::vector<ShownPicture::Run>& ShownPicture::OpaqueRows() const {
    static const std::vector<Run> none;
    return opaqueRows_ ? *opaqueRows_ : none;
}

void ShownPicture::Draw(QPainter& painter, QPoint at, const QRect& area) const {
    if (shown_.isNull())
        return;
    const QRect placed = shownRect_.translated(at);
    const qreal scale = qreal(shown_.width()) / shownRect_.width();
    if (scale == 1) {
        const QRect target = area & drawnPart_.translated(placed.topLeft());
        if (!target.isEmpty())
            painter.drawImage(target, shown_, target.translated(-placed.topLeft()));
        return;
    }
    const QRect target = area & placed;
    if (target.isEmpty())
        return;
    const QRect from = target.translated(-placed.topLeft());
    painter.drawImage(
        QRectF(target), shown_,
        QRectF(from.x() * scale, from.y() * scale, from.width() * scale, from.height() * scale));
}
