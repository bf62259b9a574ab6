#pragma once

// Where the game window's procedure reaches the GUI, the GUI cursor, the
// renderer and the sound manager, which all live above the drivers: the
// engine's start-up fills these hooks when the engine library is loaded
// (flow/EngineStartup.cpp, with flow/GuiWindowHooks.cpp). Each hook may be null: the call
// is then left out (the GUI may not exist yet, or a test records the calls).
struct WindowHooks {
    // A character message: the GUI's HandleMessage with type 14, the code
    // and two zeros.
    void (*character)(int code) = nullptr;
    // The window was activated while a renderer exists: the GUI's
    // OnLostMessages.
    void (*lostMessages)() = nullptr;
    // The GUI cursor (globalCursor) exists; setCursorPosition places it in
    // the 1280 x 1024 GUI space.
    bool (*cursorExists)() = nullptr;
    void (*setCursorPosition)(int x, int y) = nullptr;
    // A renderer exists.
    bool (*rendererExists)() = nullptr;
    // Mutes or unmutes all sounds when a sound manager exists.
    void (*muteAllSounds)(bool mute) = nullptr;
    // The player closes the game window: the running game flow ends its
    // main loop.
    void (*closing)() = nullptr;
};

WindowHooks& windowHooks();

// Where the window's activation puts the GUI cursor: the middle of the
// 1280 x 1024 GUI space for a window rectangle with these right and bottom
// edges. False, and nothing written, for an empty rectangle (a minimised
// window), where the division would be by zero.
bool centredCursorPosition(int right, int bottom, int* x, int* y);
