#include "game/GameReplay.h"

#include "common/Levels.h"
#include "game/Game.h"

#include <algorithm>

namespace GameReplay {
namespace {

// Runs ticks until `ticks` have run; false when the game was lost on the way.
// A won game goes on without end, as the window lets it after its success.
bool RunUntil(Game& game, std::uint32_t ticks) {
    while (game.Ticks() < ticks) {
        if (!game.Tick()) {
            if (game.Lost())
                return false;
            game.GoEndless();
        }
    }
    return true;
}

} // namespace

Outcome Replay(const GameRecord::Record& record) {
    Outcome outcome;
    outcome.level = record.level;
    const std::optional<Levels::Id> level = Levels::Id::Numbered(record.level);
    if (!level) {
        outcome.refusal = "no such level";
        return outcome;
    }
    Game game(QSize(record.fieldWidth, record.fieldHeight));
    game.Start(*level, record.seed);
    const auto finish = [&outcome, &game](const char* refusal) {
        outcome.refusal = refusal;
        outcome.score = game.Score();
        outcome.ticks = game.Ticks();
        return outcome;
    };
    for (const GameRecord::Press& press : record.presses) {
        if (!RunUntil(game, press.ticksBefore))
            return finish("game lost before a recorded press");
        if (!game.Press(QPoint(press.x, press.y)))
            return finish("a press that caught nothing");
        ++outcome.catches;
    }
    // Lost at the recorded tick: not before it, and by it.
    if (record.lostAtTick == 0 || !RunUntil(game, record.lostAtTick - 1))
        return finish("game lost before its recorded end");
    if (game.Tick() || !game.Lost())
        return finish("game not lost at its recorded end");
    return finish(nullptr);
}

int SentScore(int score) {
    return std::max(score, 1);
}

} // namespace GameReplay
