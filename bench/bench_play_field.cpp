// What the game does on the play field, measured on the real main window:
// one tick with the repaint it causes, making a symbol, a catch, and the
// cadence of the real 20 ms timer in a real event loop.

#include "BenchSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "game/Rules.h"
#include "game/Unit1.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// One draw for every row of the symbol table, so every picture takes its turn.
constexpr int KindDraws[] = {2, 50, 63, 75, 82, 88, 92, 95, 97, 99, 0, 1};
constexpr int KindCount = int(std::size(KindDraws));
constexpr int Kind2005 = 2; // the current logo, the common symbol

// What the event loop does after a handler: deferred deletions, then the
// repaint of whatever the handler moved, made or removed.
void RunEventLoopOnce() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A fresh level-1 game with the timer stopped: the benchmark decides every tick.
void FreshGame() {
    Form1->Timer1->stop();
    Form1->ResetGame();
    RunEventLoopOnce();
}

// `count` symbols of every kind spread over the field's width and depth.
void FillField(BenchRandom& chance, int count) {
    const int depth = Form1->MainImage->height();
    const int xRange = Form1->MainPanel->width() - Rules::SpawnMarginRight;
    for (int i = 0; i < count; ++i) {
        chance.Script({i % 3, KindDraws[i % KindCount], (i * 137) % xRange});
        FallingList.push_back(std::make_unique<TBierFlasche>());
        TImage& image = *FallingList.back()->Image;
        image.move(image.x(), -Rules::SymbolSize + i * (depth + Rules::SymbolSize - 1) / count);
    }
}

// Keeps every symbol on the field: one near the bottom starts again above it,
// so nothing is missed and no life is lost however long the measurement runs.
void KeepOnField() {
    const int depth = Form1->MainImage->height();
    for (const auto& symbol : FallingList)
        if (symbol->Image->y() > depth - Rules::SymbolSize)
            symbol->Image->move(symbol->Image->x(), -Rules::SymbolSize);
}

// Adds up the area of the play field's background that is repainted.
class RepaintedArea final : public QObject {
public:
    explicit RepaintedArea(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~RepaintedArea() override { widget_->removeEventFilter(this); }
    double Pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                Pixels += double(rect.width()) * rect.height();
        return false;
    }

private:
    QWidget* widget_;
};

void ReportSpread(benchmark::State& state, const char* name, const std::vector<double>& us) {
    state.counters[std::string(name) + "_median_us"] = Percentile(us, 0.5);
    state.counters[std::string(name) + "_p99_us"] = Percentile(us, 0.99);
}

// One tick with 0, 10 or 30 symbols falling, and the repaint that follows it.
void BM_Tick(benchmark::State& state) {
    const int count = int(state.range(0));
    BenchRandom chance; // quiet: the spawn test never makes a symbol
    FreshGame();
    FillField(chance, count);
    RunEventLoopOnce();
    RepaintedArea repainted(Form1->MainImage);
    std::vector<double> tickUs, repaintUs, totalUs;
    for (auto _ : state) {
        KeepOnField();
        const auto start = Clock::now();
        Form1->Timer1Timer();
        Form1->Timer1->stop(); // no real tick may come in between
        const auto ticked = Clock::now();
        RunEventLoopOnce();
        const auto end = Clock::now();
        tickUs.push_back(Microseconds(ticked - start));
        repaintUs.push_back(Microseconds(end - ticked));
        totalUs.push_back(Microseconds(end - start));
        state.SetIterationTime(totalUs.back() / 1e6);
    }
    if (int(FallingList.size()) != count || Lives != Rules::StartLives)
        state.SkipWithError("a symbol was made or lost during the measurement");
    ReportSpread(state, "total", totalUs);
    ReportSpread(state, "tick", tickUs);
    ReportSpread(state, "repaint", repaintUs);
    state.counters["field_px_repainted"] =
        repainted.Pixels / double(std::max<size_t>(totalUs.size(), 1));
    FreshGame();
}
BENCHMARK(BM_Tick)->ArgName("symbols")->Arg(0)->Arg(10)->Arg(30)->UseManualTime()->Unit(
    benchmark::kMicrosecond);

