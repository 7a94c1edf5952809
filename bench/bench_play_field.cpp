// What the game does on the play field, measured on the real main window as
// the player gets it: every timed tick, symbol or catch comes after 20 ms of
// idle, as in the game; the cadence of the real tick timer beside a bare Qt
// timer restarted the same way, taking turns with it; and a long endless game.

#include "BenchSupport.h"

#include "assets/Pictures.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>

namespace {
constexpr int IntervalMs = 20; // the game's tick interval

// What the play field's repaints cover: their area, their rectangles, and
// the rectangle that bounds them all.
class RepaintedArea final : public QObject {
public:
    explicit RepaintedArea(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~RepaintedArea() override { widget_->removeEventFilter(this); }
    double Pixels = 0;
    double Rects = 0;
    QRect Bounds;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QRegion& region = static_cast<QPaintEvent*>(event)->region();
            for (const QRect& rect : region) {
                Pixels += double(rect.width()) * rect.height();
                ++Rects;
            }
            Bounds |= region.boundingRect();
        }
        return false;
    }

private:
    QWidget* widget_;
};

// The least a repaint of a rectangle of the play field can cost: a widget
// over the field that copies the field's last frame, held ready, into the
// rectangle, which Qt then sends to the screen as it sends the field's own.
class RepaintFloor final : public QWidget {
public:
    explicit RepaintFloor(QWidget* field) : QWidget(field->parentWidget()) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(field->geometry());
        frame_ = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        for (const QRect& rect : event->region())
            painter.drawImage(rect, frame_, rect);
    }

private:
    QImage frame_;
};

void ReportSpread(benchmark::State& state, const char* name, const std::vector<double>& us) {
    state.counters[std::string(name) + "_median_us"] = Percentile(us, 0.5);
    state.counters[std::string(name) + "_p99_us"] = Percentile(us, 0.99);
}

// One tick and the repaint that follows it, after 20 ms of idle.
struct TickTimes {
    double tickUs, repaintUs;
};
TickTimes IdleThenTick() {
    IdleFor(IntervalMs);
    const auto start = Clock::now();
    Form1->Timer1Timer();
    Form1->Timer1->stop(); // no real tick may come in between
    const auto ticked = Clock::now();
    RunEventLoopOnce();
    return {Microseconds(ticked - start), Microseconds(Clock::now() - ticked)};
}

// The floor's repaint of `rect`, after 20 ms of idle.
double IdleThenRepaintFloor(RepaintFloor& floor, const QRect& rect) {
    IdleFor(IntervalMs);
    const auto start = Clock::now();
    floor.update(rect);
    RunEventLoopOnce();
    return Microseconds(Clock::now() - start);
}

// One tick with 0, 10, 30 or 300 symbols falling, and the repaint that
// follows it, beside the floor of a repaint of the rectangle that bounds the
// ticks' repaints: five rounds, each 40 ticks and then 40 repaints of the
// floor, every one after 20 ms of idle; the ratio is the median of the
// rounds' ratios of medians.
void BM_Tick(benchmark::State& state) {
    constexpr int Rounds = 5, PerRound = 40;
    const int count = int(state.range(0));
    ScriptedRandom chance(TheGame()); // quiet: the spawn test never makes a symbol
    FreshGame();
    FillField(chance, count);
    RunEventLoopOnce();
    auto* field = ControlOf<TPlayField>("MainImage");
    std::vector<double> tickUs, repaintUs, totalUs, floorUs, ratios;
    double frames = 0, pixels = 0, rects = 0;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            std::vector<double> roundTicks, roundFloor;
            QRect bounds;
            {
                RepaintedArea repainted(field);
                for (int i = 0; i < PerRound; ++i) {
                    KeepOnField();
                    const TickTimes times = IdleThenTick();
                    tickUs.push_back(times.tickUs);
                    repaintUs.push_back(times.repaintUs);
                    totalUs.push_back(times.tickUs + times.repaintUs);
                    roundTicks.push_back(totalUs.back());
                }
                frames += PerRound;
                pixels += repainted.Pixels;
                rects += repainted.Rects;
                bounds = repainted.Bounds;
            }
            {
                RepaintFloor floor(field);
                RunEventLoopOnce();
                for (int i = 0; i < PerRound; ++i)
                    roundFloor.push_back(IdleThenRepaintFloor(floor, bounds));
            }
            RunEventLoopOnce(); // the field shown again, outside the measurement
            floorUs.insert(floorUs.end(), roundFloor.begin(), roundFloor.end());
            const double floorMedian = Percentile(roundFloor, 0.5);
            ratios.push_back(floorMedian > 0 ? Percentile(roundTicks, 0.5) / floorMedian : 0);
        }
        state.SetIterationTime(Percentile(totalUs, 0.5) / 1e6);
    }
    if (int(TheGame().FallingList().size()) != count || TheGame().Lives() != Rules::StartLives)
        state.SkipWithError("a symbol was made or lost during the measurement");
    ReportSpread(state, "total", totalUs);
    ReportSpread(state, "tick", tickUs);
    ReportSpread(state, "repaint", repaintUs);
    ReportSpread(state, "floor", floorUs);
    state.counters["per_floor"] = Percentile(ratios, 0.5);
    state.counters["per_floor_min"] = Percentile(ratios, 0);
    state.counters["per_floor_max"] = Percentile(ratios, 1);
    state.counters["field_px_repainted"] = pixels / std::max(frames, 1.0);
    state.counters["field_rects_repainted"] = rects / std::max(frames, 1.0);
    FreshGame();
}
BENCHMARK(BM_Tick)
    ->ArgName("symbols")
    ->Arg(0)
    ->Arg(10)
    ->Arg(30)
    ->Arg(300)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The floor's repaint of `count` squares of `side` pixels, 10 pixels apart
