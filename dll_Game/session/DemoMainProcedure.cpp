// The game module's entry: owns the whole life of the running game.
#include "drivers/ISystem.h"
#include "drivers/IWindow.h"
#include "foundation/Application.h"
#include "foundation/FileServer.h"
#include "foundation/Log.h"
#include "foundation/RecycleStats.h"
#include "framework/SplashScreen.h"
#include "platform/MessageBox.h"
#include "session/Game.h"
#include "session/GameFramework.h"
#include "core/VersionInfo.h"

#include <clocale>
#include <cstring>
#include <new>

namespace {

const int SPLASH_BITMAP = 111;
const int WINDOW_ICON = 102;

void errorBox(const char* text) {
    ISystem::showMsgBox(text, "Error", MB_OK | MB_ICONERROR);
}

} // namespace

extern "C" int gameGetBuildNo() {
    return 1;
}

extern "C" int DemoMainProcedure(float first, const VersionInfo* info, int magic) {
    // 1. Only the launcher's call runs the game.
    if (first != 0.0f || magic != DEMO_MAIN_MAGIC || !info)
        return 0;

    // 2.
    Application::setProcessEventsFunction(&Application::defaultProcessEvents);

    // 3. Texts of numbers use "." in this process only: the user's own
    // settings, which every other program sees, stay as they are.
    if (!std::setlocale(LC_NUMERIC, "C"))
        errorBox("Cannot set LOCALE_SDECIMAL");

    // 4. The module's bitmaps are files beside the data.
    void* module = nullptr;
    SplashScreen splash;
    splash.init(module, SPLASH_BITMAP);
    splash.show();

    // 5.
    const char* config = FileServer::instance().filePathExists("Game.cfg") ? "Game.cfg" : "../data/Demo.cfg";
    gameFramework = new (std::nothrow) GameFramework(config);
    Framework::framework = gameFramework;

    if (gameFramework) {
        // 6.
        Game* game = new Game(info);
        // 7.
        if (!game->init()) {
            errorBox("Cannot initialize Game");
        } else {
            // 8.
            ISystem* system = ISystem::instance();
            IWindow* window = system ? system->getWindow() : nullptr;
            if (window)
                window->setIcon(module, WINDOW_ICON);
            splash.hide();
            game->signalStartInterface();
            while (!game->quit)
                game->loop();
            game->cleanup();
            // The kept textures go while their texture manager still exists.
            releaseStartupTextures();
            delete game;
            gameFramework->gameFlow = nullptr;
        }
    }

    // 9.
    RecycleStats::instance()->dumpLeaks();
    RecycleStats::instance()->freeMemory();

    // 10. The log stays open after the framework.
    if (Framework::framework) {
        Log* log = Framework::framework->log;
        delete Framework::framework;
        Framework::framework = nullptr;
        gameFramework = nullptr;
        if (log)
            log->append("framework deleted\n");
    }
    // 11. The splash window goes with the stack.
    return 0;
}
