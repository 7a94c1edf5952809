/*
 * Runs one game that outside callers drive: Start resets it, each Tick advances it, and a Press
 * between ticks may catch a symbol. A tick makes at most one symbol and moves the car, then lowers
 * the symbols, then raises the popups, and it stops at the step that ends the game. Symbols and
 * popups take their layers from one shared counter, so the layer gives the order in which they
 * were made. With the built-in generator, the same seed, field and presses replay the same game
 * only while the order of draws stays as it is.
 */
#include "game/Game.h"

#include "game/HitTest.h"

#include <algorithm>
#include <limits>

namespace {
// A popup starts a little right of the caught symbol's left edge.
constexpr int PopupOffset = 20;
// In endless mode the car drives on past the bar without end; far beyond
// any screen it parks, which keeps its place clear of the endless goal and
// widget geometry clear of int overflow.
constexpr int CarFarthestLeft = 1 << 20;
} // namespace

Game::Game(QSize field, QObject* parent) : QObject(parent), field_(field) {
    builtIn_.Randomize();
}

void Game::SetRandomSource(RandomSource* source) {
    // The source is kept by pointer and not owned, so it must stay alive until it is replaced or
    // reset with nullptr.
    chance_ = source ? source : &builtIn_;
}

int Game::Random(int n) {
    return Draw(*chance_, n);
}

int Game::CurrentPressure() const {
    return Rules::Pressure(state_.SpawnCount, state_.SpeedBase, state_.SlowDown);
}

// ---- The tick ------------------------------------------------------------

bool Game::Tick() {
    // Counted before anything else happens, so a loss in this tick is recorded under its own
    // number. It stops at the maximum, since wrapping to 0 would put later presses before earlier
    // ones.
    if (ticks_ < UINT32_MAX)
        ++ticks_;
    if (!SpawnAndDrive())
        return false;
    // On an empty field nothing moves: the view need not look.
    const bool moving = !state_.FallingList.empty() || !state_.PopupList.empty();
    if (!LetSymbolsFall())
        return false;
    RaisePopups();
    // The flag was taken after the spawn and before the removals, so the tick in which the last
    // piece vanishes is still announced.
    if (moving)
        emit symbolsMoved();
    return true;
}

TBierFlasche Game::MakeSymbol() {
    TBierFlasche symbol{};
    // The pressure does not count this symbol yet, because SpawnCount rises only after it is made.
    symbol.Speed =
        Rules::FallSpeed(Random(Rules::SpeedDraws), CurrentPressure(), state_.SpeedDivisor);
    const Rules::SymbolKind kind = Rules::SymbolForDraw(
        Random(Rules::DrawRange), state_.Level.Number(), state_.GoalLeft == Rules::EndlessGoal);
    symbol.Picture = kind.Picture;
    symbol.Points = kind.Points;
    symbol.LifeBonus = kind.LifeBonus;
    symbol.SlowBonus = kind.SlowBonus;
    // The field must be wider than the margin, or there is no position to draw.
    symbol.Left = Random(field_.width() - Rules::SpawnMarginRight);
    symbol.Top = Rules::SymbolStartTop;
    symbol.Layer = nextLayer_++;
    return symbol;
}

TPunktAnzeige Game::MakePopup(int x, int top, int value) {
    return {x, top, top, 1, value, nextLayer_++};
}

bool Game::SpawnAndDrive() {
    // This draw is taken on every tick, and a new symbol costs three more. With a threshold of 30,
    // draws 0 to 29 make a symbol.
    if (Random(Rules::DrawRange) >=
        Rules::SpawnThreshold(CurrentPressure(), state_.SpawnRate,
                              static_cast<int>(state_.FallingList.size())))
        return true;
    state_.FallingList.push_back(MakeSymbol());
    if (state_.SpawnCount < std::numeric_limits<int>::max())
        ++state_.SpawnCount;
    state_.CarLeft = std::min(Rules::CarPosition(state_.SpawnCount), CarFarthestLeft);
    emit carMoved(state_.CarLeft);
    // A win ends the tick before anything falls, so the new symbol is announced here. The record's
    // lostAtTick stays 0.
    if (state_.CarLeft < state_.GoalLeft)
        return true;
    emit symbolsMoved();
    emit gameOver(true);
    return false;
}

