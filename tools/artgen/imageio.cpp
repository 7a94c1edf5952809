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

void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

void putBigEndian16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

// BITMAPINFOHEADER (40 bytes).
void putInfoHeader(QByteArray& out, int width, int height, int bitCount, quint32 imageSize,
                   quint32 pixelsPerMetre, quint32 coloursUsed) {
    put32(out, 40);
    put32(out, quint32(width));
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
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    const int rowSize = (w * 3 + 3) & ~3;
    const quint32 pixelBytes = quint32(rowSize * h);
    QByteArray out;
    out.reserve(int(54 + pixelBytes));
    out.append("BM", 2);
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
        const int length = (uchar(jpeg[pos + 2]) << 8) | uchar(jpeg[pos + 3]);
        if (marker != 0xE0)
            out.append(jpeg.mid(pos, 2 + length));
        pos += 2 + length;
    }
    out.append(jpeg.mid(pos));
    return out;
}

namespace {

// Median-cut colour quantiser: splits the box with the widest channel range
// at its median until `maxColours` boxes exist; each box becomes its mean.
std::vector<QRgb> medianCut(std::vector<QRgb> colours, size_t maxColours) {
    struct Box {
        size_t begin, end;
    };
    const auto channel = [](QRgb c, int ch) {
        return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c);
    };
    const auto widest = [&](const Box& b, int& range) {
        int best = 0;
        range = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, channel(colours[i], ch));
                hi = std::max(hi, channel(colours[i], ch));
            }
            if (hi - lo > range) {
                range = hi - lo;
                best = ch;
            }
        }
        return best;
    };
    std::vector<Box> boxes{{0, colours.size()}};
    while (boxes.size() < maxColours) {
        size_t pick = boxes.size();
        int pickRange = 0, pickChannel = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            int range = 0;
            const int ch = widest(boxes[i], range);
            if (boxes[i].end - boxes[i].begin > 1 && range > pickRange) {
                pick = i;
                pickRange = range;
                pickChannel = ch;
            }
        }
        if (pick == boxes.size())
            break; // every box holds a single colour
        Box& b = boxes[pick];
        std::sort(
            colours.begin() + long(b.begin), colours.begin() + long(b.end),
            [&](QRgb l, QRgb r) { return channel(l, pickChannel) < channel(r, pickChannel); });
        const size_t mid = (b.begin + b.end) / 2;
        const Box upper{mid, b.end};
        b.end = mid;
        boxes.push_back(upper);
    }
    std::vector<QRgb> palette;
    for (const Box& b : boxes) {
        long r = 0, g = 0, bl = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            r += qRed(colours[i]);
            g += qGreen(colours[i]);
            bl += qBlue(colours[i]);
        }
        const long n = long(b.end - b.begin);
        palette.push_back(qRgb(int(r / n), int(g / n), int(bl / n)));
    }
    return palette;
}

uchar nearest(const std::vector<QRgb>& palette, QRgb c, uchar first) {
    uchar best = first;
    int bestDistance = 1 << 30;
    for (size_t i = first; i < palette.size(); ++i) {
        const int dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
                  db = qBlue(c) - qBlue(palette[i]);
        const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = uchar(i);
        }
    }
    return best;
}

} // namespace

QByteArray encodeIco8(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    // 1-bit transparency: pixels at least half opaque are shown.
    const auto visible = [&](int x, int y) { return qAlpha(img.pixel(x, y)) >= 128; };

    std::vector<QRgb> opaque;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (visible(x, y))
                opaque.push_back(img.pixel(x, y) | 0xFF000000);
    // Index 0 is reserved (black) for masked-out pixels.
    std::vector<QRgb> palette{qRgb(0, 0, 0)};
    for (QRgb c : medianCut(opaque, 255))
        palette.push_back(c);

    const int xorRow = (w + 3) & ~3;
    const int andRow = ((w + 31) / 32) * 4;
    const quint32 imageBytes = quint32(40 + 256 * 4 + xorRow * h + andRow * h);

    QByteArray out;
    put16(out, 0); // ICONDIR: reserved
    put16(out, 1); // type: icon
    put16(out, 1); // one image
    out.append(char(w >= 256 ? 0 : w));
    out.append(char(h >= 256 ? 0 : h));
    out.append(char(0)); // 0 = 256 palette colours
    out.append(char(0)); // reserved
    put16(out, 1);       // planes
    put16(out, 8);       // bits per pixel
    put32(out, imageBytes);
    put32(out, 6 + 16); // offset of the image data

    // The icon's DIB states twice the height: XOR image plus AND mask.
    putInfoHeader(out, w, 2 * h, 8, quint32(xorRow * h + andRow * h), 0, 256);
    for (size_t i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append(char(0));
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(xorRow, '\0');
        for (int x = 0; x < w; ++x)
            if (visible(x, y))
                row[x] = char(nearest(palette, img.pixel(x, y), 1));
        out.append(row);
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(andRow, '\0');
        for (int x = 0; x < w; ++x)
            if (!visible(x, y))
                row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data) == data.size();
}

} // namespace art
