#pragma once
// What a screen reader hears of the game's own controls. The picture and
// text links that a screen lists as its active elements are buttons and
// links with a press action; where a painted frame shows the keyboard focus,
// its moves are focus changes; a shown value (score, lives, the pause notice)
// is read as the control's value and each change is told.

#include <QVariant>

class QWidget;

namespace Accessibility {

// Makes the game's controls known to Qt's accessibility; every window of
// the game calls it before it makes its controls (more calls do nothing).
void Install();

// `control` now shows `value`: a number is its value, a text its value and
// description; the change is told to a screen reader.
void ShowValue(QWidget& control, const QVariant& value);

} // namespace Accessibility
