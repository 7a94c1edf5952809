// The benchmarks' program: the application set up as the game sets it up, the
// game's windows made once (offscreen, level 1, timer stopped), then every
// benchmark. `make bench` runs it; --benchmark_filter picks some.

#include "app/Program.h"
#include "game/Unit1.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>

int main(int argc, char** argv) {
    // Measured without a display: the same on every machine, and what the
    // helper processes inherit.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUpApplication(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        ProgramWindows windows;
        Level = 1;
        windows.CreateMainWindow();
        windows.CreateEndScreens();
        Form1->Timer1->stop();
        if (!QTest::qWaitForWindowExposed(Form1)) {
            std::fputs("the main window was never shown\n", stderr);
            return 1;
        }
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
