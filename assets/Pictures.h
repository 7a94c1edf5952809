#pragma once
// The picture catalogue: every picture the game shows is built into the
// program and loaded by its number at the moment it is needed. Each is decoded
// once and then shared by every control that shows it.

#include "common/PictureNumbers.h"

#include <QImage>
#include <QString>
#include <utility>
#include <vector>

class ShownPicture;
class TImage;

namespace Pictures {
// Pictures stored with the window layouts rather than by number.
inline const QString Banner = QStringLiteral("banner");
// The banner with its words in English; the English game shows it.
inline const QString EnglishBanner = QStringLiteral("banner-en");
inline const QString Car = QStringLiteral("car");
// The program's icon, every window's.
inline const QString Icon = QStringLiteral(":/icons/morvanispiel-64.png");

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

// Starts decoding `pictures` (path and format each) on a thread of its own,
// so that they are ready when first read. A picture that cannot be read
// throws when it is read, as if it were decoded then.
void ReadAhead(const std::vector<std::pair<QString, const char*>>& pictures);
} // namespace Pictures

// Load numbered picture `number` as a BMP into the control, replacing what it showed.
void LoadBitmapResource(int number, TImage& control);
void LoadBitmapResource(int number, ShownPicture& picture);
// Load numbered picture `number` as a JPEG into the control.
void LoadJpegResource(int number, TImage& control);
// Load one of the windows' own pictures (banner, car) into the control.
void LoadLayoutPicture(const QString& name, TImage& control);
