#include "PlayedGames.h"

#include "common/Levels.h"
#include "game/Game.h"
#include "game/HitTest.h"
#include "game/Rules.h"

#include <optional>

namespace PlayedGames {

namespace {
// A point of `symbol` where it lies on top, or none.
std::optional<QPoint> OnTopOf(const Game& game, const TBierFlasche& symbol) {
    const QRect place = HitTest::SymbolRect(symbol) & QRect(QPoint(0, 0), game.Field());
    for (int y = place.top(); y <= place.bottom(); y += 7)
        for (int x = place.left(); x <= place.right(); x += 7) {
            const auto onTop = HitTest::PieceAt(game.FallingList(), game.PopupList(), {x, y});
            if (onTop && onTop->isSymbol && onTop->layer == symbol.Layer)
                return QPoint(x, y);
        }
    return std::nullopt;
}

void Turn(Game& game) {
    // The lowest first: the one about to be lost.
    const auto& falling = game.FallingList();
    const TBierFlasche* lowest = nullptr;
    QPoint at;
    for (const TBierFlasche& symbol : falling) {
        if (symbol.Points < 0 || symbol.Top < 0 || (lowest && symbol.Top <= lowest->Top))
            continue;
        if (const auto point = OnTopOf(game, symbol)) {
            lowest = &symbol;
            at = *point;
        }
    }
    if (lowest)
        game.Press(at);
}
} // namespace

Played Play(int level, std::uint32_t seed, std::uint32_t stopAt, int every) {
    Game game(FieldSize);
    game.Start(*Levels::Id::Numbered(level), seed);
    while (game.Ticks() < GameRecord::MaxTicks) {
        if (game.Ticks() < stopAt && game.Ticks() % static_cast<std::uint32_t>(every) == 0)
            Turn(game);
        if (!game.Tick()) {
            if (game.Lost())
                break;
            game.GoEndless();
        }
    }
    return {game.Record(), game.Score(), game.Ticks()};
}

} // namespace PlayedGames
