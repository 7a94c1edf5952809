#pragma once
// Which piece of the game a press on the play field lands on, from the
// game's data alone: symbols are squares of Rules::SymbolSize, popups as
// large as their view draws their text.

#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct TBierFlasche;
struct TPunktAnzeige;

namespace HitTest {

// Where a symbol lies on the field.
QRect SymbolRect(const TBierFlasche& symbol);

// What lies on top at a point: a symbol (to be caught) or a popup (which
// takes the press and does nothing with it).
struct OnTop {
    std::uint64_t layer;
    bool isSymbol;
};

// Where a popup lies on the field, as its view measures its text.
using PopupPlace = std::function<QRect(const TPunktAnzeige&)>;

// The piece on top at `point`, newest first (both lists oldest first, as the
// game keeps them); none over the bare field.
std::optional<OnTop> PieceAt(const std::vector<TBierFlasche>& falling,
                             const std::vector<TPunktAnzeige>& popups, QPoint point,
                             const PopupPlace& popupPlace);

} // namespace HitTest
