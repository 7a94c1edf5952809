/*
 * Paints a set of fixed pictures as vector shapes through a QPainter that the caller supplies. The
 * drawing functions build QPainterPath outlines, hand them to fillOutlined, and add lettering with
 * drawLabel and shared figures with drawDove and drawCar. Later shapes cover earlier ones, so the
 * order of calls inside a function is part of the picture. Nothing is remembered between calls,
 * but the painter's pen and brush are left changed, so code that strokes a line itself sets them
 * first. Coordinates are fixed, with y growing downwards.
 */
#include "motifs.h"

#include "paint.h"

#include <QPainter>
#include <QtMath>

#include <array>

namespace art {

namespace {

QPainterPath circle(QPointF c, qreal r) {
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

QPainterPath roundedRect(const QRectF& r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A band of waves: crests every `wavelength` px around height y0, filled down
// to `bottom`.
QPainterPath waveBand(qreal y0, qreal amplitude, qreal wavelength, qreal phase, qreal bottom) {
    // Each half wave is one quadratic curve with its control point 2 * amplitude away from y0. The
    // curve reaches only half as far as that point, so amplitude 3 puts the control point 6 px off
    // and the crest 3 px off.
    QPainterPath path;
    // Starts outside the left edge as long as phase does not exceed wavelength: 22 and 11 give x =
    // -11.
    qreal x = -wavelength + phase;
    path.moveTo(x, bottom);
    path.lineTo(x, y0);
    bool up = true;
    for (; x < 90 + wavelength; x += wavelength / 2, up = !up)
        path.quadTo(x + wavelength / 4, y0 + (up ? -amplitude : amplitude) * 2, x + wavelength / 2,
                    y0);
    // The loop leaves x on the end of the last curve, so this edge drops straight down; for
    // wavelength 22 and phase 0 that is x = 121.
    path.lineTo(x, bottom);
    path.closeSubpath();
    return path;
}

const QColor kDoveInk(0x2B, 0x3A, 0x55);

} // namespace

// --- Lives display and jubilee mark --------------------------------------

void drawJubileeRing(QPainter& p) {
    drawLives(p, 5);
}

void drawLives(QPainter& p, int doves) {
    const QPointF c(50.5, 50.5);
    // A thin white ring holds the doves together.
    p.setPen(QPen(Qt::white, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 31, 31);
    static const std::array<QColor, 5> colours{QColor(0xE5, 0x39, 0x35), QColor(0xFB, 0x8C, 0x00),
                                               QColor(0xFD, 0xD8, 0x35), QColor(0x43, 0xA0, 0x47),
                                               QColor(0x1E, 0x88, 0xE5)};
    // The clamp keeps i inside the colour table: -1 draws just the ring and 9 draws five doves.
    // Position and colour depend on i alone, so a smaller count drops the last doves and leaves
    // the others where they were.
    for (int i = 0; i < qBound(0, doves, 5); ++i) {
        // Slot 0 is at the top and the others follow clockwise; i = 1 gives -18 degrees, at the
        // upper right.
        const qreal angle = -90.0 + i * 72.0;
        // Doves stay upright (readable at a glance) and only lean a little
        // along the ring, so none of them flies upside down.
        const qreal lean = 18.0 * qCos(qDegreesToRadians(angle));
        // The lean is 0 at the top, about 17 degrees clockwise for i = 1 and as much anticlockwise
        // for i = 4.
        drawDove(p, c + polar(31, angle), 40, colours.at(static_cast<size_t>(i)), kDoveInk, lean);
    }
}

// --- 1984: the handing-over of the wooden cross --------------------------

void drawCross1984(QPainter& p) {
    const QColor wood(0xA8, 0x6B, 0x32), dark(0x5A, 0x34, 0x12), grain(0x8A, 0x55, 0x25);
    // One united contour keeps the outline from crossing the area where the beam meets the
    // upright.
    QPainterPath cross = roundedRect({36, 3, 18, 84}, 2).united(roundedRect({4, 22, 82, 28}, 2));
    fillOutlined(p, cross, wood, dark, 2);
    // A few grain lines on the upright below the beam give the wood its look.
    p.setPen(QPen(grain, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(41, 55), QPointF(41, 82));
    p.drawLine(QPointF(48, 53), QPointF(48, 70));
    p.drawLine(QPointF(44, 8), QPointF(44, 19));
    drawLabel(p, QStringLiteral("1984"), {45, 36}, 23, QColor(0xFF, 0xF3, 0xD6), dark, 1.5);
}

// --- Event logos -----------------------------------------------------------

void drawLogo1987(QPainter& p) // sun
{
    const QPointF c(45, 45);
    const QColor rays(0xF5, 0x8A, 0x07), disc(0xFF, 0xD4, 0x3B), ink(0xC2, 0x4E, 0x00);
    QPainterPath spikes;
    // Even spikes reach radius 44 and odd ones 38. Each base is 24 degrees wide, which leaves a
    // gap of 6 degrees to the next.
    for (int i = 0; i < 12; ++i) {
        const qreal a = i * 30.0;
        spikes.addPolygon(
            QPolygonF{c + polar(27, a - 12), c + polar(i % 2 ? 38 : 44, a), c + polar(27, a + 12)});
        spikes.closeSubpath();
    }
    fillOutlined(p, spikes, rays, ink, 1.5);
    // Painted after the spikes, because its radius of 30 has to hide their bases at 27.
    fillOutlined(p, circle(c, 30), disc, ink, 2);
    drawLabel(p, QStringLiteral("1987"), c, 23, QColor(0xA3, 0x2E, 0x00));
}

void drawLogo1989(QPainter& p) // scallop shell
{
    const QPointF hinge(45, 53);
    const QColor light(0xFF, 0xAB, 0x91), mid(0xFF, 0x80, 0x5A), ink(0xB2, 0x3C, 0x17);
    fillOutlined(p, polygon({{37, 48}, {53, 48}, {61, 63}, {29, 63}}), mid, ink, 1.5); // ears
    const int ribs = 9;
    // 270 degrees points straight up here, so 190 to 350 is a fan that opens upwards.
    const qreal radius = 35, bump = 6, from = 190, to = 350; // degrees, y down
    for (int i = 0; i < ribs; ++i) {
        // Each rib takes 160 / 9, about 17.8 degrees, and rib i + 1 starts at the angle where rib
        // i ends, so no gap appears.
        const qreal a0 = from + (to - from) * i / ribs, a1 = from + (to - from) * (i + 1) / ribs;
        QPainterPath wedge;
        wedge.moveTo(hinge);
        wedge.lineTo(hinge + polar(radius, a0));
        // The control point is at radius 47, and the curve goes half way from the chord towards
        // it: the rim bulges to about 40.8, close to radius + bump.
        wedge.quadTo(hinge + polar(radius + 2 * bump, (a0 + a1) / 2), hinge + polar(radius, a1));
        wedge.closeSubpath();
        fillOutlined(p, wedge, i % 2 ? light : mid, ink, 1.3);
    }
    drawLabel(p, QStringLiteral("1989"), {45, 76}, 23, Qt::white, ink, 2.2);
}

void drawLogo1991(QPainter& p) // flame on a shield
{
    const QColor shield(0x3A, 0x37, 0x5C), ink(0x1C, 0x1A, 0x30);
    QPainterPath s;
    s.moveTo(9, 8);
    s.lineTo(81, 8);
    s.lineTo(81, 46);
    s.cubicTo(81, 68, 62, 80, 45, 87);
    s.cubicTo(28, 80, 9, 68, 9, 46);
    s.closeSubpath();
    fillOutlined(p, s, shield, ink, 2);

    QPainterPath outer;
    outer.moveTo(45, 53);
    outer.cubicTo(32, 53, 28, 43, 31, 35);
    outer.cubicTo(33, 28, 40, 24, 42, 11);
    outer.cubicTo(52, 18, 62, 28, 60, 40);
    outer.cubicTo(59, 48, 53, 53, 45, 53);
    fillOutlined(p, outer, QColor(0xFF, 0x6D, 0x1A), QColor(0xC6, 0x28, 0x28), 1.5);
    QPainterPath inner;
    inner.moveTo(45, 51);
    inner.cubicTo(38, 51, 36, 45, 38, 40);
    inner.cubicTo(40, 35, 44, 32, 45, 25);
    inner.cubicTo(51, 31, 54, 37, 53, 42);
    inner.cubicTo(52, 48, 49, 51, 45, 51);
    fillOutlined(p, inner, QColor(0xFF, 0xD5, 0x4A), QColor(0xFF, 0xD5, 0x4A), 0);
    drawLabel(p, QStringLiteral("1991"), {45, 67}, 22, Qt::white);
}

void drawLogo1993(QPainter& p) // mountains over a meadow
{
    const QColor rock(0x2E, 0x6B, 0x45), meadow(0x4C, 0xAF, 0x50), ink(0x1B, 0x4D, 0x2E);
    // The slopes run down to y = 70, below the meadow's top at 58, so the meadow has to come later
    // to hide their base line.
    fillOutlined(p, polygon({{5, 70}, {38, 9}, {54, 38}, {64, 25}, {85, 70}}), rock, ink, 2);
    // Snow caps follow the flanks; zig-zag lower edges.
    fillOutlined(p, polygon({{38, 9}, {47.1, 25.5}, {42, 30}, {38, 25}, {33.5, 30}, {29.5, 26}}),
                 Qt::white, ink, 1.2);
    fillOutlined(p, polygon({{64, 25}, {68, 33}, {64.5, 31}, {61, 35}, {58.5, 33}}), Qt::white, ink,
                 1.2);
    fillOutlined(p, roundedRect({3, 58, 84, 28}, 9), meadow, ink, 2);
    drawLabel(p, QStringLiteral("1993"), {45, 72}, 23, Qt::white, ink, 1.8);
}

void drawLogo1995(QPainter& p) // waves in a navy disc
{
    const QPointF c(45, 45);
    const QColor navy(0x1A, 0x3C, 0x8F), ink(0x0D, 0x22, 0x55);
    const QPainterPath disc = circle(c, 42);
    fillOutlined(p, disc, navy, ink, 0);
    // The band ends at 95, below the disc's lowest point at 87, so the intersection alone shapes
    // the lower edge.
    fillOutlined(p, waveBand(58, 3, 22, 0, 95).intersected(disc), QColor(0x4F, 0xC3, 0xF7), ink, 0);
    // Phase 11 is half of the wavelength, which puts these crests below the troughs of the band
    // behind.
    fillOutlined(p, waveBand(70, 3, 22, 11, 95).intersected(disc), QColor(0xE1, 0xF5, 0xFE), ink,
                 0);
    p.setPen(QPen(ink, 2));
    // Without this the last wave colour would fill the disc and hide the picture. The rim is
    // stroked only now because the bands would have covered its inner half.
    p.setBrush(Qt::NoBrush);
    p.drawPath(disc);
    drawLabel(p, QStringLiteral("1995"), {45, 36}, 24, Qt::white);
}

void drawLogo1997(QPainter& p) // castle tower with a ribbon
{
    const QColor stone(0xE3, 0xB7, 0x78), joint(0xC4, 0x93, 0x55), ink(0x6D, 0x45, 0x25);
    // Pennant on a pole first, so the tower covers the pole's foot.
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(45, 16), QPointF(45, 3));
    fillOutlined(p, polygon({{45.8, 3}, {60, 6.5}, {45.8, 10}}), QColor(0xD3, 0x2F, 0x2F), ink,
                 1.2);
    // Body plus four merlons make one outline.
    QPainterPath tower = roundedRect({26, 22, 38, 64}, 1.5);
    // The merlons start at 24, 35.3, 46.6 and 57.9, and the last ends at 65.4, inside the ledge
    // from 24 to 66. They reach down to y = 23 and overlap the ledge, so all parts can merge.
    for (int i = 0; i < 4; ++i)
        tower.addRect(QRectF(24 + i * 11.3, 13, 7.5, 10));
    tower.addRect(QRectF(24, 19, 42, 6));
    // Under the default odd-even rule the overlaps would turn into holes; winding fill counts them
    // as inside, and simplified then drops the inner edges.
    tower.setFillRule(Qt::WindingFill);
    tower = tower.simplified();
    fillOutlined(p, tower, stone, ink, 2);
    // Masonry: staggered joints, clipped to the body by staying inside it.
    p.setPen(QPen(joint, 1.1));
    for (int row = 0; row < 4; ++row) {
        const qreal y = 33 + row * 7;
        p.drawLine(QPointF(27.5, y), QPointF(62.5, y));
        // Joints start at 38.5 in even rows and 33 in odd ones, half the spacing of 11 apart. Rows
        // 0 to 2 leave out those from 39 to 51: row 0 draws 38.5 and 60.5 but not 49.5. Row 3 lies
        // below the window and draws them all.
        for (qreal x = (row % 2 ? 33 : 38.5); x < 62; x += 11)
            if (x < 39 || x > 51 || row > 2) // leave the window area clear
                p.drawLine(QPointF(x, y), QPointF(x, y + 7));
    }
    QPainterPath window;
    window.moveTo(40, 51);
    window.lineTo(40, 38);
    window.quadTo(45, 30, 50, 38);
    window.lineTo(50, 51);
    window.closeSubpath();
    fillOutlined(p, window, QColor(0x5D, 0x40, 0x37), ink, 1.2);
    // Ribbon with notched ends across the foot of the tower.
    fillOutlined(p, polygon({{3, 59}, {87, 59}, {81, 70.5}, {87, 82}, {3, 82}, {9, 70.5}}),
                 QColor(0xFF, 0xF8, 0xE7), ink, 2);
    drawLabel(p, QStringLiteral("1997"), {45, 70.5}, 23, QColor(0x8A, 0x33, 0x12));
}

void drawLogo2000(QPainter& p) // big purple star
{
    const QColor purple(0x7E, 0x3F, 0xB5), gold(0xF2, 0xB7, 0x05), ink(0x3F, 0x1A, 0x63);
    // A five-pointed star reaches further up than down, so a centre at y = 49 evens out the
    // margins: the top tip is at 5 and the lower ones at about 84.6.
    fillOutlined(p, starPath({45, 49}, 44, 20, 5), purple, gold, 3);
    fillOutlined(p, starPath({45, 22}, 8, 3.5, 5), gold, gold, 0);
    drawLabel(p, QStringLiteral("2000"), {45, 50}, 22, Qt::white, ink, 1.8);
}

namespace {

// Eleven-pointed maple leaf, centred on (0, 0), about 2 units across.
QPainterPath mapleLeaf() {
    const QPointF right[] = {{0.00, -1.00}, {0.16, -0.70}, {0.32, -0.80}, {0.24, -0.30},
                             {0.56, -0.62}, {0.60, -0.44}, {0.94, -0.52}, {0.80, -0.24},
                             {0.96, -0.10}, {0.48, 0.22},  {0.56, 0.40},  {0.06, 0.34},
                             {0.05, 0.80}};
    QPolygonF poly;
    for (const QPointF& pt : right)
        poly << pt;
    // Walks back up from the stem so the outline stays one loop. It stops at index 1, since point
    // 0 lies on the axis and would be repeated: 13 points give 25 corners.
    for (int i = static_cast<int>(std::size(right)) - 1; i >= 1; --i)
        poly << QPointF(-right[i].x(), right[i].y()); // mirror the left half
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

} // namespace

void drawLogo2002(QPainter& p) // maple-leaf flag
{
    const QColor red(0xD5, 0x2B, 0x1E), ink(0x8E, 0x16, 0x0E);
    const QRectF flag(4, 7, 82, 52);
    fillOutlined(p, roundedRect(flag, 3), Qt::white, ink, 0);
    fillOutlined(p, roundedRect({flag.left(), flag.top(), 20, flag.height()}, 3), red, ink, 0);
    fillOutlined(p, roundedRect({flag.right() - 20, flag.top(), 20, flag.height()}, 3), red, ink,
                 0);
    // Scaling by 19 puts the leaf's widest points, at 0.96, about 18 px from the centre, inside
    // the white field. A pen width would be multiplied by 19 too.
    p.save();
    p.translate(45, 34);
    p.scale(19, 19);
    fillOutlined(p, mapleLeaf(), red, ink, 0);
    p.restore();
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(flag, 3, 3);
    drawLabel(p, QStringLiteral("2002"), {45, 75}, 24, red, Qt::white, 2.5);
}

namespace {

// Twin-spired cathedral front standing on `ground`, centred on x = 45.
QPainterPath cathedral(qreal ground, qreal height) {
    const qreal s = height / 40.0; // designed 40 units tall
    // Turns design units, with x from the centre line and y upwards, into painter coordinates.
    // With ground 66 and height 38, s is 0.95 and the spire tips at 40 land on y = 28.
    const auto at = [&](qreal x, qreal y) { return QPointF(45 + x * s, ground - y * s); };
    QPainterPath front;
    for (const qreal side : {-1.0, 1.0}) {
        const qreal x = 16 * side; // tower axis
        front.addPolygon(QPolygonF{at(x - 5, 0), at(x - 5, 22), at(x - 6, 22), at(x - 6, 25),
                                   at(x - 4, 25), at(x, 40), at(x + 4, 25), at(x + 6, 25),
                                   at(x + 6, 22), at(x + 5, 22), at(x + 5, 0)});
        front.closeSubpath();
    }
    front.addPolygon(QPolygonF{at(-11, 0), at(-11, 17), at(0, 27), at(11, 17), at(11, 0)});
    front.closeSubpath();
    // Starts at 26, below the gable's tip at 27, so the cross is joined to the roof.
    front.addRect(QRectF(at(-0.9, 31), at(0.9, 26))); // cross on the gable
    front.addRect(QRectF(at(-2.6, 29.6), at(2.6, 28.2)));
    front.setFillRule(Qt::WindingFill); // overlapping parts merge instead of cancelling
    front = front.simplified();
    // Openings: portal, rose window and one lancet per tower.
    QPainterPath holes;
    holes.addEllipse(at(0, 13), 3 * s, 3 * s);
    holes.addRoundedRect(QRectF(at(-3, 7), at(3, 0)), 1.5 * s, 1.5 * s);
    holes.addRoundedRect(QRectF(at(-17.3, 17), at(-14.7, 7)), 1.2 * s, 1.2 * s);
    holes.addRoundedRect(QRectF(at(14.7, 17), at(17.3, 7)), 1.2 * s, 1.2 * s);
    return front.subtracted(holes);
}

} // namespace

void drawLogo2005(QPainter& p, bool withYear) {
    const QColor teal(0x00, 0x89, 0x7B), deep(0x00, 0x5E, 0x54), ink(0x00, 0x3D, 0x36);
    QPainterPath arch;
    arch.moveTo(10, 86);
    arch.lineTo(10, 38);
    arch.cubicTo(10, 20, 28, 8, 45, 3);
    arch.cubicTo(62, 8, 80, 20, 80, 38);
    arch.lineTo(80, 86);
    arch.closeSubpath();
    fillOutlined(p, arch, teal, ink, 2);
    if (withYear) {
        fillOutlined(p, roundedRect({10, 66, 70, 20}, 0).intersected(arch), deep, ink, 0);
        fillOutlined(p, cathedral(66, 38), QColor(0xE0, 0xF2, 0xF1), ink, 0);
        drawDove(p, {46, 17}, 36, QColor(0xFF, 0xCA, 0x28), ink);
        // Strokes the arch again, since the strip has covered the inner half of its outline.
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arch);
        drawLabel(p, QStringLiteral("2005"), {45, 76.5}, 22, Qt::white);
    } else {
        // Icon variant: no lettering, bigger shapes that survive 16 px.
        fillOutlined(p, cathedral(86, 50), QColor(0xE0, 0xF2, 0xF1), ink, 0);
        drawDove(p, {45, 24}, 44, QColor(0xFF, 0xCA, 0x28), ink);
        p.setPen(QPen(ink, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arch);
    }
}

void drawMobilLogo(QPainter& p) {
    const QColor blue(0x15, 0x65, 0xC0), ink(0x0B, 0x3C, 0x7A);
    fillOutlined(p, roundedRect({4, 7, 82, 76}, 14), blue, ink, 2);
    drawLabel(p, QStringLiteral("Morvani"), {45, 21}, 18, Qt::white);
    // The height follows from the 138 x 52 grid of drawCar, 64 * 52 / 138 or about 24.1, so the
    // wheels stay round.
    drawCar(p, QRectF(13, 31, 64, 64 * 52.0 / 138.0));
    drawLabel(p, QStringLiteral("mobil"), {45, 69}, 20, QColor(0xFF, 0xD6, 0x00));
}

void drawAustralia2008(QPainter& p) {
    // Coast as (longitude, south latitude), clockwise from the Kimberley.
    static const QPointF mainland[] = {
        {126.6, 13.9}, {129.5, 14.8}, {130.8, 12.4}, {132.5, 11.3}, {136.0, 11.9}, {135.5, 15.0},
        {137.5, 16.5}, {140.5, 17.5}, {141.6, 12.5}, {142.5, 10.7}, {143.5, 14.0}, {145.4, 16.5},
        {146.3, 19.0}, {149.0, 21.0}, {150.8, 23.0}, {153.1, 25.5}, {153.6, 28.2}, {153.0, 31.0},
        {151.3, 33.9}, {150.0, 37.0}, {149.9, 37.5}, {147.5, 38.2}, {146.4, 39.1}, {144.8, 38.3},
        {143.5, 38.8}, {141.0, 38.2}, {139.8, 37.3}, {138.5, 35.7}, {138.0, 34.5}, {137.5, 33.5},
        {135.9, 34.8}, {134.2, 32.8}, {131.5, 31.5}, {129.0, 31.7}, {126.0, 32.3}, {124.0, 33.8},
        {119.5, 34.3}, {117.9, 35.1}, {115.0, 34.3}, {115.7, 32.5}, {115.0, 29.5}, {114.0, 26.5},
        {113.7, 24.0}, {114.1, 21.8}, {116.7, 20.6}, {119.0, 20.0}, {121.2, 19.5}, {122.2, 18.0},
        {123.5, 16.5}, {124.5, 15.5}};
    static const QPointF tasmania[] = {
        {144.6, 40.7}, {148.3, 40.9}, {148.0, 43.2}, {146.8, 43.6}, {145.2, 42.2}};
    // One scale for both axes. Longitudes 113.7 to 153.6 land on x = 3.6 to 84.2, and the
    // southernmost point at 43.6 on y = 78.5, so the map fits the 90 px grid.
    const qreal scale = 2.02;
    const auto map = [scale](QPointF geo) {
        return QPointF(3 + (geo.x() - 113.4) * scale, 12 + (geo.y() - 10.7) * scale);
    };
    const auto toPath = [&](const auto& coast) {
        QPolygonF poly;
        for (const QPointF& geo : coast)
            poly << map(geo);
        QPainterPath path;
        path.addPolygon(poly);
        path.closeSubpath();
        return path;
    };
    const QColor ochre(0xE8, 0x86, 0x2A), ink(0x7A, 0x33, 0x0C);
    fillOutlined(p, toPath(mainland), ochre, ink, 1.8);
    fillOutlined(p, toPath(tasmania), ochre, ink, 1.5);
    // Event mark: a small white cross at Sydney, the host city.
    const QPointF sydney = map({148.6, 32.2});
    fillOutlined(p,
                 QPainterPath(roundedRect({sydney.x() - 2.5, sydney.y() - 9, 5, 17}, 1))
                     .united(roundedRect({sydney.x() - 7, sydney.y() - 4.5, 14, 5}, 1)),
                 Qt::white, QColor(0xC6, 0x28, 0x28), 1.4);
    // The year stands left of the cross and clear of it, whole at 90 px.
    drawLabel(p, QStringLiteral("2008"), {39, 38}, 22, Qt::white, ink, 2);
}

void drawBanner(QPainter& p, const QString& wayTo) {
    const QColor navy(0x1A, 0x3A, 0x7A), teal(0x00, 0x79, 0x6B);
    // drawLabel centres the text on 184.5, half of the 369 px width, so a longer wording grows
    // towards both doves. They take up x = 47 to 77 and 292 to 322, which leaves 215 px between
    // them.
    drawLabel(p, wayTo, {184.5, 22}, 22, navy, Qt::white, 1.5);
    drawDove(p, {62, 20}, 30, Qt::white, kDoveInk);
    drawDove(p, {307, 20}, 30, Qt::white, kDoveInk);
    drawLabel(p, QStringLiteral("Ravelintreff"), {130, 67}, 44, navy, Qt::white, 2.5);
    drawLabel(p, QStringLiteral("2005"), {310, 67}, 44, teal, Qt::white, 2.5);
}

void drawCarPicture(QPainter& p) {
    drawCar(p, QRectF(0, 0, 138, 52));
}

} // namespace art
