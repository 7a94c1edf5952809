#pragma once
// The picture catalogue: every picture the game shows is built into the
// program and loaded by its number at the moment it is needed. Each is decoded
// once and then shared by every control that shows it.

#include <QImage>
#include <QString>

class TImage;

namespace Pictures {
// Numbered pictures. The numbers are the keys of the catalogue.
constexpr int Background = 1;       // JPEG, the pale current logo behind every screen
constexpr int OneDove = 101;        // lives display: 100 + lives
constexpr int FiveDoves = 105;      // also the extra-life symbol and the retry button
constexpr int Logo1985 = 1985;      // the handing-over of the cross, 1984
constexpr int CurrentLogo = 2005;   // the common falling symbol
constexpr int CarLogo = 2006;       // the slow-down bonus symbol
constexpr int NextEventLogo = 2007; // replaces 2005 in endless mode; keyed green

// The older event logos, rarer and worth more the older they are.
constexpr int Logo1987 = 1987;
constexpr int Logo1989 = 1989;
constexpr int Logo1991 = 1991;
constexpr int Logo1993 = 1993;
constexpr int Logo1995 = 1995;
constexpr int Logo1997 = 1997;
constexpr int Logo2000 = 2000; // Rome
constexpr int Logo2002 = 2002; // Toronto

// Pictures stored with the window layouts rather than by number.
inline const QString Banner = QStringLiteral("banner");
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
// Load numbered picture `number` as a JPEG into the control.
void LoadJpegResource(int number, TImage& control);
// Load one of the windows' own pictures (banner, car) into the control.
void LoadLayoutPicture(const QString& name, TImage& control);
