#pragma once
// For scripts that drive the real program from outside (tests/gui/): with
// MORVANI_REPORT_CONTROLS set in the environment, each window, whenever it is
// shown, lists its controls on stderr, one line each:
//
//   control<TAB>window title<TAB>control name<TAB>x y w h
//
// in global (screen) coordinates. A control is a widget with an object name,
// or a button without one, named by its text without the shortcut mark
// ("Ja"). A script clicks a control by name and fails naming the control when
// a layout change has moved or dropped it, instead of clicking at stale pixels.

class QApplication;

// Installs the report on the application when the environment asks for it.
void ReportControlsIfAsked(QApplication& app);
