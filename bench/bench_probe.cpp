// The benchmarks' helper program for the game, started by them as a child
// process (the plain baselines are morvani_bench_window):
//   morvani_bench_probe game     the game's own start-up; prints "shown" once
//                                the level screen has painted
//   morvani_bench_probe play     a level-1 game, its timer really running, played
//                                by clicks on the newest symbol now and then, for
//                                MORVANI_BENCH_PLAY_SECONDS seconds (60); prints
//                                what it did
//   morvani_bench_probe field N  the main window with N symbols falling for a
//                                second (held on the field), then ends
//   morvani_bench_probe measure PROGRAM ARGS...
//                                runs PROGRAM as its child and prints its peak
//                                memory and CPU time from wait4()

#include "BenchSupport.h"
#include "FirstPaint.h"

#include "app/Program.h"
#include "assets/TImage.h"
#include "game/Rules.h"
#include "game/TickTimer.h"
#include "windows/UAuswahl.h"
#include "windows/UGamOver.h"
#include "windows/UGeschafft.h"
#include "windows/Unit1.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The game's own entry, watched from the moment its application exists.
int RunTheGame(int argc, char** argv) {
    qAddPreRoutine([] {
        new FirstPaintReporter(
            [](const QWidget* shown) { return qobject_cast<const TAuswahlform*>(shown); });
    });
    return StartProgram(argc, argv);
}

// A left click as the window system hands it to the window, which passes it
// to whatever widget lies under the point.
void ClickThroughWindow(QWidget* widget, QPoint at) {
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (!window)
        return;
    const QPointF local = widget->mapTo(top, at);
    const QPointF global = top->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

double CpuSeconds(const rusage& usage) {
    const auto seconds = [](const timeval& time) {
        return double(time.tv_sec) + double(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

// Clicks the newest symbol now and then and answers the end and level
// screens as a player would, always choosing level 1 again.
class ScriptedPlayer final : public QObject {
public:
    explicit ScriptedPlayer(const ProgramWindows& windows) : windows_(windows) {
        connect(&clicker_, &QTimer::timeout, this, &ScriptedPlayer::Act);
        clicker_.start(250);
        connect(Form1->Timer1, &TickTimer::timeout, this, [this] { ++ticks_; });
    }

    QString Summary() const {
        return QStringLiteral("ticks=%1 catches=%2 losses=%3 wins=%4")
            .arg(ticks_)
            .arg(catches_)
            .arg(losses_)
            .arg(wins_);
    }

private:
    void Act() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (!modal->isVisible())
                return;
            if (modal == windows_.FormGameOver) {
                ++losses_;
                windows_.FormGameOver->findChild<QCheckBox*>(QStringLiteral("OnlineCBOX"))
                    ->setChecked(false); // nothing goes online
                auto* retry =
                    windows_.FormGameOver->findChild<QWidget*>(QStringLiteral("RetryImage"));
                ClickThroughWindow(retry, retry->rect().center());
            } else if (modal == windows_.FormGeschafft) {
                ++wins_;
                auto* onward =
                    windows_.FormGeschafft->findChild<QWidget*>(QStringLiteral("SydneyImage"));
                ClickThroughWindow(onward, onward->rect().center());
            } else if (modal == windows_.Auswahlform.get()) {
                auto* first =
                    windows_.Auswahlform->findChild<QWidget*>(QStringLiteral("RLK2005IMAGE"));
                ClickThroughWindow(first, first->rect().center());
            }
            return;
        }
        const std::vector<TBierFlasche>& falling = TheGame().FallingList();
        if (falling.empty() || !Form1->isVisible())
            return;
        const QRect field = Form1->MainPanel->rect().adjusted(0, 0, -1, -1);
        const QRect visible = TPlayField::SymbolRect(falling.back()) & field;
        if (visible.isEmpty())
            return;
        const size_t before = falling.size();
        ClickThroughWindow(Form1->MainPanel, visible.center());
        if (falling.size() < before)
            ++catches_;
    }

    const ProgramWindows& windows_;
    QTimer clicker_;
    long ticks_ = 0;
    long catches_ = 0;
    long losses_ = 0;
    long wins_ = 0;
};

int Play(QApplication& app) {
    const double seconds = SecondsFromEnvironment("MORVANI_BENCH_PLAY_SECONDS", 60);
    SetUpApplication(app);
    BrowserStandIn noBrowser;
    ProgramWindows windows;
    windows.CreateMainWindow(Levels::Id::Lowest());
    windows.CreateEndScreens();
    Form1 = windows.Form1.get();
    ScriptedRandom chance(TheGame(), 2005);
    ScriptedPlayer player(windows);

    QElapsedTimer wall;
    wall.start();
    const double cpuAtStart = OwnCpuSeconds();
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &app, [&] {
        const double playWall = double(wall.nsecsElapsed()) / 1e9;
        std::printf("%s play_wall_s=%.3f play_cpu_s=%.3f\n", qPrintable(player.Summary()), playWall,
                    OwnCpuSeconds() - cpuAtStart);
        std::fflush(stdout);
        QCoreApplication::exit(0); // also leaves an end screen that is open
    });
    return app.exec();
}

// `count` symbols on the field of a level-1 game for a second of real ticks,
// held on it: what they cost in memory.
int Field(QApplication& app, int count) {
    SetUpApplication(app);
    ProgramWindows windows;
    windows.CreateMainWindow(Levels::Id::Lowest());
    windows.CreateEndScreens();
    Form1 = windows.Form1.get();
    ScriptedRandom chance(TheGame());
    Form1->Timer1->stop();
    FillField(chance, count);
    QObject::connect(Form1->Timer1, &TickTimer::timeout, Form1, [] { KeepOnField(); });
    Form1->Timer1->start();
    QTimer::singleShot(1000, Qt::PreciseTimer, &app, [count] {
        const int symbols = int(TheGame().FallingList().size());
        std::printf("symbols=%d\n", symbols);
        std::fflush(stdout);
        QCoreApplication::exit(symbols == count ? 0 : 1);
    });
    return app.exec();
}

// A process started straight from the benchmarks takes their memory
// high-water mark over through exec (the kernel counts the mm it leaves), so
// their figure would be theirs; a child of this small process starts afresh.
int Measure(char** command) {
    QElapsedTimer wall;
    wall.start();
    const pid_t child = fork();
    if (child == 0) {
        execv(command[0], command);
        _exit(127);
    }
    if (child < 0)
        return 1;
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    std::printf("max_rss_kb=%ld cpu_s=%.3f wall_s=%.3f\n", usage.ru_maxrss, CpuSeconds(usage),
                double(wall.nsecsElapsed()) / 1e9);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "measure") == 0 && argc > 2)
        return Measure(argv + 2); // before Qt, while this process is small
    if (std::strcmp(mode, "game") == 0)
        return RunTheGame(argc, argv);
    QApplication app(argc, argv);
    if (std::strcmp(mode, "play") == 0)
        return Play(app);
    if (std::strcmp(mode, "field") == 0 && argc > 2)
        return Field(app, std::atoi(argv[2]));
    std::fprintf(stderr, "usage: %s game|play|field N|measure PROGRAM ARGS...\n", argv[0]);
    return 2;
}
