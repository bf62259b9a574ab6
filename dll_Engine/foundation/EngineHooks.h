#pragma once

class Config;
class Font;
class Log;

// What the foundation borrows from the engine above it.
//
// The foundation never includes a header of a room above it. Where it needs
// something only an upper room has, it calls through this block; a null hook
// answers as if the upper room did not exist (no log, no configuration, no
// world folder, tick 0, nothing posted, a font-less layout).
//
// Who fills it, and when:
// - the Framework's constructor sets log, config, worldFolder, tickCount,
//   timeInTick and saveOrderReplay as its first steps, and its destructor
//   clears them again; they read the live Framework at each call;
// - the engine's start-up (flow/EngineStartup.cpp) sets, when the
//   engine library is loaded, consoleOutput and consoleClear to the event
//   reactor's sink, so the console posts with or without a Framework, and
//   textWidth, textFit and spaceWidth to the graphics room's font measures.
// Main thread only, except the console hooks, which may be called from any
// thread the event reactor accepts posts from.
struct EngineHooks {
    // The engine's log, else null.
    Log* (*log)() = nullptr;
    // The engine's configuration, else null.
    Config* (*config)() = nullptr;
    // The folder of the loaded world ("" or null without one).
    const char* (*worldFolder)() = nullptr;
    // The simulation's tick count and the interpolation factor in the tick.
    int (*tickCount)() = nullptr;
    float (*timeInTick)() = nullptr;
    // Saves the order record once a fault ends the process; false when none.
    bool (*saveOrderReplay)() = nullptr;
    // The console's sink: "console_output" with the level and the text, and
    // "console_clear".
    void (*consoleOutput)(int level, const char* text) = nullptr;
    void (*consoleClear)() = nullptr;
    // Text layout measures only through these: the width of the first count
    // characters of a UTF-8 text in the font (all of it when count < 0), the
    // number of leading characters that fit in width at scale, and the width
    // of one blank.
    float (*textWidth)(const Font* font, const char* text, int count) = nullptr;
    int (*textFit)(const Font* font, const char* text, float width, float scale) = nullptr;
    float (*spaceWidth)(const Font* font) = nullptr;
};

EngineHooks& engineHooks();
