#pragma once

// The program the player starts: hands over to the updater when its
// registry flag asks for it, preloads the run-time libraries, loads the game
// module beside the program and runs its entry with the version record, then
// unloads what it loaded.

// Whether the updater flag "RunTovrel" of "Software\Orvanta\Helmora" in the
// current user's hive is set: a text whose decimal number is at least 1, or
// a number other than 0.
bool updaterFlagSet();

// The whole launcher; returns the exit code (0), or ends the process with
// code 1 when it hands over to the updater.
int runLauncher();
