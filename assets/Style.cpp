#include "assets/Style.h"

#include <QPalette>
#include <QWidget>
#include <utility>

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

// The families the fonts are made with: the designed faces, or the stand-in
// where a face is missing and the stand-in is there.
struct Families {
    QString sansSerif = SansSerifFace();
    QString arial = ArialFace();
};
Families& Chosen() {
    static Families families;
    return families;
}

QFont Face(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
} // namespace

QFont SansSerif(int pixelSize, bool bold) {
    return Face(Chosen().sansSerif, pixelSize, bold);
}

QFont Arial(int pixelSize, bool bold) {
    return Face(Chosen().arial, pixelSize, bold);
}

QFont SansSerifInPoints(int pointSize, bool bold) {
    QFont font(Chosen().sansSerif);
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

void InstallFontSubstitutes(const QStringList& installed) {
    const bool standInThere = installed.contains(StandIn());
    Families& chosen = Chosen();
    for (const auto& [face, family] :
         {std::pair(SansSerifFace(), &chosen.sansSerif), std::pair(ArialFace(), &chosen.arial)}) {
        *family = face;
        if (installed.contains(face))
            continue;
        QFont::insertSubstitution(face, StandIn());
        // A font named by the stand-in finds it at the first match; named by
        // the missing face, it would first have Qt search every installed
        // font for a replacement, before the substitute is tried.
        if (standInThere)
            *family = StandIn();
    }
}

void PaintBackground(QWidget& widget, QRgb colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace Style
