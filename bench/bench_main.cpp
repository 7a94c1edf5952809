// The benchmarks' program: the application set up as the game sets it up, the
// game's windows made once (level 1, timer stopped), then every benchmark.
// Offscreen by default; with --xvfb on a real X display of its own (Xvfb,
// started here and ended at the end), where every frame is really sent, and
// the start-up probes it starts show their windows there too.
// `make bench` runs it both ways; --benchmark_filter picks some.

#include "BenchSupport.h"

#include "app/Program.h"
#include "windows/Unit1.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// An X server of our own; DISPLAY points to it while it runs.
class OwnXServer {
public:
    OwnXServer() {
        int display[2];
        if (pipe(display) != 0)
            return;
        // Xvfb writes its display number to fd 3 once it accepts clients.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, display[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"Xvfb",         "-displayfd", "3",   "-screen", "0",
                              "1280x1024x24", "-nolisten",  "tcp", nullptr};
        const bool started =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(display[1]);
        std::string number;
        char c = 0;
        while (started && read(display[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(display[0]);
        if (!started || number.empty()) {
            Stop();
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        running_ = true;
    }
    ~OwnXServer() { Stop(); }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    bool Running() const { return running_; }

private:
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }
    pid_t pid_ = 0;
    bool running_ = false;
};

bool TakeFlag(int& argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) {
            for (int j = i; j + 1 <= argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<OwnXServer> xServer;
    if (TakeFlag(argc, argv, "--xvfb")) {
        xServer = std::make_unique<OwnXServer>();
        if (!xServer->Running()) {
            std::fputs("Xvfb did not start (Debian: xvfb)\n", stderr);
            return 1;
        }
    } else {
        // Without a display: what the helper processes inherit too.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // A private runtime folder when the session has none, as Qt wants one
    // (and every probe would say so).
    char runtime[] = "/tmp/morvani-bench-XXXXXX";
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && mkdtemp(runtime))
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    QApplication app(argc, argv);
    SetUpApplication(app);
    benchmark::AddCustomContext("display", xServer ? "Xvfb (xcb)" : "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        ProgramWindows windows;
        windows.CreateMainWindow(Levels::Id::Lowest());
        windows.CreateEndScreens();
        Form1 = windows.Form1.get();
        Form1->Timer1->stop();
        if (!QTest::qWaitForWindowExposed(Form1)) {
            std::fputs("the main window was never shown\n", stderr);
            return 1;
        }
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    if (std::strcmp(qgetenv("XDG_RUNTIME_DIR").constData(), runtime) == 0)
        rmdir(runtime);
    return 0;
}
