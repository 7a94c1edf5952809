#include "assets/Pictures.h"

#include "assets/TImage.h"

#include <QFile>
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

QImage ReadPicture(const QString& path, const char* format) {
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

} // namespace Pictures

void LoadBitmapResource(int number, TImage& control) {
    control.SetPicture(Pictures::ReadPicture(Pictures::BitmapPath(number), "bmp"));
}

void LoadJpegResource(int number, TImage& control) {
    control.SetPicture(Pictures::ReadPicture(Pictures::JpegPath(number), "jpeg"));
}

void LoadLayoutPicture(const QString& name, TImage& control) {
    control.SetPicture(Pictures::ReadPicture(Pictures::LayoutPicturePath(name), "bmp"));
}
