/*
 * Turns drawing callbacks into finished images and supplies the shapes and lettering they use.
 * renderLayer paints a callback onto a transparent layer, and flattenOver blends that layer onto
 * one colour; renderOpaque needs no more, while renderKeyed goes back to the layer's alpha to mark
 * untouched pixels with the key colour. blur replaces the pixels of an image in place. The other
 * functions build paths or paint through the caller's QPainter: fillOutlined and drawLabel leave
 * their pen and brush set, whereas drawDove and drawCar restore the painter's state.
 */
#include "paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <vector>

namespace art {

QImage renderLayer(QSize size, const Drawing& draw) {
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Zero alpha also matters later, as it is how renderKeyed
    // recognises pixels that the drawing did not touch.
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
    draw(p);
    return layer;
}

namespace {

// "source over" of one premultiplied pixel onto an opaque colour.
QRgb over(QRgb src, QRgb background) {
    const int a = qAlpha(src);
    // A premultiplied channel is at most a, so the sum cannot exceed 255. Adding 127 rounds the
    // division to nearest: s = 128, a = 128 and b = 100 give 128 + 12827 / 255 = 178.
    const auto mix = [a](int s, int b) { return s + (b * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(src), qRed(background)), mix(qGreen(src), qGreen(background)),
                mix(qBlue(src), qBlue(background)));
}

} // namespace

QImage flattenOver(const QImage& layer, QRgb background) {
    const QImage src = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            dst[x] = over(in[x], background);
    }
    return out;
}

QImage renderKeyed(QSize size, QRgb key, const Drawing& draw) {
    const QImage layer = renderLayer(size, draw);
    // Half-transparent edge pixels are blended with kPlayField here, not with the key, so no
    // fringe in the key colour appears around the shape.
    QImage out = flattenOver(layer, kPlayField);
    key &= 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (qAlpha(in[x]) == 0) {
                dst[x] = 0xFF000000 | key;
            } else if ((dst[x] & 0xFFFFFF) == key) {
                // Nudge the blue channel so the game never keys out the motif.
                dst[x] ^= 0x000001;
            }
        }
    }
    return out;
}

QImage renderOpaque(QSize size, QRgb background, const Drawing& draw) {
    return flattenOver(renderLayer(size, draw), background);
}

void blur(QImage& img, int radius) {
    if (radius <= 0)
        return;
    // Averaging is done on premultiplied values, so transparent pixels add no colour of their own.
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    std::vector<QRgb> line;
    // One horizontal box pass over `count` pixels spaced `step` apart.
    const auto pass = [&](QRgb* base, int count, int step) {
        // Works on a copy, because results are written back over the same pixels that later
        // windows still have to read.
        line.assign(count, 0);
        for (int i = 0; i < count; ++i)
            line[i] = base[i * step];
        for (int i = 0; i < count; ++i) {
            int sum[4] = {0, 0, 0, 0};
            for (int k = std::max(0, i - radius); k <= std::min(count - 1, i + radius); ++k) {
                sum[0] += qAlpha(line[k]);
                sum[1] += qRed(line[k]);
                sum[2] += qGreen(line[k]);
                sum[3] += qBlue(line[k]);
            }
            // Divide by the full window so edges fade out like transparency.
            const int d = 2 * radius + 1;
            // At the edge of an opaque row with radius 2 only 3 of the 5 window places exist, so
            // alpha becomes 3 * 255 / 5 = 153. Colour sums never exceed the alpha sum, so the
            // result stays valid premultiplied data.
            base[i * step] = qRgba(sum[1] / d, sum[2] / d, sum[3] / d, sum[0] / d);
        }
    };
    // Three box passes come close to a Gaussian, and content can spread up to 3 * radius pixels.
    // The image does not grow, so a full fade needs that much empty margin around the content.
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (int y = 0; y < h; ++y)
            pass(reinterpret_cast<QRgb*>(img.scanLine(y)), w, 1);
        // Columns step by the row length in memory, which may include padding, not by w.
        const int stride = static_cast<int>(img.bytesPerLine() / sizeof(QRgb));
        for (int x = 0; x < w; ++x)
            pass(reinterpret_cast<QRgb*>(img.scanLine(0)) + x, h, stride);
    }
}

