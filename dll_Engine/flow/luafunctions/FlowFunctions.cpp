// Lua functions of the game flow and the network session: pause, waits,
// the turn delay and the current network step.
#include "foundation/Application.h"
#include "flow/GameFlow.h"
#include "flow/luafunctions/LuaFunctions.h"
#include "net/Session.h"
#include "platform/Time.h"

namespace luafunctions {
namespace {

int mPause(lua_State*) {
    // The pause is asked for with a chat command and tickMode is not touched here, so mIsPaused
    // reports what the flow has made of the command.
    if (GameFlow* flow = frameworkFlow())
        flow->sendChatMsg("/cmd pause");
    return 0;
}

int mResume(lua_State*) {
    if (GameFlow* flow = frameworkFlow())
        flow->sendChatMsg("/cmd resume");
    return 0;
}

int mIsPaused(lua_State* L) {
    GameFlow* flow = frameworkFlow();
    // Without a flow the answer is false, not an error.
    pushBool(L, flow && flow->tickMode == GameFlow::TICK_PAUSED);
    return 1;
}

int mIsPlaying(lua_State* L) {
    GameFlow* flow = frameworkFlow();
    pushBool(L, flow && flow->gameState == GameFlow::PLAY);
    return 1;
}

int mSleep(lua_State* L) {
    if (!lua_isnumber(L, 1))
        return 0;
    int ms = toInt(L, 1);
    // Zero or a negative time skips the sleep but still handles the pending events below, so
    // mSleep(0) serves for that alone. A sleep blocks the calling thread.
    if (ms > 0)
        platform::sleepMillis(ms);
    Application::processEvents();
    return 0;
}

// Runs main-loop passes until the calendar time (whole seconds) reaches the
// time noted at the start plus the argument, or until "mCancel".
int mDelay(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "mDelay: invalid argument count; expected: time");
    GameFlow* flow = frameworkFlow();
    if (!flow)
        return 0;
    int seconds = toInt(L, 1);
    // A cancel left from earlier would end the new wait before its first pass, so it is cleared
    // before the loop.
    flow->resetCancel();
    // Whole seconds make the wait up to a second shorter than asked: 2 seconds begun 0.9 s into a
    // second end after 1.1 s.
    const int64_t end = platform::calendarSeconds() + seconds;
    // Both conditions are tested before a pass, so zero or a negative time runs none. The game
    // goes on inside this Lua call, and a handler run by a pass can call mCancel.
    while (platform::calendarSeconds() < end && !flow->isCanceled())
        flow->loop();
    return 0;
}

int mCancel(lua_State*) {
    // The flag stays set after the wait has ended, until the next mDelay clears it.
    if (GameFlow* flow = frameworkFlow())
        flow->signalCancel();
    return 0;
}

int mSetTurnDelay(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "SetTurnDelay: invalid argument count; expected tick_count");
    Session::setDelayInTurns(toInt(L, 1));
    return 0;
}

int mGetTurnDelay(lua_State* L) {
    lua_pushnumber(L, Session::DELAY_IN_TURNS);
    return 1;
}

int mGetNetStepName(lua_State* L) {
    GameFlow* flow = frameworkFlow();
    const char* name = flow ? flow->getNetStepName() : nullptr;
    // "none" stands both for no flow and for a flow that gives no step name.
    lua_pushstring(L, name ? name : "none");
    return 1;
}

int mGetNetStepTimeout(lua_State* L) {
    GameFlow* flow = frameworkFlow();
    lua_pushnumber(L, flow ? flow->getNetStepTimeout() : 0.0f);
    return 1;
}

} // namespace

void registerFlowFunctions(LuaScript& script) {
    script.Register("mPause", mPause);
    script.Register("mResume", mResume);
    script.Register("mIsPaused", mIsPaused);
    script.Register("mIsPlaying", mIsPlaying);
    script.Register("mSleep", mSleep);
    script.Register("mDelay", mDelay);
    script.Register("mCancel", mCancel);
    script.Register("mSetTurnDelay", mSetTurnDelay);
    script.Register("mGetTurnDelay", mGetTurnDelay);
    script.Register("mGetNetStepName", mGetNetStepName);
    script.Register("mGetNetStepTimeout", mGetNetStepTimeout);
}

} // namespace luafunctions
