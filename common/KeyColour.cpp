/*
 * Takes the key from the converted copy and zeroes matching pixels there, leaving the caller's
 * picture unchanged.
 */
#include "common/KeyColour.h"

namespace KeyColour {

QRgb Of(const QImage& picture) {
    return picture.pixel(0, picture.height() - 1) | 0xFF000000u;
}

QImage Keyed(const QImage& picture) {
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null image has height 0, so Of would ask for row -1.
    if (keyed.isNull())
        return keyed;
    const QRgb key = Of(keyed);
    const int width = keyed.width();
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < width; ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    return keyed;
}

} // namespace KeyColour
