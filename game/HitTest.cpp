#include "game/HitTest.h"

#include "game/Game.h"

namespace HitTest {

QRect SymbolRect(const TBierFlasche& symbol) {
    return {symbol.Left, symbol.Top, Rules::SymbolSize, Rules::SymbolSize};
}

std::optional<OnTop> PieceAt(const std::vector<TBierFlasche>& falling,
                             const std::vector<TPunktAnzeige>& popups, QPoint point,
                             const PopupPlace& popupPlace) {
    // Both lists in stacking order: walk them side by side from the newest.
    auto symbol = falling.rbegin();
    auto popup = popups.rbegin();
    while (symbol != falling.rend() || popup != popups.rend()) {
        const bool symbolNext =
            popup == popups.rend() || (symbol != falling.rend() && symbol->Layer > popup->Layer);
        if (symbolNext) {
            if (SymbolRect(*symbol).contains(point))
                return OnTop{symbol->Layer, true};
            ++symbol;
        } else {
            if (popupPlace(*popup).contains(point))
                return OnTop{popup->Layer, false};
            ++popup;
        }
    }
    return std::nullopt;
}

} // namespace HitTest
