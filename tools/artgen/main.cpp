// artgen: draws every picture of "Das Morvanispiel" with QPainter and writes
// them in the exact formats the game loads.
//
//   artgen <pictures-dir> [icons-dir]
//
// icons-dir defaults to <pictures-dir>/../icons.

#include "imageio.h"
#include "motifs.h"
#include "paint.h"

#include <QBuffer>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace art;

namespace {

struct KeyedPicture {
    const char* file;
    int width, height;
    QRgb key;
    Drawing draw;
};

// A 90 x 90 logo drawn on its own grid.
Drawing logo(void (*draw)(QPainter&)) {
    return [draw](QPainter& p) { draw(p); };
}

std::vector<KeyedPicture> keyedPictures() {
    std::vector<KeyedPicture> list;
    // Lives display: 101.bmp shows one dove ... 104.bmp shows four.
    static const char* const lives[] = {"101.bmp", "102.bmp", "103.bmp", "104.bmp"};
    for (int doves = 1; doves <= 4; ++doves)
        list.push_back({lives[doves - 1], 101, 101, kMagentaKey,
                        [doves](QPainter& p) { drawLives(p, doves); }});
    list.push_back({"105.bmp", 101, 101, kMagentaKey, logo(drawJubileeRing)});
    list.push_back({"1985.bmp", 90, 90, kMagentaKey, logo(drawCross1984)});
    list.push_back({"1987.bmp", 90, 90, kMagentaKey, logo(drawLogo1987)});
    list.push_back({"1989.bmp", 90, 90, kMagentaKey, logo(drawLogo1989)});
    list.push_back({"1991.bmp", 90, 90, kMagentaKey, logo(drawLogo1991)});
    list.push_back({"1993.bmp", 90, 90, kMagentaKey, logo(drawLogo1993)});
    list.push_back({"1995.bmp", 90, 90, kMagentaKey, logo(drawLogo1995)});
    list.push_back({"1997.bmp", 90, 90, kMagentaKey, logo(drawLogo1997)});
    list.push_back({"2000.bmp", 90, 90, kMagentaKey, logo(drawLogo2000)});
    list.push_back({"2002.bmp", 90, 90, kMagentaKey, logo(drawLogo2002)});
    list.push_back({"2005.bmp", 90, 90, kMagentaKey, [](QPainter& p) { drawLogo2005(p, true); }});
    list.push_back({"2006.bmp", 90, 90, kMagentaKey, logo(drawMobilLogo)});
    // The next event's logo is keyed in pure green, unlike all the others.
    list.push_back({"2007.bmp", 90, 90, kGreenKey, logo(drawAustralia2008)});
    list.push_back({"car.bmp", 138, 52, kMagentaKey, logo(drawCarPicture)});
    return list;
}

// The same drawing at `scale` times the size, for high-density screens.
Drawing scaled(const Drawing& draw, int scale) {
    return [draw, scale](QPainter& p) {
        p.scale(scale, scale);
        draw(p);
    };
}

// "2005.bmp" -> "2005@2x.png": Qt's name for the double-size form.
QString sharpName(const char* file) {
    QString name = QString::fromLatin1(file);
    return name.left(name.lastIndexOf(QLatin1Char('.'))) + QStringLiteral("@2x.png");
}

QByteArray encodePng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The game keys on the corners and on the first stored (bottom-left) pixel.
bool keyFillsCorners(const QImage& img, QRgb key) {
    const int r = img.width() - 1, b = img.height() - 1;
    for (const QPoint& pt : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)})
        if ((img.pixel(pt) & 0xFFFFFF) != key)
            return false;
    return true;
}

