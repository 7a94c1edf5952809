#include "assets/Pictures.h"

#include "assets/TImage.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <stdexcept>

namespace Pictures {

QString BitmapPath(int number) {
    return QStringLiteral(":/pictures/%1.bmp").arg(number);
}

QString JpegPath(int number) {
    return QStringLiteral(":/pictures/%1.jpg").arg(number);
}

QString LayoutPicturePath(const QString& name) {
    return QStringLiteral(":/pictures/%1.bmp").arg(name);
}

QString SharpPath(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral("@2x.png");
}

namespace {
QImage Decode(const QString& path, const char* format) {
    QFile stream(path);
    if (!stream.open(QIODevice::ReadOnly))
        throw std::runtime_error("picture missing from the catalogue: " + path.toStdString());
    QImageReader reader(&stream, format);
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull())
        throw std::runtime_error("picture unreadable: " + path.toStdString() + ": " +
                                 reader.errorString().toStdString());
    return picture;
}
} // namespace

QImage ReadPicture(const QString& path, const char* format) {
    // The catalogue is small and fixed: every picture stays decoded once read.
    static QHash<QString, QImage> decoded;
    const auto known = decoded.constFind(path);
    if (known != decoded.constEnd())
        return *known;
    return *decoded.insert(path, Decode(path, format));
}

} // namespace Pictures

namespace {
// Into a control or a picture drawn by its parent alike.
template <class Shown> void LoadPicture(const QString& path, const char* format, Shown& shown) {
    shown.SetPicture(Pictures::ReadPicture(path, format), Pictures::SharpPath(path));
}
} // namespace

void LoadBitmapResource(int number, TImage& control) {
    LoadPicture(Pictures::BitmapPath(number), "bmp", control);
}

void LoadBitmapResource(int number, ShownPicture& picture) {
    LoadPicture(Pictures::BitmapPath(number), "bmp", picture);
}

void LoadJpegResource(int number, TImage& control) {
    LoadPicture(Pictures::JpegPath(number), "jpeg", control);
}

void LoadLayoutPicture(const QString& name, TImage& control) {
    LoadPicture(Pictures::LayoutPicturePath(name), "bmp", control);
}
