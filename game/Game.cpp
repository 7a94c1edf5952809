#include "game/Game.h"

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

Game::Game(int level, QObject* parent) : QObject(parent), Level(level) {}

void Game::Randomize() {
    builtIn_.Randomize();
}

void Game::SetRandomSource(RandomSource* source) {
    chance_ = source ? source : &builtIn_;
}

int Game::Random(int n) {
    return Draw(*chance_, n);
}

int Game::CurrentPressure() const {
    return Rules::Pressure(SpawnCount, SpeedBase, SlowDown);
}

std::optional<Rules::LevelSettings> Game::ApplyLevelTable() {
    auto settings = Rules::LevelTable(Level);
    if (settings) {
        SpeedBase = settings->SpeedBase;
        SpeedDivisor = settings->SpeedDivisor;
        SpawnRate = settings->SpawnRate;
    }
    return settings;
}

// ---- The tick ------------------------------------------------------------

bool Game::Tick() {
    if (!SpawnAndDrive())
        return false;
    // On an empty field nothing moves: the view need not look.
    const bool moving = !FallingList.empty() || !PopupList.empty();
    if (!LetSymbolsFall())
        return false;
    RaisePopups();
    if (moving)
        emit symbolsMoved();
    return true;
}

TBierFlasche Game::MakeSymbol() {
    TBierFlasche symbol{};
    symbol.Speed = Rules::FallSpeed(Random(Rules::SpeedDraws), CurrentPressure(), SpeedDivisor);
    const Rules::SymbolKind kind =
        Rules::SymbolForDraw(Random(Rules::DrawRange), Level, GoalLeft == Rules::EndlessGoal);
    symbol.Picture = kind.Picture;
    symbol.Points = kind.Points;
    symbol.LifeBonus = kind.LifeBonus;
    symbol.SlowBonus = kind.SlowBonus;
    symbol.Left = Random(Field.width() - Rules::SpawnMarginRight);
    symbol.Top = Rules::SymbolStartTop;
    symbol.Layer = nextLayer_++;
    return symbol;
}

TPunktAnzeige Game::MakePopup(int x, int top, int value) {
    return {x, top, top, 1, value, nextLayer_++};
}

bool Game::SpawnAndDrive() {
    if (Random(Rules::DrawRange) >=
        Rules::SpawnThreshold(CurrentPressure(), SpawnRate, static_cast<int>(FallingList.size())))
        return true;
    FallingList.push_back(MakeSymbol());
    if (SpawnCount < std::numeric_limits<int>::max())
        ++SpawnCount;
    CarLeft = std::min(Rules::CarPosition(SpawnCount), CarFarthestLeft);
    emit carMoved(CarLeft);
    if (CarLeft < GoalLeft)
        return true;
    emit symbolsMoved();
    emit gameOver(true);
    return false;
}

bool Game::LetSymbolsFall() {
    const int fieldDepth = Field.height();
    for (int i = static_cast<int>(FallingList.size()) - 1; i >= 0; --i) {
        TBierFlasche& symbol = FallingList[static_cast<size_t>(i)];
        if (symbol.Top <= fieldDepth + 1) {
            symbol.Top += symbol.Speed;
            continue;
        }
        if (symbol.Points >= 0) { // it had to be caught
            --Lives;
            if (Lives < 0) {
                emit symbolsMoved();
                emit gameOver(false);
                return false;
            }
            emit livesChanged(Lives);
        }
        FallingList.erase(FallingList.begin() + i);
    }
    return true;
}

void Game::RaisePopups() {
    for (int i = static_cast<int>(PopupList.size()) - 1; i >= 0; --i) {
        TPunktAnzeige& popup = PopupList[static_cast<size_t>(i)];
        if (popup.StartTop - popup.Top < Rules::PopupRise)
            popup.Top -= popup.Step;
        else
            PopupList.erase(PopupList.begin() + i);
    }
}

// ---- Catching ------------------------------------------------------------

bool Game::Catch(std::uint64_t layer) {
    // Newest first, as the symbols lie on the field.
    const auto symbol =
        std::find_if(FallingList.rbegin(), FallingList.rend(),
                     [layer](const TBierFlasche& falling) { return falling.Layer == layer; });
    if (symbol == FallingList.rend())
        return false;
    const TBierFlasche caught = *symbol;
    const TPunktAnzeige popup = MakePopup(caught.Left + PopupOffset, caught.Top, caught.Points);
    Score = Rules::AddPoints(Score, caught.Points);
    emit scoreChanged(Score);
    if (caught.LifeBonus > 0 && Lives < Rules::MaxLives) {
        Lives = std::min(Lives + caught.LifeBonus, Rules::MaxLives);
        emit livesChanged(Lives);
    }
    if (caught.SlowBonus > 0)
        SlowDown = Rules::SlowDownAfterBonus(SlowDown, caught.SlowBonus, SpawnCount, SpeedBase);
    FallingList.erase(std::next(symbol).base());
    PopupList.push_back(popup);
    emit symbolsMoved();
    return true;
}

// ---- Game flow -----------------------------------------------------------

void Game::ResetGame() {
    CarLeft = Rules::CarStart;
    Score = 0;
    SpawnCount = 0;
    SlowDown = 0;
    Lives = Rules::StartLives;
    GoalLeft = Rules::GoalStart;
    FallingList.clear();
    PopupList.clear();
    emit carMoved(CarLeft);
    emit scoreChanged(Score);
    emit symbolsMoved();
    emit livesChanged(Lives);
}

void Game::GoEndless() {
    GoalLeft = Rules::EndlessGoal;
    FallingList.clear();
    emit symbolsMoved();
}