// Large, pale and soft 2005 logo for the side panel; its edges stay exactly
// the panel colour so it blends in seamlessly.
QImage panelPicture(int scale) {
    const QSize size(486 * scale, 463 * scale);
    QImage layer = renderLayer(size, [&](QPainter& p) {
        const qreal logoScale = 4.6 * scale;
        p.translate(size.width() / 2.0, size.height() / 2.0);
        p.scale(logoScale, logoScale);
        p.translate(-45, -45);
        drawLogo2005(p, true);
    });
    blur(layer, 3 * scale);
    return renderOpaque(size, kPlayField, [&](QPainter& p) {
        p.setOpacity(0.35);
        p.drawImage(0, 0, layer);
    });
}

// The program icon: the 2005 logo without lettering, filling the square.
QImage icon(int size) {
    QImage img = renderLayer({size, size}, [size](QPainter& p) {
        p.translate(size / 2.0, size / 2.0);
        p.scale(size / 87.0, size / 87.0);
        p.translate(-45, -45);
        drawLogo2005(p, false);
    });
    return img.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no display needed
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: artgen <pictures-dir> [icons-dir]\n");
        return 2;
    }
    const QDir pictures(args.at(1));
    const QDir icons(args.size() == 3 ? args.at(2) : pictures.filePath(QStringLiteral("../icons")));
    if (!QDir().mkpath(pictures.path()) || !QDir().mkpath(icons.path())) {
        std::fprintf(stderr, "artgen: cannot create the output folders\n");
        return 1;
    }
    const QString family = QFontInfo(letterFont(20)).family();
    if (family != QStringLiteral("Liberation Sans"))
        std::fprintf(stderr, "artgen: warning: lettering uses '%s', not Liberation Sans\n",
                     qPrintable(family));

    bool ok = true;
    const auto save = [&ok](const QDir& dir, const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        if (!writeFile(path, data)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
            ok = false;
        } else {
            std::printf("%s\n", qPrintable(QDir::cleanPath(path)));
        }
    };

    // Each picture twice: the catalogue's own size and, as "@2x" PNG beside
    // it, the same motif with the same key at double size for sharp
    // high-density screens.
    for (const KeyedPicture& pic : keyedPictures()) {
        for (int scale : {1, 2}) {
            const QImage img = renderKeyed({pic.width * scale, pic.height * scale}, pic.key,
                                           scaled(pic.draw, scale));
            if (!keyFillsCorners(img, pic.key)) {
                std::fprintf(stderr, "artgen: %s: motif touches a corner\n", pic.file);
                ok = false;
            }
            if (scale == 1)
                save(pictures, QString::fromLatin1(pic.file), encodeBmp24(img));
            else
                save(pictures, sharpName(pic.file), encodePng(img));
        }
    }
    // The bottom bar's banner in each language of the game.
    const std::pair<const char*, QString> banners[] = {
        {"banner.bmp", QStringLiteral("Auf dem Weg zum")},
        {"banner-en.bmp", QStringLiteral("On the way to the")},
    };
    for (const auto& [file, wayTo] : banners) {
        const auto draw = [wayTo = wayTo](QPainter& p) { drawBanner(p, wayTo); };
        save(pictures, QString::fromLatin1(file),
             encodeBmp24(renderOpaque({369, 101}, kBannerField, draw)));
        save(pictures, sharpName(file),
             encodePng(renderOpaque({369 * 2, 101 * 2}, kBannerField, scaled(draw, 2))));
    }
    save(pictures, QStringLiteral("1.jpg"), encodeJpegWithExif(panelPicture(1), 90));
    save(pictures, sharpName("1.jpg"), encodePng(panelPicture(2)));

    // Windows picks the image of each size it shows (the title bar, the
    // taskbar, Explorer's views) from the .ico; each size is drawn anew, not
    // scaled from another.
    std::vector<QImage> windowsIcon;
    for (int size : {16, 24, 32, 48, 64, 256})
        windowsIcon.push_back(icon(size));
    save(icons, QStringLiteral("morvanispiel.ico"), encodeIco(windowsIcon));
    for (int size : {16, 32, 48, 64, 128, 256})
        save(icons, QStringLiteral("morvanispiel-%1.png").arg(size), encodePng(icon(size)));
    return ok ? 0 : 1;
}
