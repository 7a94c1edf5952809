// Shared drawing helpers for the artwork generator.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include <functional>
#include <initializer_list>

class QPainter;

namespace art {

inline constexpr QRgb kMagentaKey = 0xFF00FF;
inline constexpr QRgb kGreenKey = 0x00FF00;
inline constexpr QRgb kPlayField = 0x91D2FF;   // the game's light-blue field
inline constexpr QRgb kBannerField = 0x8FD0FD; // the banner's own field

using Drawing = std::function<void(QPainter&)>;

// Paints `draw` anti-aliased into a fully transparent premultiplied layer.
QImage renderLayer(QSize size, const Drawing& draw);

// Composites a premultiplied layer over an opaque colour; returns RGB32.
QImage flattenOver(const QImage& layer, QRgb background);

// A keyed picture: the motif is blended over the play field colour (so edge
// pixels never carry key-coloured fringes) and every pixel the motif does not
// touch at all becomes exactly `key`. Motif pixels never equal `key`.
QImage renderKeyed(QSize size, QRgb key, const Drawing& draw);

// An opaque picture: the motif over `background`.
QImage renderOpaque(QSize size, QRgb background, const Drawing& draw);

// Separable box blur on a premultiplied ARGB image (three passes ~ Gaussian).
void blur(QImage& premultiplied, int radius);

// Liberation Sans Bold at an exact pixel size.
QFont letterFont(int pixelSize);

// Draws `text` horizontally centred on its ink and vertically centred on the
// cap height at `centre`. A halo (outline behind the glyphs) keeps lettering
// legible on busy or similar-coloured backgrounds.
void drawLabel(QPainter& p, const QString& text, QPointF centre, int pixelSize, const QColor& fill,
               const QColor& halo = Qt::transparent, qreal haloWidth = 0);

// Fills a path (with its own fill rule, so holes from subtracted() stay
// holes) and strokes it with round joins (width in current units).
void fillOutlined(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& outline,
                  qreal width);

QPainterPath polygon(std::initializer_list<QPointF> points);
QPainterPath starPath(QPointF centre, qreal outer, qreal inner, int points);
QPointF polar(qreal radius, qreal degrees); // y grows downwards, 0 deg = right

// A flying dove facing right, fitted into `width` pixels and centred on its
// bounding box at `centre`; `degrees` rotates it around that centre.
void drawDove(QPainter& p, QPointF centre, qreal width, const QColor& fill, const QColor& outline,
              qreal degrees = 0);

// The makers' small white car, side view, facing right, fitted into `box`
// (its natural aspect is 138 x 52).
void drawCar(QPainter& p, const QRectF& box);

} // namespace art
