#pragma once

// What the GUI borrows from the game flow above it.
//
// The GUI never includes the flow. "mReloadGui" asks for the reload at the
// end of the frame, and the sound-settings table takes its titles from the
// global game texts, through this block. A null hook answers as if there
// were no game flow (no reload, empty titles). The flow fills it when the
// engine library is loaded (flow/EngineStartup.cpp). Main thread
// only.
struct GuiHooks {
    // The game flow's signalGuiReload.
    void (*reloadGui)() = nullptr;
    // The text of a global text id ("" when it has none).
    const char* (*globalText)(const char* id) = nullptr;
};

GuiHooks& guiHooks();