bool Game::LetSymbolsFall() {
    const int fieldDepth = field_.height();
    // Going backwards lets an erase shift only symbols already handled.
    for (int i = static_cast<int>(state_.FallingList.size()) - 1; i >= 0; --i) {
        TBierFlasche& symbol = state_.FallingList[static_cast<size_t>(i)];
        // On a field 400 high, a symbol at 401 with speed 5 still moves to 406 and is removed one
        // tick later.
        if (symbol.Top <= fieldDepth + 1) {
            symbol.Top += symbol.Speed;
            continue;
        }
        if (symbol.Points >= 0) { // it had to be caught
            --state_.Lives;
            // Play goes on with 0 lives; the next miss makes it -1 and loses. The record is
            // completed before gameOver, so its listeners can read it.
            if (state_.Lives < 0) {
                record_.lostAtTick = ticks_;
                emit symbolsMoved();
                emit gameOver(false);
                return false;
            }
            emit livesChanged(state_.Lives);
        }
        state_.FallingList.erase(state_.FallingList.begin() + i);
    }
    return true;
}

void Game::RaisePopups() {
    for (int i = static_cast<int>(state_.PopupList.size()) - 1; i >= 0; --i) {
        TPunktAnzeige& popup = state_.PopupList[static_cast<size_t>(i)];
        // Tested before moving, so a popup stays one more tick at its full height before it goes.
        if (popup.StartTop - popup.Top < Rules::PopupRise)
            popup.Top -= popup.Step;
        else
            state_.PopupList.erase(state_.PopupList.begin() + i);
    }
}

// ---- Catching ------------------------------------------------------------

bool Game::Press(QPoint point) {
    // Also keeps recorded positions within the bounds that GameRecord::Decode accepts.
    if (!QRect(QPoint(0, 0), field_).contains(point))
        return false;
    const auto onTop = HitTest::PieceAt(state_.FallingList, state_.PopupList, point);
    if (!onTop || !onTop->isSymbol || !Catch(onTop->layer))
        return false;
    // Presses that catch nothing change no state, so a replay does not need them. The entry is
    // added after Catch has sent its signals.
    if (record_.presses.size() < GameRecord::MaxPresses)
        record_.presses.push_back({ticks_, point.x(), point.y()});
    return true;
}

bool Game::Catch(std::uint64_t layer) {
    // Newest first, as the symbols lie on the field.
    const auto symbol =
        std::find_if(state_.FallingList.rbegin(), state_.FallingList.rend(),
                     [layer](const TBierFlasche& falling) { return falling.Layer == layer; });
    if (symbol == state_.FallingList.rend())
        return false;
    // The iterator is used again after the signals below, so their listeners must not change
    // FallingList.
    const TBierFlasche caught = *symbol;
    const TPunktAnzeige popup = MakePopup(caught.Left + PopupOffset, caught.Top, caught.Points);
    state_.Score = Rules::AddPoints(state_.Score, caught.Points);
    emit scoreChanged(state_.Score);
    if (caught.LifeBonus > 0 && state_.Lives < Rules::MaxLives) {
        state_.Lives = std::min(state_.Lives + caught.LifeBonus, Rules::MaxLives);
        emit livesChanged(state_.Lives);
    }
    if (caught.SlowBonus > 0)
        state_.SlowDown = Rules::SlowDownAfterBonus(state_.SlowDown, caught.SlowBonus,
                                                    state_.SpawnCount, state_.SpeedBase);
    // A reverse iterator's base lies one element further on, hence the step first: for the last of
    // three symbols this gives index 2, not 3.
    state_.FallingList.erase(std::next(symbol).base());
    state_.PopupList.push_back(popup);
    emit symbolsMoved();
    return true;
}

// ---- Game flow -----------------------------------------------------------

void Game::Start(Levels::Id level) {
    builtIn_.Randomize();
    // Handing on the seed just drawn puts it into the record.
    Start(level, builtIn_.CurrentSeed());
}

void Game::Start(Levels::Id level, std::uint32_t seed) {
    // Only the built-in generator is seeded; a source set through SetRandomSource stays in use.
    builtIn_.Seed(seed);
    ticks_ = 0;
    record_ = {level.Number(), seed, field_.width(), field_.height(), {}, 0};
    GameState& s = state_;
    const Rules::LevelSettings settings = Rules::LevelTable(level);
    s.Level = level;
    s.SpeedBase = settings.SpeedBase;
    s.SpeedDivisor = settings.SpeedDivisor;
    s.SpawnRate = settings.SpawnRate;
    s.CarLeft = Rules::CarStart;
    s.Score = 0;
    s.SpawnCount = 0;
    s.SlowDown = 0;
    s.Lives = Rules::StartLives;
    s.GoalLeft = Rules::GoalStart;
    s.FallingList.clear();
    s.PopupList.clear();
    // Signals go out only after the whole state is reset, so no listener sees a mix of two games.
    emit carMoved(s.CarLeft);
    emit scoreChanged(s.Score);
    emit symbolsMoved();
    emit livesChanged(s.Lives);
}

void Game::GoEndless() {
    // Score, lives, car and popups carry on, and the cleared symbols cost no life.
    state_.GoalLeft = Rules::EndlessGoal;
    state_.FallingList.clear();
    emit symbolsMoved();
}
