#include "Launcher.h"

#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"
#include "core/VersionInfo.h"

#include <cstdlib>
#include <string>

namespace {

// The version record: initialised data with the tag at its start. The
// installation table is empty, which every installation passes.
VersionInfo gVersionInfo = {"$VERSION$", VX_VERSION_TEXT, {}};

const char* const UPDATER_KEY = "Software\\Orvanta\\Helmora";
const char* const UPDATER_VALUE = "RunTovrel";
// The size of the buffer the flag is read into.
const size_t MAX_FLAG_BYTES = 16383;

// The run-time libraries loaded before the game module, in loading order.
const char* const PRELOADED[] = {"drmclien.dll", "wmasf.dll", "wmidx.dll", "wmvcore.dll", "fmod.dll",
                                 "lua.dll",      "cg.dll",    "ilu.dll",   "devil.dll"};
const int PRELOADED_COUNT = sizeof(PRELOADED) / sizeof(PRELOADED[0]);

// Starts the updater when its flag is set and ends the process with code 1,
// whether the updater started or not.
void handOverWhenAsked() {
    if (!updaterFlagSet())
        return;
    const char* const argv[] = {"./Tovrel", nullptr};
    platform::startProcess(argv);
    platform::exitProcess(1);
}

void errorBox(const char* text) {
    platform::showMessageBox(text, "Error", MB_OK | MB_ICONERROR);
}

} // namespace

bool updaterFlagSet() {
    if (!RegistryStore::keyExists(HKEY_CURRENT_USER, UPDATER_KEY))
        return false;
    RegistryStore::Value value;
    if (!RegistryStore::getValue(HKEY_CURRENT_USER, UPDATER_KEY, UPDATER_VALUE, value))
        return false;
    if (value.type == RegistryStore::NUMBER)
        return value.number != 0;
    if (value.type == RegistryStore::TEXT) {
        std::string text = value.text.substr(0, MAX_FLAG_BYTES);
        return std::strtol(text.c_str(), nullptr, 10) >= 1;
    }
    return false;
}

int runLauncher() {
    handOverWhenAsked();

    // Libraries and the game module come only from the program's own folder,
    // never from wherever the launcher was started.
    std::string own = platform::programFolder();
    std::string folder = (own.empty() ? std::string(".") : own) + "/";
    unsigned preloaded[PRELOADED_COUNT];
    for (int i = 0; i < PRELOADED_COUNT; ++i)
        preloaded[i] = platform::loadLibrary((folder + PRELOADED[i]).c_str());

    unsigned game = platform::loadLibrary((folder + "game.dll").c_str());
    if (!game) {
        errorBox("Cannot load game.dll");
    } else {
        auto entry =
            reinterpret_cast<DemoMainProcedureFn>(platform::getProcAddress(game, "DemoMainProcedure"));
        if (entry)
            entry(0.0f, &gVersionInfo, DEMO_MAIN_MAGIC);
        else
            errorBox("Cannot find game procedure: invalid game.dll");
        platform::freeLibrary(game);
    }

    handOverWhenAsked();

    for (int i = PRELOADED_COUNT - 1; i >= 0; --i)
        platform::freeLibrary(preloaded[i]);
    return 0;
}
