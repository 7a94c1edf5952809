/*
 * Gives symbols and popups their boxes on the field and finds the topmost one under a point. Both
 * lists rise in layer, so PieceAt merges them from their newest ends and the first box that holds
 * the point wins.
 */
#include "game/HitTest.h"

#include "game/Game.h"

namespace HitTest {

QRect SymbolRect(const TBierFlasche& symbol) {
    return {symbol.Left, symbol.Top, Rules::SymbolSize, Rules::SymbolSize};
}

QRect PopupRect(const TPunktAnzeige& popup) {
    // The minus sign counts too: -35 has three characters and a box 33 wide.
    const auto characters = static_cast<int>(Rules::NumberText(popup.Value).size());
    return {popup.Left, popup.Top, PopupCharacterWidth * characters, PopupHeight};
}

std::optional<OnTop> PieceAt(const std::vector<TBierFlasche>& falling,
                             const std::vector<TPunktAnzeige>& popups, QPoint point) {
    // Both lists in stacking order: walk them side by side from the newest.
    auto symbol = falling.rbegin();
    auto popup = popups.rbegin();
    while (symbol != falling.rend() || popup != popups.rend()) {
        // A used-up list is not read, as its iterator then stands at rend.
        const bool symbolNext =
            popup == popups.rend() || (symbol != falling.rend() && symbol->Layer > popup->Layer);
        if (symbolNext) {
            if (SymbolRect(*symbol).contains(point))
                return OnTop{symbol->Layer, true};
            ++symbol;
        } else {
            if (PopupRect(*popup).contains(point))
                return OnTop{popup->Layer, false};
            ++popup;
        }
    }
    return std::nullopt;
}

} // namespace HitTest
