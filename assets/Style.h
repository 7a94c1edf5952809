#pragma once
// The game's look shared by every window: its colours and its two faces.

#include <QColor>
#include <QFont>
#include <QStringList>

class QWidget;

namespace Style {
constexpr QRgb FieldBlue = 0x91D2FF; // play field, bottom bar, help screen, check box
constexpr QRgb Navy = 0x000080;      // the line under the play field, score popups

// "Microsoft Sans Serif" and Arial, sized in pixels of character height.
QFont SansSerif(int pixelSize, bool bold = false);
QFont Arial(int pixelSize, bool bold = false);
// "Microsoft Sans Serif" sized in points, as the score popups are.
QFont SansSerifInPoints(int pointSize, bool bold = false);

// Where the designed faces are missing (every Linux machine), Liberation Sans
// stands in: it has Arial's metrics, so texts fit their designed boxes. The
// fonts above are then made with the stand-in's own name, and a font named
// by a missing face is given the stand-in as its substitute.
// `installed` is the font database's family list, which start-up reads on a
// thread of its own (that read is thread-safe; installing the stand-ins is
// not, so it is done here, before the first font is made).
void InstallFontSubstitutes(const QStringList& installed);

// Fill a widget's background with a solid colour.
void PaintBackground(QWidget& widget, QRgb colour);
} // namespace Style
