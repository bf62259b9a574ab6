#pragma once

class Messenger;

// What the root object makes and frees of the rooms above it.
//
// The Framework creates the messenger and deletes the font manager, as its
// construction order says, but both live above the framework's root; it
// reaches them only through this block, which the game flow fills when the
// engine library is loaded (flow/EngineStartup.cpp). A null hook
// leaves the step out (no messenger, the font manager kept).
struct FrameworkHooks {
    Messenger* (*createMessenger)() = nullptr;
    void (*deleteMessenger)(Messenger* messenger) = nullptr;
    // Deletes FontManager::manager and clears it.
    void (*deleteFontManager)() = nullptr;
};

FrameworkHooks& frameworkHooks();
