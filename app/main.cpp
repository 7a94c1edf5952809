/*
 * Sets up the QApplication before RunProgram makes any window, then returns its exit code.
 */
#include "app/Program.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SetUpApplication(app);
    return RunProgram(app);
}
