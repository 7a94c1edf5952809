// The start-up baselines: a plain Qt Widgets program, nothing else linked.
//   morvani_bench_window bare  a window the size of the level screen
//   morvani_bench_window text  the same with one line of text: what any
//                              window with text pays (the font database)
// Prints "shown" after the window's first paint; the benchmarks time it.

#include "FirstPaint.h"

#include <QLabel>
#include <cstring>

int main(int argc, char** argv) {
    const bool withText = argc > 1 && std::strcmp(argv[1], "text") == 0;
    if (argc < 2 || (!withText && std::strcmp(argv[1], "bare") != 0)) {
        std::fprintf(stderr, "usage: %s bare|text\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Auswahl"));
    window.resize(440, 248);
    if (withText)
        (new QLabel(QStringLiteral("Schwierigkeitsgrad auswählen"), &window))->move(96, 16);
    FirstPaintReporter reporter([&window](const QWidget* shown) { return shown == &window; });
    window.show();
    return app.exec();
}