// in rows across the field, after 20 ms of idle, against the same of one
// square: what each rectangle of a repaint costs on top of its pixels, the
// figure that decides when the field joins two damaged places into one.
// The same area comes as 1, 4 or 16 squares (129,600 pixels).
void BM_FloorRects(benchmark::State& state) {
    constexpr int PerRound = 40, Gap = 10;
    const int count = int(state.range(0)), side = int(state.range(1));
    FreshGame();
    auto* field = ControlOf<TPlayField>("MainImage");
    const int columns = std::max(field->width() / (side + Gap), 1);
    QRegion squares;
    for (int i = 0; i < count; ++i)
        squares += QRect((i % columns) * (side + Gap), (i / columns) * (side + Gap), side, side);
    std::vector<double> us;
    RepaintFloor floor(field);
    RunEventLoopOnce();
    for (auto _ : state) {
        for (int i = 0; i < PerRound; ++i) {
            IdleFor(IntervalMs);
            const auto start = Clock::now();
            floor.update(squares);
            RunEventLoopOnce();
            us.push_back(Microseconds(Clock::now() - start));
        }
        state.SetIterationTime(Percentile(us, 0.5) / 1e6);
    }
    ReportSpread(state, "floor", us);
    state.counters["rects"] = double(squares.rectCount());
    state.counters["pixels"] = double(count) * side * side;
}
BENCHMARK(BM_FloorRects)
    ->ArgNames({"rects", "side"})
    ->Args({1, 90})
    ->Args({4, 90})
    ->Args({16, 90})
    ->Args({32, 90})
    ->Args({1, 180})
    ->Args({4, 180})
    ->Args({1, 360})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Making one symbol, after 20 ms of idle: widget, picture from the catalogue,
// keyed, placed, and its first paint.
void BM_MakeSymbol(benchmark::State& state) {
    ScriptedRandom chance(TheGame());
    FreshGame();
    std::vector<double> us;
    int kind = 0;
    for (auto _ : state) {
        chance.Script({1, KindDraws[kind++ % KindCount], 300});
        IdleFor(IntervalMs);
        const auto start = Clock::now();
        GameProbe(TheGame()).AddSymbol(Rules::SymbolStartTop);
        RunEventLoopOnce();
        us.push_back(Microseconds(Clock::now() - start));
        GameProbe(TheGame()).ClearSymbols();
        RunEventLoopOnce();
        state.SetIterationTime(us.back() / 1e6);
    }
    ReportSpread(state, "make", us);
}
BENCHMARK(BM_MakeSymbol)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The part of making a symbol that reads the picture: the BMP decoded from the catalogue.
void BM_DecodeSymbolPicture(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Pictures::ReadPicture(Pictures::BitmapPath(Pictures::CurrentLogo), "bmp"));
}
BENCHMARK(BM_DecodeSymbolPicture)->Unit(benchmark::kMicrosecond);

// The part that prepares it for drawing: decoded, stretched and keyed as the symbol does it.
void BM_LoadSymbolPicture(benchmark::State& state) {
    TImage image;
    image.resize(Rules::SymbolSize, Rules::SymbolSize);
    image.SetFit(TImage::Fit::Stretch);
    for (auto _ : state) {
        LoadBitmapResource(Pictures::CurrentLogo, image);
        image.SetTransparent(true);
    }
}
BENCHMARK(BM_LoadSymbolPicture)->Unit(benchmark::kMicrosecond);

