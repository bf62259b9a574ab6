#pragma once

// The script type system. Least form: the start-up and per-world entry points
// the game flow calls; the script subsystem fills them in.
class Type {
public:
    // Builds the table of script types (the game module's by class name).
    static bool init();
    // Rebuilds the enumerations of the current world.
    static bool initEnumerations(bool loadExtern, int count, const int* ids);
    // clear() on every type's extern table.
    static void clearExternTables();
};
