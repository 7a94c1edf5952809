#pragma once
// The program's start: the level choice first, then the main window and the
// other screens, then the message loop until the player ends the program.

#include "common/Levels.h"

#include <memory>

class QApplication;
class TAuswahlform;
class TForm1;
class TFormGameOver;
class TFormGeschafft;

// Fonts, tool tip timing, icon: what every window of the game relies on.
void SetUpApplication(QApplication& app);

// Runs the whole program; returns its exit code. An installation that cannot
// read the game's pictures (e.g. without Qt's JPEG plugin) is reported and
// ends the program with 1.
int RunProgram(QApplication& app);

// The program's entry from main(): the application made and set up, then
// RunProgram. The system's font configuration loads on a thread of its own
// meanwhile, while Qt connects to the window system, so the first text on
// the level screen is ready sooner; the level screen's pictures and the
// icon are decoded on another while the application is set up.
int StartProgram(int argc, char** argv);

// The game's windows, created once in start-up order and destroyed together
// when the program ends.
class ProgramWindows {
public:
    // The level selection screen; the help screen follows right after the
    // level screen's first paint, so the player sees the level screen sooner.
    ProgramWindows();
    ~ProgramWindows(); // every window made here, in reverse order
    // The help screen if not yet made, then the main window for a game at
    // `level`, shown.
    void CreateMainWindow(Levels::Id level);
    void CreateEndScreens(); // game over and success screens, hidden, owned by the main window

    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    std::unique_ptr<TAuswahlform> Auswahlform; // owns the help screen
    std::unique_ptr<TForm1> Form1;
    TFormGameOver* FormGameOver = nullptr;
    TFormGeschafft* FormGeschafft = nullptr;
};
