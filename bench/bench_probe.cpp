// The benchmarks' helper program, started by them as a child process:
//   morvani_bench_probe bare  a bare Qt Widgets window; prints "shown" after its first paint
//   morvani_bench_probe text  the same with one line of text: what any window with text pays
//   morvani_bench_probe game  the game's own start-up; prints "shown" once the level
//                             screen has painted
//   morvani_bench_probe play  a level-1 game, its timer really running, played by
//                             clicks on the newest symbol now and then, for
//                             MORVANI_BENCH_PLAY_SECONDS seconds (60); prints what it did
//   morvani_bench_probe measure MODE
//                             runs MODE as its child and prints its peak memory and
//                             CPU time from wait4()
// The benchmarks time "shown" from their side.

#include "BenchSupport.h"

#include "app/Program.h"
#include "assets/TImage.h"
#include "game/Unit1.h"
#include "screens/UAuswahl.h"
#include "screens/UGamOver.h"
#include "screens/UGeschafft.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Prints "shown" right after the first paint of the watched window and ends
// the process there: start-up is measured, not teardown.
class FirstPaintReporter final : public QObject {
public:
    explicit FirstPaintReporter(std::function<bool(const QWidget*)> watched)
        : watched_(std::move(watched)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || reported_ || !object->isWidgetType())
            return false;
        if (!watched_(static_cast<QWidget*>(object)->window()))
            return false;
        reported_ = true;
        // After this paint and the rest of its pass, as the player sees it.
        QTimer::singleShot(0, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        });
        return false;
    }

private:
    std::function<bool(const QWidget*)> watched_;
    bool reported_ = false;
};

int Bare(QApplication& app, bool withText) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Auswahl"));
    window.resize(440, 248);
    if (withText)
        (new QLabel(QStringLiteral("Schwierigkeitsgrad auswählen"), &window))->move(96, 16);
    FirstPaintReporter reporter([&window](const QWidget* shown) { return shown == &window; });
    app.installEventFilter(&reporter);
    window.show();
    return app.exec();
}

int Game(QApplication& app) {
    FirstPaintReporter reporter([](const QWidget* shown) { return shown == Auswahlform; });
    app.installEventFilter(&reporter);
    SetUpApplication(app);
    return RunProgram(app);
}

void ClickThroughWindow(QWidget* widget, QPoint at) {
    if (QWindow* window = widget->window()->windowHandle())
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(widget->window(), at));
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
    ScriptedPlayer() {
        connect(&clicker_, &QTimer::timeout, this, &ScriptedPlayer::Act);
        clicker_.start(250);
        connect(Form1->Timer1, &QTimer::timeout, this, [this] { ++ticks_; });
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
            if (modal == FormGameOver) {
                ++losses_;
                FormGameOver->OnlineCBOX->setChecked(false); // nothing goes online
                ClickThroughWindow(FormGameOver->RetryImage,
                                   FormGameOver->RetryImage->rect().center());
            } else if (modal == FormGeschafft) {
                ++wins_;
                ClickThroughWindow(FormGeschafft->SydneyImage,
                                   FormGeschafft->SydneyImage->rect().center());
            } else if (modal == Auswahlform) {
                ClickThroughWindow(Auswahlform->RLK2005IMAGE,
                                   Auswahlform->RLK2005IMAGE->rect().center());
            }
            return;
        }
        if (FallingList.empty() || !Form1->isVisible())
            return;
        const TImage* newest = FallingList.back()->Image;
        const QRect field = Form1->MainPanel->rect().adjusted(0, 0, -1, -1);
        const QRect visible = newest->geometry() & field;
        if (visible.isEmpty())
            return;
        const size_t before = FallingList.size();
        ClickThroughWindow(Form1->MainPanel, visible.center());
        if (FallingList.size() < before)
            ++catches_;
    }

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
    ScriptedRandom chance(2005);
    ProgramWindows windows;
    Level = 1;
    windows.CreateMainWindow();
    windows.CreateEndScreens();
    ScriptedPlayer player;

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

// A process started straight from the benchmarks takes their memory
// high-water mark over through exec (the kernel counts the mm it leaves), so
// their figure would be theirs; a child of this small process starts afresh.
int Measure(const char* mode) {
    QElapsedTimer wall;
    wall.start();
    const pid_t child = fork();
    if (child == 0) {
        execl("/proc/self/exe", "morvani_bench_probe", mode, static_cast<char*>(nullptr));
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
        return Measure(argv[2]); // before Qt, while this process is small
    QApplication app(argc, argv);
    if (std::strcmp(mode, "bare") == 0)
        return Bare(app, false);
    if (std::strcmp(mode, "text") == 0)
        return Bare(app, true);
    if (std::strcmp(mode, "game") == 0)
        return Game(app);
    if (std::strcmp(mode, "play") == 0)
        return Play(app);
    std::fprintf(stderr, "usage: %s bare|text|game|play|measure MODE\n", argv[0]);
    return 2;
}
