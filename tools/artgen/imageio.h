// Our own writers for the exact file formats the game expects.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace art {

// Uncompressed 24-bit BI_RGB Windows bitmap, bottom-up, rows padded to 4 bytes.
QByteArray encodeBmp24(const QImage& image);

// Baseline JPEG whose JFIF APP0 segment is replaced by a minimal Exif APP1
// (little-endian TIFF, one IFD holding Orientation = 1).
QByteArray encodeJpegWithExif(const QImage& image, int quality);

// Windows .ico holding every image given, each in full colour with its alpha
// channel: below 256 px as a 32-bit bitmap (with a 1-bit mask of the fully
// transparent pixels), at 256 px as PNG, as Windows reads it since Vista.
// Each image must be at most 256 x 256.
QByteArray encodeIco(const std::vector<QImage>& images);

bool writeFile(const QString& path, const QByteArray& data);

} // namespace art
