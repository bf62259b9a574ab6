/*
 * Turns runLauncher's result into the exit code, unless a hand-over exits first.
 */
#include "Launcher.h"

int main() {
    return runLauncher();
}
