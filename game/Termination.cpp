/*
 * Remembers the request to end in one flag, which stays set until ClearTermination.
 */
#include "game/Termination.h"

#include <QCoreApplication>

namespace {
bool terminated = false;
} // namespace

void TerminateApplication() {
    terminated = true;
    QCoreApplication::quit();
}

bool ApplicationTerminated() {
    return terminated;
}

void ClearTermination() {
    terminated = false;
}
