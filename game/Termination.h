#pragma once
// The end of the program as every window may ask for it: open screens close
// and the message loop stops as soon as it runs, so no further game is played.

void TerminateApplication();
bool ApplicationTerminated();
// A new run of the program starts unterminated.
void ClearTermination();
