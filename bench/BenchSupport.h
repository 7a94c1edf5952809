#pragma once
// Helpers shared by the benchmarks and their helper program.

#include "GameProbe.h"
#include "Statistics.h"
#include "TestDoubles.h"
#include "assets/TImage.h"
#include "game/Rules.h"
#include "game/TickTimer.h"
#include "windows/Unit1.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <random>
#include <vector>

using Clock = std::chrono::steady_clock;

// The main window the benchmarks measure, made by their main() before any
// of them runs, and its game.
inline TForm1* Form1 = nullptr;
inline Game& TheGame() {
    return *Form1->CurrentGame;
}

inline double Microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// The game's pause between two ticks: the event loop asleep for `ms`, as the
// player's machine runs other things and the caches go cold.
inline void IdleFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the event loop does after a handler: deferred deletions, then the
// repaint of whatever the handler moved, made or removed.
inline void RunEventLoopOnce() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The process's resident memory now, in kilobytes (Linux).
inline double ResidentKb() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * 4;
}

// One draw for every row of the symbol table, so every picture takes its turn.
constexpr int KindDraws[] = {2, 50, 63, 75, 82, 88, 92, 95, 97, 99, 0, 1};
constexpr int KindCount = int(std::size(KindDraws));
constexpr int Kind2005 = 2; // the current logo, the common symbol

// `count` symbols of every kind spread over the field's width and depth.
inline void FillField(ScriptedRandom& chance, int count) {
    const int depth = Form1->MainImage->height();
    const int xRange = Form1->MainPanel->width() - Rules::SpawnMarginRight;
    for (int i = 0; i < count; ++i) {
        chance.Script({i % 3, KindDraws[i % KindCount], (i * 137) % xRange});
        GameProbe(TheGame()).AddSymbol(-Rules::SymbolSize +
                                       i * (depth + Rules::SymbolSize - 1) / count);
    }
}

// Keeps every symbol on the field: one near the bottom starts again above it,
// so nothing is missed and no life is lost however long the measurement runs.
inline void KeepOnField() {
    const int depth = Form1->MainImage->height();
    GameProbe(TheGame()).StartAgainAbove(depth - Rules::SymbolSize, -Rules::SymbolSize);
}

// A fresh level-1 game with the timer stopped: the benchmark decides every tick.
inline void FreshGame() {
    Form1->Timer1->stop();
    TheGame().Start(TheGame().Level());
    RunEventLoopOnce();
}
