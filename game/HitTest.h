#pragma once
// Which piece of the game a press on the play field lands on, from the
// game's data alone, so that every build and the highscore server, which
// plays a game again from its record, find the same: symbols are squares of
// Rules::SymbolSize, popups boxes of a fixed size per character of their
// text, which the view draws its text into.

#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

struct TBierFlasche;
struct TPunktAnzeige;

namespace HitTest {

// A popup's box: as wide as this per character of its number, and this high.
// Each is a little more than the popup's bold 14-point digits need.
inline constexpr int PopupCharacterWidth = 11;
inline constexpr int PopupHeight = 22;

// Where a symbol lies on the field.
QRect SymbolRect(const TBierFlasche& symbol);
// Where a popup lies on the field.
QRect PopupRect(const TPunktAnzeige& popup);

// What lies on top at a point: a symbol (to be caught) or a popup (which
// takes the press and does nothing with it).
struct OnTop {
    std::uint64_t layer;
    bool isSymbol;
};

// The piece on top at `point`, newest first (both lists oldest first, as the
// game keeps them); none over the bare field.
std::optional<OnTop> PieceAt(const std::vector<TBierFlasche>& falling,
                             const std::vector<TPunktAnzeige>& popups, QPoint point);

} // namespace HitTest