// One catch after 20 ms of idle: the press handler with its popup, the
// deferred deletion of the picture and the repaint that follows.
void BM_Catch(benchmark::State& state) {
    ScriptedRandom chance(TheGame());
    FreshGame();
    std::vector<double> us;
    for (auto _ : state) {
        chance.Script({0, Kind2005, 300});
        const std::uint64_t picked = GameProbe(TheGame()).AddSymbol(200).Layer;
        GameProbe(TheGame()).Place(picked, {300, 200});
        RunEventLoopOnce();
        IdleFor(IntervalMs);

        const auto start = Clock::now();
        Form1->IMAGEMouseDown({345, 245}, Qt::LeftButton);
        RunEventLoopOnce();
        const auto end = Clock::now();

        Form1->Timer1->stop();
        GameProbe(TheGame()).ClearPopups();
        RunEventLoopOnce();
        us.push_back(Microseconds(end - start));
        state.SetIterationTime(us.back() / 1e6);
    }
    if (!TheGame().FallingList().empty())
        state.SkipWithError("a catch left its symbol in the list");
    ReportSpread(state, "catch", us);
    FreshGame();
}
BENCHMARK(BM_Catch)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- Cadence -------------------------------------------------------------

// Stamps every expiry of a timer as it arrives, before its handler runs.
class Arrivals final : public QObject {
public:
    explicit Arrivals(QObject* timer) : timer_(timer) { timer_->installEventFilter(this); }
    ~Arrivals() override { timer_->removeEventFilter(this); }
    std::vector<Clock::time_point> Times;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            Times.push_back(Clock::now());
        return false;
    }

private:
    QObject* timer_;
};

struct Cadence {
    double meanMs = 0, p99Ms = 0, maxMs = 0;
    double shortestGapMs = 0; // from a handler's end to the next expiry
    size_t ticks = 0;
};

// The periods of one timer and the gaps from its handlers' ends to its next
// expiries, gathered over slices of running it.
class CadenceSamples {
public:
    // Runs the event loop for `seconds` while `start` has the timer running
    // whose expiries `arrivals` stamps and whose handlers' ends `handlerEnds`
    // holds; both are emptied for the next slice.
    void RunSlice(double seconds, Arrivals& arrivals, std::vector<Clock::time_point>& handlerEnds,
                  const std::function<void()>& start, const std::function<void()>& stop) {
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        start();
        loop.exec();
        stop();
        const auto& times = arrivals.Times;
        for (size_t i = 1; i < times.size(); ++i)
            periodsMs_.push_back(Microseconds(times[i] - times[i - 1]) / 1000);
        // Handler i ended before expiry i + 1 arrived.
        for (size_t i = 0; i + 1 < times.size() && i < handlerEnds.size(); ++i)
            shortestGapMs_ =
                std::min(shortestGapMs_, Microseconds(times[i + 1] - handlerEnds[i]) / 1000);
        ticks_ += times.size();
        arrivals.Times.clear();
        handlerEnds.clear();
    }

    Cadence Summary() const {
        return {Mean(periodsMs_), Percentile(periodsMs_, 0.99), Percentile(periodsMs_, 1),
                shortestGapMs_, ticks_};
    }

private:
    std::vector<double> periodsMs_;
    double shortestGapMs_ = 1e9;
    size_t ticks_ = 0;
};

// The limit of the cadence: a bare Qt timer of 20 ms, as precise as Qt makes
// it, stopped on each expiry and started again at once, as the game's tick does.
struct BareTimer {
    BareTimer() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(IntervalMs);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            timer.stop();
            timer.start();
            handlerEnds.push_back(Clock::now());
        });
    }
    QTimer timer;
    std::vector<Clock::time_point> handlerEnds;
    Arrivals arrivals{&timer};
};

void ReportCadence(benchmark::State& state, const Cadence& cadence) {
    state.counters["ticks"] = double(cadence.ticks);
    state.counters["period_mean_ms"] = cadence.meanMs;
    state.counters["period_p99_ms"] = cadence.p99Ms;
    state.counters["period_max_ms"] = cadence.maxMs;
    state.counters["shortest_gap_ms"] = cadence.shortestGapMs;
    state.counters["p99_per_interval"] = cadence.p99Ms / IntervalMs;
    state.counters["mean_per_interval"] = cadence.meanMs / IntervalMs;
}

