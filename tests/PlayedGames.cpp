#include "PlayedGames.h"

#include "common/Levels.h"
#include "game/Game.h"
#include "game/HitTest.h"

#include <optional>

namespace PlayedGames {

namespace {
// A point of `place` on the field where the piece `layer` lies on top, or none.
std::optional<QPoint> PointOnTop(const Game& game, QRect place, std::uint64_t layer,
                                 bool isSymbol) {
    place &= QRect(QPoint(0, 0), game.Field());
    for (int y = place.top(); y <= place.bottom(); y += 7)
        for (int x = place.left(); x <= place.right(); x += 7) {
            const auto onTop = HitTest::PieceAt(game.FallingList(), game.PopupList(), {x, y});
            if (onTop && onTop->layer == layer && onTop->isSymbol == isSymbol)
                return QPoint(x, y);
        }
    return std::nullopt;
}

// The middle of where two symbols overlap on the field, or none.
std::optional<QPoint> Overlap(const Game& game) {
    const auto& falling = game.FallingList();
    for (size_t i = 0; i < falling.size(); ++i)
        for (size_t j = i + 1; j < falling.size(); ++j) {
            const QRect both = HitTest::SymbolRect(falling[i]) & HitTest::SymbolRect(falling[j]) &
                               QRect(QPoint(0, 0), game.Field());
            if (!both.isEmpty())
                return both.center();
        }
    return std::nullopt;
}

// Whether the player goes for `symbol` at all.
bool Wanted(const TBierFlasche& symbol, const Player& player) {
    // As a player does: once it is wholly on the field.
    return (symbol.Points >= 0 || player.wrongToo) && symbol.Top >= 0;
}

// Where the player presses the lowest symbol it goes for, or none.
std::optional<QPoint> Aimed(const Game& game, const Player& player) {
    const TBierFlasche* lowest = nullptr;
    std::optional<QPoint> at;
    for (const TBierFlasche& symbol : game.FallingList()) {
        if (!Wanted(symbol, player) || (lowest && symbol.Top <= lowest->Top))
            continue;
        if (const auto point = PointOnTop(game, HitTest::SymbolRect(symbol), symbol.Layer, true)) {
            lowest = &symbol;
            at = point;
        }
    }
    return at;
}

void Turn(Game& game, const Player& player, Played& played) {
    if (player.popupsToo && !game.PopupList().empty()) {
        const TPunktAnzeige& popup = game.PopupList().back();
        if (const auto point = PointOnTop(game, HitTest::PopupRect(popup), popup.Layer, false)) {
            played.misjudged += game.Press(*point);
            ++played.popupPresses;
        }
    }
    if (player.overlapsToo)
        if (const auto point = Overlap(game))
            if (game.Press(*point)) {
                ++played.overlapPresses;
                return;
            }
    if (const auto point = Aimed(game, player))
        played.misjudged += !game.Press(*point);
}
} // namespace

Played Play(int level, std::uint32_t seed, const Player& player) {
    Game game(FieldSize);
    game.Start(*Levels::Id::Numbered(level), seed);
    Played played;
    while (game.Ticks() < GameRecord::MaxTicks) {
        if (game.Ticks() < player.stopAt &&
            game.Ticks() % static_cast<std::uint32_t>(player.every) == 0)
            Turn(game, player, played);
        if (!game.Tick()) {
            if (game.Lost())
                break;
            played.won = true;
            game.GoEndless();
        }
    }
    played.record = game.Record();
    played.score = game.Score();
    played.ticks = game.Ticks();
    return played;
}

} // namespace PlayedGames
