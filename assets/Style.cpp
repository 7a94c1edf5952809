#include "assets/Style.h"

#include <QPalette>
#include <QWidget>

namespace Style {

namespace {
// The TrueType face of the same metrics as the designed "MS Sans Serif",
// which Windows keeps only as a bitmap font, jagged at 100 % and blurred
// when scaled.
QString SansSerifFace() {
    return QStringLiteral("Microsoft Sans Serif");
}
QString ArialFace() {
    return QStringLiteral("Arial");
}
QString StandIn() {
    return QStringLiteral("Liberation Sans");
}

QFont Face(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
} // namespace

QFont SansSerif(int pixelSize, bool bold) {
    return Face(SansSerifFace(), pixelSize, bold);
}

QFont Arial(int pixelSize, bool bold) {
    return Face(ArialFace(), pixelSize, bold);
}

QFont SansSerifInPoints(int pointSize, bool bold) {
    QFont font(SansSerifFace());
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

void InstallFontSubstitutes(const QStringList& installed) {
    for (const QString& face : {SansSerifFace(), ArialFace()})
        if (!installed.contains(face))
            QFont::insertSubstitution(face, StandIn());
}

void PaintBackground(QWidget& widget, QRgb colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace Style
