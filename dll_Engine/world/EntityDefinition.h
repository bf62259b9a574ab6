#pragma once

class Entity;
class World;

// The prototype definition file (".ent"): kind bits, collision type,
// scaling, whether the kind takes messages, realm, the kind's and the AI
// script's class names, the body folder and the sounds, then the kind's own
// lines, which the kind reads from its creation record's definition file.
class EntityDefinition {
public:
    // The kind bits of line 1 as the script language writes them; the
    // script language installs it. Without it, or when it cannot read the
    // text, a decimal or 0x number is taken. False: the line does not read.
    static bool (*parseType)(const char* text, unsigned* out);

    // The folder of a root name: "local" the current world folder, "global"
    // "../data" (any case); null for any other name.
    static const char* rootPath(char* out, int size, const char* root);

    // The prototype of that name from the file; null, nothing left behind,
    // when the file cannot be opened, a line is missing or does not read,
    // or the body or a component cannot be made.
    static Entity* read(World& world, const char* name, const char* file);
};