// The game's real tick timer in a real event loop for 10 seconds of a
// level-1 game with 10 or 30 symbols falling (held on the field, the oldest
// going as if caught when a new one comes), taking turns second by second
// with the bare timer for 10 seconds of its own, so that both see the same
// machine: the period from one tick to the next beside the bare timer's, and
// the shortest gap from a tick's end to the next tick, which must never be
// below the interval.
void BM_TickCadence(benchmark::State& state) {
    constexpr int Slices = 10;
    const size_t count = size_t(state.range(0));
    const double slice = SecondsFromEnvironment("MORVANI_BENCH_CADENCE_SECONDS", 10) / Slices;
    Cadence game, bare;
    for (auto _ : state) {
        ScriptedRandom chance(TheGame(), 1985);
        FreshGame();
        FillField(chance, int(count));
        RunEventLoopOnce();
        Arrivals arrivals(Form1->Timer1);
        std::vector<Clock::time_point> handlerEnds;
        // After the tick's own handler: part of the handler, so it ends here.
        const QMetaObject::Connection keep =
            QObject::connect(Form1->Timer1, &TickTimer::timeout, Form1, [&] {
                KeepOnField();
                GameProbe(TheGame()).KeepNewest(count);
                handlerEnds.push_back(Clock::now());
            });
        BareTimer bareTimer;
        CadenceSamples gameSamples, bareSamples;
        for (int i = 0; i < Slices; ++i) {
            bareSamples.RunSlice(
                slice, bareTimer.arrivals, bareTimer.handlerEnds,
                [&bareTimer] { bareTimer.timer.start(); },
                [&bareTimer] { bareTimer.timer.stop(); });
            gameSamples.RunSlice(
                slice, arrivals, handlerEnds, [] { Form1->Timer1->start(); },
                [] { Form1->Timer1->stop(); });
        }
        QObject::disconnect(keep);
        game = gameSamples.Summary();
        bare = bareSamples.Summary();
        state.SetIterationTime(slice * Slices);
    }
    if (TheGame().GoalLeft() != Rules::GoalStart || TheGame().Lives() != Rules::StartLives)
        state.SkipWithError("the game ended during the measurement");
    if (game.shortestGapMs < IntervalMs)
        state.SkipWithError("a tick came less than one interval after the handler before");
    ReportCadence(state, game);
    state.counters["bare_timer_mean_ms"] = bare.meanMs;
    state.counters["bare_timer_p99_per_interval"] = bare.p99Ms / IntervalMs;
    state.counters["bare_timer_shortest_gap_ms"] = bare.shortestGapMs;
    state.counters["mean_per_bare_timer"] = game.meanMs / bare.meanMs;
    FreshGame();
}
BENCHMARK(BM_TickCadence)
    ->ArgName("symbols")
    ->Arg(10)
    ->Arg(30)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- Growth --------------------------------------------------------------

// An endless level-1 game of 100,000 ticks with a catch of the newest symbol
// every 12 ticks, the lives held at five so that it never ends. Untimed ticks
// run back to back (with their repaints); around tick 10,000 and at the end
// 200 ticks are timed, each after 20 ms of idle. The tick's median and the
// process's memory at the end beside those at tick 10,000.
void BM_EndlessGame(benchmark::State& state) {
    constexpr long Ticks = 100000, Early = 10000, CatchEvery = 12, Timed = 200;
    std::vector<double> earlyUs, lateUs;
    double earlyKb = 0, lateKb = 0;
    long catches = 0;
    for (auto _ : state) {
        ScriptedRandom chance(TheGame(), 2007);
        FreshGame();
        GameProbe(TheGame()).SetGoal(Rules::EndlessGoal);
        const auto start = Clock::now();
        for (long tick = 1; tick <= Ticks; ++tick) {
            GameProbe(TheGame()).SetLives(Rules::StartLives);
            std::vector<double>* timed = nullptr;
            if (tick > Early - Timed && tick <= Early)
                timed = &earlyUs;
            else if (tick > Ticks - Timed)
                timed = &lateUs;
            if (timed) {
                const TickTimes times = IdleThenTick();
                timed->push_back(times.tickUs + times.repaintUs);
            } else {
                Form1->Timer1Timer();
                Form1->Timer1->stop();
                RunEventLoopOnce();
            }
            if (tick % CatchEvery == 0 && !TheGame().FallingList().empty()) {
                // The newest symbol's visible top row, where nothing lies over it.
                const TBierFlasche& newest = TheGame().FallingList().back();
                Form1->IMAGEMouseDown({newest.Left + 45, std::max(newest.Top, 0)}, Qt::LeftButton);
                Form1->Timer1->stop();
                RunEventLoopOnce();
                ++catches;
            }
            if (tick == Early)
                earlyKb = ResidentKb();
        }
        lateKb = ResidentKb();
        state.SetIterationTime(Microseconds(Clock::now() - start) / 1e6);
    }
    const double early = Percentile(earlyUs, 0.5), late = Percentile(lateUs, 0.5);
    state.counters["catches"] = double(catches);
    state.counters["spawned"] = double(TheGame().SpawnCount());
    state.counters["tick_median_10k_us"] = early;
    state.counters["tick_median_100k_us"] = late;
    state.counters["tick_median_100k_per_10k"] = early > 0 ? late / early : 0;
    state.counters["memory_10k_MB"] = earlyKb / 1024;
    state.counters["memory_100k_MB"] = lateKb / 1024;
    state.counters["memory_100k_per_10k"] = earlyKb > 0 ? lateKb / earlyKb : 0;
    FreshGame();
}
BENCHMARK(BM_EndlessGame)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