// Making one symbol: widget, picture loaded from the catalogue, keyed, placed.
void BM_MakeSymbol(benchmark::State& state) {
    BenchRandom chance;
    FreshGame();
    std::vector<double> us;
    int kind = 0;
    for (auto _ : state) {
        chance.Script({1, KindDraws[kind++ % KindCount], 300});
        const auto start = Clock::now();
        auto symbol = std::make_unique<TBierFlasche>();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(symbol.get());
        symbol.reset();
        RunEventLoopOnce();
        us.push_back(Microseconds(end - start));
        state.SetIterationTime(us.back() / 1e6);
    }
    ReportSpread(state, "make", us);
}
BENCHMARK(BM_MakeSymbol)->UseManualTime()->Unit(benchmark::kMicrosecond);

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

// One catch: the press handler with its popup, the deferred deletion of the
// picture and the repaint that follows.
void BM_Catch(benchmark::State& state) {
    BenchRandom chance;
    FreshGame();
    std::vector<double> us;
    for (auto _ : state) {
        chance.Script({0, Kind2005, 300});
        FallingList.push_back(std::make_unique<TBierFlasche>());
        TImage* picture = FallingList.back()->Image;
        picture->move(300, 200);
        RunEventLoopOnce();

        const auto start = Clock::now();
        Form1->IMAGEMouseDown(picture, Qt::LeftButton);
        RunEventLoopOnce();
        const auto end = Clock::now();

        Form1->Timer1->stop();
        PopupList.clear();
        RunEventLoopOnce();
        us.push_back(Microseconds(end - start));
        state.SetIterationTime(us.back() / 1e6);
    }
    if (!FallingList.empty())
        state.SkipWithError("a catch left its symbol in the list");
    ReportSpread(state, "catch", us);
    FreshGame();
}
BENCHMARK(BM_Catch)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Stamps every expiry of the game timer as it arrives, before the tick runs.
class TickArrivals final : public QObject {
public:
    explicit TickArrivals(QTimer* timer) : timer_(timer) { timer_->installEventFilter(this); }
    ~TickArrivals() override { timer_->removeEventFilter(this); }
    std::vector<Clock::time_point> Times;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            Times.push_back(Clock::now());
        return false;
    }

private:
    QTimer* timer_;
};

// The real timer in a real event loop for 10 seconds of a level-1 game, with
// the symbols it makes falling, a few at a time (the oldest goes as if caught):
// the period from one tick to the next.
void BM_TickCadence(benchmark::State& state) {
    constexpr size_t FewSymbols = 5;
    const double seconds = SecondsFromEnvironment("MORVANI_BENCH_CADENCE_SECONDS", 10);
    constexpr double IntervalMs = 20;
    std::vector<double> periodsMs;
    size_t mostSymbols = 0;
    for (auto _ : state) {
        BenchRandom chance(BenchRandom::Then::Seeded, 1985);
        FreshGame();
        TickArrivals arrivals(Form1->Timer1);
        const QMetaObject::Connection keep =
            QObject::connect(Form1->Timer1, &QTimer::timeout, Form1, [&] {
                KeepOnField();
                while (FallingList.size() > FewSymbols)
                    FallingList.erase(FallingList.begin());
                mostSymbols = std::max(mostSymbols, FallingList.size());
            });
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        const auto start = Clock::now();
        Form1->Timer1->start();
        loop.exec();
        Form1->Timer1->stop();
        const auto end = Clock::now();
        QObject::disconnect(keep);
        for (size_t i = 1; i < arrivals.Times.size(); ++i)
            periodsMs.push_back(Microseconds(arrivals.Times[i] - arrivals.Times[i - 1]) / 1000);
        state.SetIterationTime(Microseconds(end - start) / 1e6);
    }
    if (GoalLeft != Rules::GoalStart || Lives != Rules::StartLives)
        state.SkipWithError("the game ended during the measurement");
    const double mean = Mean(periodsMs), p99 = Percentile(periodsMs, 0.99);
    state.counters["ticks"] = double(periodsMs.size() + 1);
    state.counters["most_symbols"] = double(mostSymbols);
    state.counters["period_mean_ms"] = mean;
    state.counters["period_p99_ms"] = p99;
    state.counters["period_max_ms"] = Percentile(periodsMs, 1);
    state.counters["mean_ratio"] = mean / IntervalMs;
    state.counters["p99_ratio"] = p99 / IntervalMs;
    FreshGame();
}
BENCHMARK(BM_TickCadence)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