QFont letterFont(int pixelSize) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void drawLabel(QPainter& p, const QString& text, QPointF centre, int pixelSize, const QColor& fill,
               const QColor& halo, qreal haloWidth) {
    const QFont font = letterFont(pixelSize);
    QPainterPath glyphs;
    glyphs.addText(0, 0, font, text); // origin on the baseline
    const QRectF ink = glyphs.boundingRect();
    const qreal capHeight = QFontMetricsF(font).capHeight();
    // Horizontally the visible shape is centred, vertically the cap height, so descenders or low
    // letters do not move the baseline. With a cap height of 16 the baseline lies 8 below centre.
    glyphs.translate(centre.x() - ink.center().x(), centre.y() + capHeight / 2);
    if (halo.alpha() > 0 && haloWidth > 0) {
        // The pen straddles the contour, so a doubled width leaves haloWidth visible outside; the
        // inner half disappears under the fill painted next.
        p.setPen(QPen(halo, 2 * haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(halo);
        p.drawPath(glyphs);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(glyphs);
}

void fillOutlined(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& outline,
                  qreal width) {
    p.setBrush(fill);
    // Qt treats a pen of width 0 as a one-pixel line, so leaving out the outline takes NoPen.
    if (width > 0)
        p.setPen(QPen(outline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        p.setPen(Qt::NoPen);
    p.drawPath(path);
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPointF polar(qreal radius, qreal degrees) {
    // With y growing downwards angles run clockwise: 0 is right, 90 is down and -90 is up.
    const qreal a = qDegreesToRadians(degrees);
    return {radius * qCos(a), radius * qSin(a)};
}

QPainterPath starPath(QPointF centre, qreal outer, qreal inner, int points) {
    QPolygonF poly;
    // Tips and notches alternate, starting with a tip at the top. Five points give ten corners 36
    // degrees apart.
    for (int i = 0; i < 2 * points; ++i)
        poly << centre + polar(i % 2 ? inner : outer, -90.0 + i * 180.0 / points);
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

namespace {

// Dove in its own units (about 110 x 70, facing right, y down).
QPainterPath doveBody() {
    QPainterPath b;
    b.moveTo(28, -14);
    b.cubicTo(34, -23, 46, -22, 49, -13); // crown
    b.lineTo(60, -9);                     // beak tip
    b.lineTo(48, -5);
    b.cubicTo(46, 7, 30, 16, 8, 15);    // breast
    b.cubicTo(-6, 15, -16, 10, -25, 5); // belly to tail root
    b.lineTo(-50, 13);                  // fanned tail
    b.lineTo(-43, 2);
    b.lineTo(-52, -6);
    b.lineTo(-24, -5);
    b.cubicTo(-10, -9, 12, -10, 28, -14); // back
    b.closeSubpath();
    return b;
}

QPainterPath doveWing() {
    // Raised wing with three feather tips along its trailing edge.
    QPainterPath w;
    w.moveTo(20, -9);
    w.cubicTo(18, -32, 4, -48, -16, -56);
    w.lineTo(-12, -45);
    w.lineTo(-26, -47);
    w.lineTo(-16, -36);
    w.lineTo(-29, -34);
    w.lineTo(-16, -25);
    w.cubicTo(-10, -14, -4, -8, 4, -6);
    w.closeSubpath();
    return w;
}

} // namespace

void drawDove(QPainter& p, QPointF centre, qreal width, const QColor& fill, const QColor& outline,
              qreal degrees) {
    const QPainterPath body = doveBody();
    const QPainterPath wing = doveWing();
    // Both shapes count, so centre and width refer to the whole dove including the raised wing.
    const QRectF bounds = body.boundingRect().united(wing.boundingRect());
    const qreal scale = width / bounds.width();
    p.save();
    // Transforms apply to points in reverse order: the middle of the dove moves to the origin, is
    // scaled, turned, and only then placed at centre.
    p.translate(centre);
    p.rotate(degrees);
    p.scale(scale, scale);
    p.translate(-bounds.center());
    // Dividing by scale cancels the painter's scaling. The dove is 112 units wide, so width 40
    // gives a scale of about 0.357 and a line of 3.36 units, which comes out as 1.2. Above width
    // 48 the line grows. Width has to be positive.
    const qreal line = std::max(1.2, width / 40.0) / scale; // outline in pixels
    fillOutlined(p, body, fill, outline, line);
    fillOutlined(p, wing, fill, outline, line);
    p.setPen(Qt::NoPen);
    p.setBrush(outline);
    p.drawEllipse(QPointF(41, -13), 3.2, 3.2); // eye
    p.restore();
}

void drawCar(QPainter& p, const QRectF& box) {
    // Designed on a 138 x 52 grid; everything below is in those units.
    p.save();
    p.translate(box.topLeft());
    // The axes scale separately, so a box with other proportions than 138 x 52 stretches the car
    // and its wheels.
    p.scale(box.width() / 138.0, box.height() / 52.0);

    const QColor ink(0x2A, 0x2D, 0x34);
    const QPointF rearWheel(34, 41), frontWheel(108, 41);

    QPainterPath body;
    body.moveTo(8, 43);
    body.lineTo(5, 30);
    body.cubicTo(5, 22, 10, 18, 18, 16); // rear shoulder
    body.lineTo(30, 8);                  // sloped hatch
    body.cubicTo(32, 6, 34, 5, 38, 5);
    body.lineTo(84, 5); // roof
    body.cubicTo(88, 5, 90, 6, 92, 8);
    body.lineTo(106, 19); // windscreen
    body.lineTo(126, 22); // bonnet
    body.cubicTo(132, 23, 134, 27, 134, 32);
    body.lineTo(134, 40);
    body.cubicTo(134, 42, 133, 43, 131, 43);
    body.closeSubpath();
    // Wheel arches are cut out of the body so the wheels sit inside them.
    QPainterPath arches;
    arches.addEllipse(rearWheel, 13, 13);
    arches.addEllipse(frontWheel, 13, 13);
    body = body.subtracted(arches);
    fillOutlined(p, body, Qt::white, ink, 2.2);

    // A friendly blue side stripe, clipped to the body.
    QPainterPath stripe;
    stripe.addRect(QRectF(0, 27, 138, 4));
    // The body is already cut, so the stripe, from y = 27 to 31, also gives way to the arches,
    // whose tops reach 28.
    fillOutlined(p, stripe.intersected(body), QColor(0x1E, 0x88, 0xE5), ink, 0);

    const QColor glass(0x4A, 0x6F, 0x93);
    const QPainterPath rearWindow = [] {
        QPainterPath w;
        w.moveTo(25, 20);
        w.lineTo(32, 11);
        w.quadTo(34, 9, 38, 9);
        w.lineTo(60, 9);
        w.lineTo(60, 20);
        w.closeSubpath();
        return w;
    }();
    fillOutlined(p, rearWindow, glass, ink, 1.6);
    fillOutlined(p, polygon({{65, 9}, {86, 9}, {99, 20}, {65, 20}}), glass, ink, 1.6);
    // Window highlights.
    p.setPen(QPen(QColor(255, 255, 255, 150), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(38, 12), QPointF(34, 17));
    p.drawLine(QPointF(80, 12), QPointF(76, 17));

    p.setPen(QPen(ink, 1.4));
    p.drawLine(QPointF(62.5, 21), QPointF(62.5, 40)); // door gap
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(68, 25), QPointF(73, 25)); // door handle

    QPainterPath headlight;
    headlight.addEllipse(QPointF(129, 28), 3.5, 2.6);
    fillOutlined(p, headlight, QColor(0xFF, 0xD5, 0x4F), ink, 1.2);
    QPainterPath tail;
    tail.addRoundedRect(QRectF(5, 22, 4, 7), 1.5, 1.5);
    fillOutlined(p, tail, QColor(0xE5, 0x39, 0x35), ink, 1.0);

    for (const QPointF& c : {rearWheel, frontWheel}) {
        QPainterPath tyre, hub;
        // Tyres of radius 10 in arches of 13 leave a gap of 3 units where the background shows.
        tyre.addEllipse(c, 10, 10);
        hub.addEllipse(c, 4.8, 4.8);
        fillOutlined(p, tyre, ink, ink, 0);
        fillOutlined(p, hub, QColor(0xC8, 0xCD, 0xD3), ink, 0);
    }
    p.restore();
}

} // namespace art
