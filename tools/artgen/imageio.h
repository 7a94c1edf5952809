// Our own writers for the exact file formats the game expects.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace art {

// Uncompressed 24-bit BI_RGB Windows bitmap, bottom-up, rows padded to 4 bytes.
QByteArray encodeBmp24(const QImage& image);

// Baseline JPEG whose JFIF APP0 segment is replaced by a minimal Exif APP1
// (little-endian TIFF, one IFD holding Orientation = 1).
QByteArray encodeJpegWithExif(const QImage& image, int quality);

// Windows .ico holding one 8-bit paletted image (256-entry palette, XOR
// pixels plus 1-bit AND mask). The image must be at most 256 x 256.
QByteArray encodeIco8(const QImage& image);

bool writeFile(const QString& path, const QByteArray& data);

} // namespace art
