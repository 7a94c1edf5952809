#pragma once
// The picture catalogue: every picture the game shows is built into the
// program and loaded by its number at the moment it is needed. Each is decoded
// once and then shared by every control that shows it.

#include "common/PictureNumbers.h"

#include <QImage>
#include <QString>

class ShownPicture;
class TImage;

namespace Pictures {
// Pictures stored with the window layouts rather than by number.
inline const QString Banner = QStringLiteral("banner");
// The banner with its words in English; the English game shows it.
inline const QString EnglishBanner = QStringLiteral("banner-en");
inline const QString Car = QStringLiteral("car");

// Resource path of a numbered picture (BMP) or of the background JPEG.
QString BitmapPath(int number);
QString JpegPath(int number);
QString LayoutPicturePath(const QString& name);

// The same picture drawn at twice the size ("2005@2x.png" beside "2005.bmp"),
// for screens with more than one device pixel per pixel.
QString SharpPath(const QString& path);

// Reads a picture from the catalogue, decoded on its first use and shared from
// then on. A picture that cannot be read is a fault of the build, not of the
// player: it throws std::runtime_error.
QImage ReadPicture(const QString& path, const char* format);
} // namespace Pictures

// Load numbered picture `number` as a BMP into the control, replacing what it showed.
void LoadBitmapResource(int number, TImage& control);
void LoadBitmapResource(int number, ShownPicture& picture);
// Load numbered picture `number` as a JPEG into the control.
void LoadJpegResource(int number, TImage& control);
// Load one of the windows' own pictures (banner, car) into the control.
void LoadLayoutPicture(const QString& name, TImage& control);
