/*
 * Turns QImages into complete BMP, JPEG and ICO files in memory, and writes such finished bytes to
 * disk. The encoders lay out headers field by field through small byte-order helpers and leave
 * only the JPEG and PNG compression to Qt's image writers. When one of those writers fails, the
 * encoder returns an empty array, which writeFile refuses, so a failed encoding surfaces as a
 * failed save. No state is kept between calls.
 */
#include "imageio.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace art {

namespace {

// Shifting the value gives low byte first whatever the machine's own byte order: 0x0112 becomes 12
// 01.
void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// JPEG segment lengths are stored high byte first, unlike the fields of BMP, ICO and the "II" TIFF
// block.
void putBigEndian16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

// BITMAPINFOHEADER (40 bytes).
void putInfoHeader(QByteArray& out, int width, int height, int bitCount, quint32 imageSize,
                   quint32 pixelsPerMetre, quint32 coloursUsed) {
    put32(out, 40);
    put32(out, quint32(width));
    // A positive height declares the rows bottom-up, so both callers must write them from h - 1
    // down to 0.
    put32(out, quint32(height));
    put16(out, 1); // planes
    put16(out, quint16(bitCount));
    put32(out, 0); // BI_RGB
    put32(out, imageSize);
    put32(out, pixelsPerMetre);
    put32(out, pixelsPerMetre);
    put32(out, coloursUsed);
    put32(out, 0); // all colours important
}

} // namespace

QByteArray encodeBmp24(const QImage& image) {
    // RGB32 stores each pixel as one QRgb, which the scan line cast below relies on.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // Rounds the row up to a multiple of 4: a width of 90 needs 270 bytes and gets 272, so two
    // zero bytes end each row.
    const int rowSize = (w * 3 + 3) & ~3;
    const quint32 pixelBytes = quint32(rowSize * h);
    QByteArray out;
    out.reserve(int(54 + pixelBytes));
    out.append("BM", 2);
    // 54 is the 14-byte file header plus the 40-byte info header.
    put32(out, 54 + pixelBytes);
    put32(out, 0);  // reserved
    put32(out, 54); // offset of the pixel data
    putInfoHeader(out, w, h, 24, pixelBytes, 2835, 0);
    for (int y = h - 1; y >= 0; --y) { // bottom-up
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(line[x])));
            out.append(char(qGreen(line[x])));
            out.append(char(qRed(line[x])));
        }
        out.append(QByteArray(rowSize - w * 3, '\0'));
    }
    return out;
}

QByteArray encodeJpegWithExif(const QImage& image, int quality) {
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        writer.setOptimizedWrite(false);
        writer.setProgressiveScanWrite(false);
        if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
            return {};
    }
    // The segment walk below starts at byte 2, so the data must open with the SOI marker.
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        return {};

    // Minimal Exif: "Exif\0\0" + TIFF "II*\0", IFD at offset 8 with one entry.
    QByteArray tiff;
    tiff.append("II", 2);
    put16(tiff, 42);
    put32(tiff, 8);
    put16(tiff, 1);      // one directory entry
    put16(tiff, 0x0112); // Orientation
    put16(tiff, 3);      // SHORT
    put32(tiff, 1);      // count
    put16(tiff, 1);      // value 1 = top-left
    put16(tiff, 0);      // padding of the 4-byte value field
    put32(tiff, 0);      // no next IFD
    QByteArray app1("\xFF\xE1", 2);
    // The length counts its own two bytes and the six of "Exif\0\0", but not the marker: 2 + 6 +
    // 26 = 34.
    putBigEndian16(app1, quint16(2 + 6 + tiff.size()));
    app1.append("Exif\0\0", 6);
    app1.append(tiff);

    // Walk the segments after SOI and drop any APP0 (JFIF / JFXX).
    QByteArray out("\xFF\xD8", 2);
    out.append(app1);
    int pos = 2;
    while (pos + 4 <= jpeg.size() && uchar(jpeg[pos]) == 0xFF) {
        const uchar marker = uchar(jpeg[pos + 1]);
        if (marker == 0xDA) // start of scan: the rest is entropy data
            break;
        // The length excludes the two marker bytes, so a segment stating 16 takes up 18 bytes;
        // hence the 2 added when copying and stepping.
        const int length = (uchar(jpeg[pos + 2]) << 8) | uchar(jpeg[pos + 3]);
        if (marker != 0xE0)
            out.append(jpeg.mid(pos, 2 + length));
        pos += 2 + length;
    }
    // Copies everything from the scan header on unchanged.
    out.append(jpeg.mid(pos));
    return out;
}

QByteArray encodeIco(const std::vector<QImage>& images) {
    constexpr int DirectoryBytes = 6, EntryBytes = 16, PngFrom = 256;
    std::vector<QByteArray> data;
    for (const QImage& image : images) {
        const QImage img = image.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        QByteArray bytes;
        if (w >= PngFrom) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            if (!writer.write(img))
                return {};
        } else {
            // The mask is for programs that ignore the alpha channel: what is
            // fully transparent stays out.
            const int maskRow = ((w + 31) / 32) * 4;
            // The icon's DIB states twice the height: colour image plus mask.
            putInfoHeader(bytes, w, 2 * h, 32, quint32(w * h * 4 + maskRow * h), 0, 0);
            // Four bytes per pixel keep every row a multiple of 4, so the colour rows need no
            // padding.
            for (int y = h - 1; y >= 0; --y)
                for (int x = 0; x < w; ++x) {
                    const QRgb c = img.pixel(x, y);
                    bytes.append(char(qBlue(c)));
                    bytes.append(char(qGreen(c)));
                    bytes.append(char(qRed(c)));
                    bytes.append(char(qAlpha(c)));
                }
            // One bit per pixel, leftmost in the highest bit, in rows padded to 4 bytes: 48 pixels
            // fill 6 bytes of 8, and pixel 10 is bit 0x20 of byte 1.
            for (int y = h - 1; y >= 0; --y) {
                QByteArray row(maskRow, '\0');
                for (int x = 0; x < w; ++x)
                    if (qAlpha(img.pixel(x, y)) == 0)
                        row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
                bytes.append(row);
            }
        }
        data.push_back(bytes);
    }

    QByteArray out;
    put16(out, 0); // ICONDIR: reserved
    put16(out, 1); // type: icon
    put16(out, quint16(images.size()));
    // Image data starts right after the directory: with six images at 6 + 16 * 6 = 102. Each entry
    // then moves the offset on by its image's size, so the data must be appended in the same order
    // as the entries.
    quint32 offset = quint32(DirectoryBytes + EntryBytes * int(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        // The field is a single byte, in which 0 stands for 256.
        out.append(char(w >= 256 ? 0 : w));
        out.append(char(h >= 256 ? 0 : h));
        out.append(char(0)); // no palette
        out.append(char(0)); // reserved
        put16(out, 1);       // planes
        put16(out, 32);      // bits per pixel
        put32(out, quint32(data[i].size()));
        put32(out, offset);
        offset += quint32(data[i].size());
    }
    for (const QByteArray& bytes : data)
        out.append(bytes);
    return out;
}

bool writeFile(const QString& path, const QByteArray& data) {
    // Empty data is turned down before the file is opened, so an existing file isn't truncated by
    // a failed encoding.
    QFile file(path);
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data) == data.size();
}

} // namespace art
