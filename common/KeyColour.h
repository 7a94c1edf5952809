#pragma once
// A picture's transparent colour, the same in the game and on the list page:
// pixels of exactly the colour of the bottom-left pixel are not drawn.

#include <QImage>

namespace KeyColour {

// The key colour of `picture`, opaque.
QRgb Of(const QImage& picture);

// `picture` as premultiplied ARGB with every key pixel fully transparent.
QImage Keyed(const QImage& picture);

} // namespace KeyColour
