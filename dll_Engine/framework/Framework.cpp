#include "framework/Framework.h"

#include "foundation/Config.h"
#include "foundation/EngineHooks.h"
#include "foundation/FileServer.h"
#include "foundation/Log.h"
#include "foundation/RTProfiler.h"
#include "foundation/Random.h"
#include "drivers/ISystem.h"
#include "framework/FrameworkHooks.h"
#include "framework/ObjectFactory.h"
#include "platform/MessageBox.h"
#include "foundation/FloatBits.h"

#include <cstring>

Framework* Framework::framework = nullptr;

namespace {

// Headless message boxes also go to the log.
void logMessageBox(const char* line) {
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("%s", line);
}

// What the lower floors borrow from the Framework (see EngineHooks): each
// reads the live Framework, so a test that sets a member is seen at once.
Log* hookLog() {
    return Framework::framework ? Framework::framework->log : nullptr;
}
Config* hookConfig() {
    return Framework::framework ? Framework::framework->config : nullptr;
}
const char* hookWorldFolder() {
    return Framework::framework ? Framework::framework->worldFolder : nullptr;
}
int hookTickCount() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}
float hookTimeInTick() {
    return Framework::framework ? Framework::framework->getTimeInTick() : 0.0f;
}
bool hookSaveOrderReplay() {
    return Framework::framework && Framework::framework->saveOrderReplay();
}

void setEngineHooks(bool on) {
    EngineHooks& hooks = engineHooks();
    hooks.log = on ? hookLog : nullptr;
    hooks.config = on ? hookConfig : nullptr;
    hooks.worldFolder = on ? hookWorldFolder : nullptr;
    hooks.tickCount = on ? hookTickCount : nullptr;
    hooks.timeInTick = on ? hookTimeInTick : nullptr;
    hooks.saveOrderReplay = on ? hookSaveOrderReplay : nullptr;
}

float tickLengthFromBits() {
    return FloatBits::toFloat(uint32_t(Framework::TICK_LENGTH_BITS));
}

} // namespace

Framework::Framework(const char* path)
    : log(nullptr), config(nullptr), system(nullptr), objectFactory(nullptr), renderer(nullptr),
      messenger(nullptr), world(nullptr), session(nullptr), orderReplay(nullptr), random(nullptr),
      profiler(nullptr), soundManager(nullptr), gameFlow(nullptr), engineState(nullptr), flushing(0),
      frameCount(0), tickCount(0), tickLength(0.0f), timeInTick(0.0f), editMode(false) {
    std::memset(worldName, 0, sizeof(worldName));
    std::memset(worldFolder, 0, sizeof(worldFolder));
    framework = this;
    setEngineHooks(true);

    config = new Config(path); // ends the process when the file cannot be read

    const char* logName = "../debug.txt";
    // The log is written: a name that leaves the game's folders is not taken.
    const char* refusedName = nullptr;
    if (CfgVar* v = config->get("logFileName"))
        if (v->type == CfgVar::STRING && v->value.s[0]) {
            if (FileServer::isInsideGameFolders(v->value.s))
                logName = v->value.s;
            else
                refusedName = v->value.s;
        }
    log = new Log(logName); // ends the process when the file cannot be created
    platform::setMessageBoxLogSink(logMessageBox);
    log->append("%s()\n", "Framework::Framework");
    if (refusedName)
        log->append("logFileName \"%.200s\" leaves the game's folders: the log is %s\n", refusedName,
                    logName);

    FileServer::instance().init();

    messenger = frameworkHooks().createMessenger ? frameworkHooks().createMessenger() : nullptr;
    system = ISystem::create();
    objectFactory = ObjectFactory::instance();
    random = new Random(RANDOM_SEED);

    // A missing "rtProfiling" reads as off.
    CfgVar* profiling = config->get("rtProfiling");
    if (profiling && profiling->getBool())
        profiler = new RTProfiler();

    timeInTick = 0.0f;
    tickCount = 0;
    editMode = false;
    frameCount = 0;
    tickLength = tickLengthFromBits();
}

Framework::~Framework() {
    if (frameworkHooks().deleteMessenger)
        frameworkHooks().deleteMessenger(messenger);
    messenger = nullptr;
    delete random;
    random = nullptr;
    delete profiler;
    profiler = nullptr;

    if (frameworkHooks().deleteFontManager)
        frameworkHooks().deleteFontManager();

    // The platform object's destructor clears its own instance pointer.
    delete system;
    system = nullptr;

    delete config;
    config = nullptr;

    platform::setMessageBoxLogSink(nullptr);
    setEngineHooks(false);
    framework = nullptr;
}

bool Framework::saveOrderReplay() {
    return false;
}
