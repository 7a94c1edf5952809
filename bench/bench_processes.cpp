// What the whole program costs, measured on child processes: start-up of the
// game (morvani_bench_probe) beside a plain Qt Widgets window and one with a
// line of text (morvani_bench_window, nothing else linked), and the peak
// memory of the game with many symbols and of a game played for a minute.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct ProbeRun {
    bool started = false;
    int status = 0;
    double shownMs = -1; // from spawn to the "shown" line, if there was one
    double wallMs = 0;   // from spawn to exit
    QByteArray output;

    bool Succeeded() const { return started && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// A program built beside the benchmarks.
QByteArray Beside(const char* name) {
    return (QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name))
        .toLocal8Bit();
}
const QByteArray& Probe() {
    static const QByteArray path = Beside("morvani_bench_probe");
    return path;
}
const QByteArray& PlainWindow() {
    static const QByteArray path = Beside("morvani_bench_window");
    return path;
}

// Starts `program` with `arguments`, reads what it prints, waits for its end.
ProbeRun RunChild(const QByteArray& program, std::vector<QByteArray> arguments) {
    ProbeRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto start = Clock::now();
    run.started =
        posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (run.started) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            run.output.append(buffer, n);
            if (run.shownMs < 0 && run.output.contains("shown\n"))
                run.shownMs = Milliseconds(Clock::now() - start);
        }
        while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
        }
        run.wallMs = Milliseconds(Clock::now() - start);
    }
    close(out[0]);
    return run;
}

// From process start to the level screen painted, beside a plain Qt Widgets
// window and one with a line of text, each started the same way, taking
// turns; medians of 15 starts each.
void BM_StartUp(benchmark::State& state) {
    constexpr int Rounds = 15;
    const std::pair<const QByteArray*, const char*> programs[] = {
        {&PlainWindow(), "bare"}, {&PlainWindow(), "text"}, {&Probe(), "game"}};
    std::vector<double> shownMs[3];
    for (auto _ : state) {
        for (const auto& [program, mode] : programs)
            RunChild(*program, {mode}); // warms the page cache and the font cache for all
        for (int round = 0; round < Rounds; ++round)
            for (int which = 0; which < 3; ++which) {
                const ProbeRun run = RunChild(*programs[which].first, {programs[which].second});
                if (!run.Succeeded() || run.shownMs < 0) {
                    state.SkipWithError("a start-up probe did not report its window shown");
                    return;
                }
                shownMs[which].push_back(run.shownMs);
            }
        state.SetIterationTime(Percentile(shownMs[2], 0.5) / 1000);
    }
    const double bare = Percentile(shownMs[0], 0.5), text = Percentile(shownMs[1], 0.5),
                 game = Percentile(shownMs[2], 0.5);
    state.counters["game_ms"] = game;
    state.counters["plain_window_ms"] = bare;
    state.counters["label_window_ms"] = text;
    state.counters["game_per_plain_window"] = game / bare;
    state.counters["game_per_label_window"] = game / text;
}
BENCHMARK(BM_StartUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double Field(const QByteArray& output, const char* name) {
    const QRegularExpression pattern(QStringLiteral("\\b%1=([0-9.]+)").arg(QLatin1String(name)));
    return pattern.match(QString::fromLatin1(output)).captured(1).toDouble();
}

// Peak memory in MB of `program` run with `arguments` under the probe's
// measuring parent; negative if it failed.
double PeakMegabytes(const QByteArray& program, std::vector<QByteArray> arguments,
                     ProbeRun* run = nullptr) {
    arguments.insert(arguments.begin(), {QByteArray("measure"), program});
    ProbeRun measured = RunChild(Probe(), std::move(arguments));
    const bool ok = measured.Succeeded() && measured.output.contains("max_rss_kb=");
    const double megabytes = ok ? Field(measured.output, "max_rss_kb") / 1024 : -1;
    if (run)
        *run = std::move(measured);
    return megabytes;
}

// Peak memory of the game with an empty field and with 300 symbols held on
// it, beside the one-label window: what a symbol costs.
void BM_SymbolMemory(benchmark::State& state) {
    constexpr int Many = 300;
    double label = 0, empty = 0, full = 0;
    for (auto _ : state) {
        // The label window shows for good under `measure`: it ends at its first paint.
        label = PeakMegabytes(PlainWindow(), {"text"});
        empty = PeakMegabytes(Probe(), {"field", "0"});
        full = PeakMegabytes(Probe(), {"field", QByteArray::number(Many)});
        if (label < 0 || empty < 0 || full < 0) {
            state.SkipWithError("a memory probe did not end normally");
            return;
        }
        state.SetIterationTime(1);
    }
    state.counters["label_window_peak_MB"] = label;
    state.counters["game_empty_field_peak_MB"] = empty;
    state.counters["game_300_symbols_peak_MB"] = full;
    state.counters["game_300_symbols_per_empty"] = full / empty;
    state.counters["per_symbol_KB"] = (full - empty) * 1024 / Many;
}
BENCHMARK(BM_SymbolMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A level-1 game played by clicks for MORVANI_BENCH_PLAY_SECONDS (60): the
// process's peak memory beside the game with an empty field, and its CPU time
// per wall time, from start to end and while playing.
void BM_PlayedGame(benchmark::State& state) {
    for (auto _ : state) {
        ProbeRun run;
        const double peak = PeakMegabytes(Probe(), {"play"}, &run);
        const double empty = PeakMegabytes(Probe(), {"field", "0"});
        if (peak < 0 || empty < 0 || !run.output.contains("ticks=")) {
            state.SkipWithError("the played game did not end normally");
            return;
        }
        const double playWall = Field(run.output, "play_wall_s");
        state.counters["peak_MB"] = peak;
        state.counters["game_empty_field_peak_MB"] = empty;
        state.counters["peak_per_empty_field"] = peak / empty;
        state.counters["cpu_percent"] =
            100 * Field(run.output, "cpu_s") / Field(run.output, "wall_s");
        state.counters["cpu_percent_playing"] =
            playWall > 0 ? 100 * Field(run.output, "play_cpu_s") / playWall : 0;
        state.counters["ticks_per_s"] = playWall > 0 ? Field(run.output, "ticks") / playWall : 0;
        state.counters["catches"] = Field(run.output, "catches");
        state.counters["losses"] = Field(run.output, "losses");
        state.SetIterationTime(run.wallMs / 1000);
    }
}
BENCHMARK(BM_PlayedGame)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
