#pragma once
// The program's start: the level choice first, then the main window and the
// other screens, then the message loop until the player ends the program.

#include <memory>

class QApplication;

// Fonts, tool tip timing, icon: what every window of the game relies on.
void SetUpApplication(QApplication& app);

// Runs the whole program; returns its exit code. An installation that cannot
// read the game's pictures (e.g. without Qt's JPEG plugin) is reported and
// ends the program with 1.
int RunProgram(QApplication& app);

// Asks the application to end: open screens close and the message loop stops
// as soon as it runs, so no further game is played.
void TerminateApplication();
bool ApplicationTerminated();

// The game's windows, created once in start-up order and destroyed together
// when the program ends.
class ProgramWindows {
public:
    ProgramWindows();        // the level selection screen and the help screen
    ~ProgramWindows();       // every window made here, in reverse order
    void CreateMainWindow(); // made and shown: the first game starts
    void CreateEndScreens(); // game over and success screens, hidden

    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;
};
