// One drawing function per picture. Logos draw on a 90 x 90 grid; callers
// scale the painter for other sizes.
#pragma once

class QPainter;
class QString;

namespace art {

// The lives display: the jubilee ring with its first `doves` doves of five
// (101..104.bmp), so losing a life takes one dove away and changes nothing else.
void drawLives(QPainter& p, int doves);
void drawJubileeRing(QPainter& p);                    // 105.bmp, 101 x 101: all five doves
void drawCross1984(QPainter& p);                      // 1985.bmp
void drawLogo1987(QPainter& p);                       // sun
void drawLogo1989(QPainter& p);                       // scallop shell
void drawLogo1991(QPainter& p);                       // flame on a shield
void drawLogo1993(QPainter& p);                       // mountains
void drawLogo1995(QPainter& p);                       // waves in a disc
void drawLogo1997(QPainter& p);                       // tower with a ribbon
void drawLogo2000(QPainter& p);                       // big star
void drawLogo2002(QPainter& p);                       // maple-leaf flag
void drawLogo2005(QPainter& p, bool withYear = true); // dove over cathedral
void drawMobilLogo(QPainter& p);                      // 2006.bmp, "Morvani mobil"
void drawAustralia2008(QPainter& p);                  // 2007.bmp
// banner.bmp, 369 x 101; `wayTo` is its upper line ("Auf dem Weg zum", or
// the English banner-en.bmp's "On the way to the").
void drawBanner(QPainter& p, const QString& wayTo);
void drawCarPicture(QPainter& p); // car.bmp, 138 x 52

} // namespace art
