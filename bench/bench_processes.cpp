// What the whole program costs, measured on child processes of the helper
// program morvani_bench_probe: start-up beside a bare Qt window and one with
// a line of text, and peak memory and CPU share of a game played for a minute.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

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

// Starts the helper with `arguments`, reads what it prints, waits for its end.
ProbeRun RunProbe(std::initializer_list<const char*> arguments) {
    ProbeRun run;
    const QByteArray program =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/morvani_bench_probe"))
            .toLocal8Bit();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const char* argument : arguments)
        argv.push_back(const_cast<char*>(argument));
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

// From process start to the level screen painted, beside a bare Qt Widgets
// window and one with a line of text, started the same way, taking turns;
// medians of 15 starts each.
void BM_StartUp(benchmark::State& state) {
    constexpr int Rounds = 15;
    const char* const modes[] = {"bare", "text", "game"};
    std::vector<double> shownMs[3];
    for (auto _ : state) {
        for (const char* mode : modes)
            RunProbe({mode}); // warms the page cache and the font cache for all
        for (int round = 0; round < Rounds; ++round)
            for (int mode = 0; mode < 3; ++mode) {
                const ProbeRun run = RunProbe({modes[mode]});
                if (!run.Succeeded() || run.shownMs < 0) {
                    state.SkipWithError("the helper program did not report its window shown");
                    return;
                }
                shownMs[mode].push_back(run.shownMs);
            }
        state.SetIterationTime(Percentile(shownMs[2], 0.5) / 1000);
    }
    const double bare = Percentile(shownMs[0], 0.5), text = Percentile(shownMs[1], 0.5),
                 game = Percentile(shownMs[2], 0.5);
    state.counters["game_ms"] = game;
    state.counters["bare_window_ms"] = bare;
    state.counters["text_window_ms"] = text;
    state.counters["ratio"] = game / bare;
    state.counters["ratio_to_text_window"] = game / text;
}
BENCHMARK(BM_StartUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double Field(const QByteArray& output, const char* name) {
    const QRegularExpression pattern(QStringLiteral("\\b%1=([0-9.]+)").arg(QLatin1String(name)));
    return pattern.match(QString::fromLatin1(output)).captured(1).toDouble();
}

// A level-1 game played offscreen by clicks for MORVANI_BENCH_PLAY_SECONDS
// (60): the process's peak memory and its CPU time per wall time, from start
// to end and while playing.
void BM_PlayedGame(benchmark::State& state) {
    for (auto _ : state) {
        const ProbeRun run = RunProbe({"measure", "play"});
        if (!run.Succeeded() || !run.output.contains("ticks=") ||
            !run.output.contains("max_rss_kb=")) {
            state.SkipWithError("the played game did not end normally");
            return;
        }
        const double playWall = Field(run.output, "play_wall_s");
        state.counters["peak_rss_MB"] = Field(run.output, "max_rss_kb") / 1024;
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
