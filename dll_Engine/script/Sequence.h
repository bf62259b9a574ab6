#pragma once

// A trigger script. Least form: the static reader of the world's global
// variables; the script subsystem fills it in.
class Sequence {
public:
    // Recreates the engine state's global variables from the "variables"
    // block of the file; false when it cannot be opened.
    static bool loadGlobalVariables(const char* path);
};
