// The main loop, the fixed tick and pausing.
#include "flow/GameFlow.h"

#include "foundation/Log.h"
#include "foundation/Application.h"
#include "lua/EventReactor.h"
#include "input/FilteredInput.h"
#include "framework/Framework.h"
#include "flow/IChecksum.h"
#include "drivers/ISystem.h"
#include "sound/SoundManager.h"
#include "graphics/GeomDataManager.h"
#include "graphics/IRenderer.h"
#include "graphics/ITextureManager.h"
#include "gui/MCursor.h"
#include "gui/MEventDispatcher.h"
#include "gui/MGUIInterface.h"
#include "world/TickDriver.h"

#include <cmath>

namespace {

Framework* fw() {
    return Framework::framework;
}

// Seconds between purges of unused textures and geometry.
const double PURGE_INTERVAL = 2.5;

// The user-interface steps of the flow, as the tick driver runs them.
class FlowInterface : public TickDriver::Interface {
public:
    explicit FlowInterface(GameFlow* flow) : flow(flow) {}
    void flush() override { flow->userInterfaceFlush(); }
    void advance() override { flow->userInterfaceAdvance(); }

private:
    GameFlow* flow;
};

} // namespace

// Runs one frame: step, render, script events, then window events. The function can be entered
// again from inside itself, and loopDepth counts the nesting. Reloading the scripts and purging
// resources wait for the outermost call, because an outer frame may still be in the middle of
// using them.
void GameFlow::loop() {
    ++loopDepth;
    bool outermost = loopDepth == 1;
    GameStep();
    GameRender();
    if (outermost && guiReloadRequested) {
        guiReloadRequested = false;
        // The reactor is emptied before the scripts are set up again, so that nothing the old
        // scripts left in it reaches ExecuteAll below.
        gEventReactor.ClearAll();
        initLuaStuff();
    }
    gEventReactor.ExecuteAll();
    // signalEndPlay only raises this flag. The play is torn down here, after the step and the
    // render, so that no tick or drawing code is still running on a world that has gone.
    if (endPlayRequested) {
        endPlayRequested = false;
        shutdownPlay();
        goToMainMenu();
    }
    Application::processEvents();
    if (outermost && purgeTimer.getTime() > PURGE_INTERVAL) {
        if (ITextureManager::manager)
            ITextureManager::manager->deleteUnusedResources();
        if (GeomDataManager::manager)
            GeomDataManager::manager->deleteUnusedResources();
        purgeTimer.reset();
    }
    --loopDepth;
}

void GameFlow::GameStep() {
    float frameTime = fw()->renderer ? fw()->renderer->getFrameTime() : 0.0f;
    processInput(frameTime);
    netStep();
    // This test comes before playLoop, so a queued pause takes effect between ticks and never
    // inside one. The value -1 set by resume means that nothing is queued.
    if (queuedPauseTick > 0 && fw()->tickCount >= queuedPauseTick) {
        tickMode = TICK_PAUSED;
        playTimer->pause();
    }
    // Once the end of the play is requested no further tick is started, even though loop has yet
    // to shut the play down.
    if (gameState == PLAY && !endPlayRequested) {
        fw()->system->showCursor(false);
        playLoop();
    }
    if (fw()->soundManager)
        fw()->soundManager->advance();
    ++fw()->frameCount;
}

// Order matters here: the device state is read first, then the key messages are handed to the
// dispatcher, then the GUI sees the cursor as already moved for this frame.
void GameFlow::processInput(float frameTime) {
    if (!input)
        return;
    input->update();
    input->processKeyboardWithRepeat(frameTime);
    std::vector<unsigned>* keys = nullptr;
    input->getKeyboardBuffer(keys);
    if (keys)
        MsGUI::gEventDispatcher.GetRowMessages(*keys);
    if (globalCursor)
        globalCursor->Update(frameTime, input);
    MsGUI::MGUIInterface* gui = MsGUI::MGUIInterface::Instance();
    // While a GUI control has the focus, the key messages queued above are thrown away, so typing
    // into it does not also trigger what the dispatcher would run for those keys.
    if (gui->IsControlInFocus())
        MsGUI::gEventDispatcher.EmptyMessages();
    else
        MsGUI::gEventDispatcher.Execute();
    gui->UpdateInput(input, globalCursor, frameTime);
    gui->Update(frameTime, input);
    gui->CollectGarbage();
    input->processKeyboard();
}

void GameFlow::playLoop() {
    timerStep();
    // At most one tick runs per call. A backlog is worked off over the following frames, so a slow
    // tick cannot keep the loop from rendering.
    if (fw()->tickLength <= tickAccumulator) {
        tickDue = true;
        if (fw()->session)
            multiplayerLoop();
        // A single step runs its one tick too; advanceTickCounter then pauses.
        else if (tickMode == TICK_RUNNING || tickMode == TICK_SINGLE_STEP)
            singlePlayerOrReplayLoop();
    }
    TickDriver::update(static_cast<float>(smoothedFrameTime / 2));
    userInterfaceUpdate();
}

// Adds the real time since the last call to the accumulator in full, but caps what goes into the
// smoothed frame time at one tick. With a tick of 0.1 s, a frame of 0.25 s and a smoothed time of
// 0.05 s, the accumulator grows by 0.25, the smoothed time becomes (0.1 + 0.05) / 2 = 0.075, and
// timeInTick stops at 1.
void GameFlow::timerStep() {
    double dt = playTimer->getTimeAndReset();
    tickAccumulator += dt;
    double tickLength = fw()->tickLength;
    if (dt > tickLength)
        dt = tickLength;
    smoothedFrameTime = (dt + smoothedFrameTime) / 2;
    double t = tickAccumulator / tickLength;
    fw()->timeInTick = static_cast<float>(t > 1.0 ? 1.0 : t);
}

void GameFlow::singlePlayerOrReplayLoop() {
    flushTick();
    if (gameState == PLAY) {
        IChecksum* c = createEmptyChecksum();
        if (c) {
            c->compute(false);
            // Checksums are appended in the order of play, while the replay branch looks them up
            // by tickCount, so the position in the list has to match the tick number.
            tickChecksums.push_back(c);
        }
    } else if (gameState == REPLAY && replayChecksum) {
        replayChecksum->compute(true);
        int tick = fw()->tickCount;
        // Without a recorded checksum for this tick the replay cannot be
        // checked any further: it ends.
        if (tick < 0 || tick >= static_cast<int>(tickChecksums.size()) || !tickChecksums[tick]) {
            if (fw()->log)
                fw()->log->append("Replay ended: no recorded checksum for tick %d\n", tick);
            signalEndPlay();
        } else if (tickChecksums[tick]->value != replayChecksum->value) {
            tickChecksums[tick]->reportMismatch(replayChecksum, tick);
            signalEndPlay();
        }
    }
    // The subsystems advance before the counter does, so their state dump at the end of the tick
    // still carries the number of the tick that was just run.
    advanceSubsystems();
    advanceTickCounter();
}

// Takes one tick off the accumulator and limits the backlog. With a tick of 0.1 s and 0.57 s
// accumulated, 0.47 remains; that is over four ticks, so it becomes 0.07 + 0.1 = 0.17 and one more
// tick is due at once. With 0.25 s accumulated, 0.15 remains and nothing is dropped.
void GameFlow::advanceTickCounter() {
    double tickLength = fw()->tickLength;
    ++fw()->tickCount;
    tickAccumulator -= tickLength;
    fw()->timeInTick = static_cast<float>(tickAccumulator / tickLength);
    if (fw()->timeInTick > 1.0f) {
        fw()->timeInTick = 1.0f;
        // Far behind: keep one tick's worth and drop the rest.
        if (tickAccumulator > 4 * tickLength)
            tickAccumulator = std::fmod(tickAccumulator, tickLength) + tickLength;
    }
    tickDue = tickLength <= tickAccumulator;
    // Saving and loading happen between two ticks, with the counter already raised, so a save
    // holds the number of the next tick to run.
    loadOrSaveGame();
    dumpSimulationState("at start of tick");
    if (tickMode == TICK_SINGLE_STEP)
        tickMode = TICK_PAUSED;
}

void GameFlow::loadOrSaveGame() {
    // The debug points keep to the player's save folder: their names are plain
    // save names.
    if (!queuedSaveName.empty()) {
        std::string name;
        // The request is emptied before saving, so it is carried out once, and a name queued
        // during the save is not wiped out afterwards.
        name.swap(queuedSaveName);
        queuedSaveTaken(saveState(name.c_str()));
    }
    if (debugSavePointRequested) {
        saveState("SaveGame.txt");
        debugSavePointRequested = false;
    }
    if (debugLoadPointRequested) {
        loadState("SaveGame.txt");
        debugLoadPointRequested = false;
        saveState("SaveGame2.txt");
    }
}

void GameFlow::flushTick() {
    // The adapter lives on the stack and is valid for the length of this call only.
    FlowInterface ui(this);
    TickDriver::flush(&ui);
}

void GameFlow::advanceSubsystems() {
    dumpSimulationState("at end of tick");
    FlowInterface ui(this);
    TickDriver::advance(&ui);
}

// Draws from back to front: the play interface, the GUI over it, and the cursor last so that
// nothing covers it.
void GameFlow::drawAllWindows(bool) {
    IRenderer* r = fw()->renderer;
    if (!r)
        return;
    r->beginFrame(true, true, true);
    if (gameState == PLAY)
        userInterfaceDisplay();
    MsGUI::MGUIInterface::Instance()->DrawGUI();
    if (globalCursor) {
        // The GUI cursor stands in for the system one, which stays hidden.
        if (globalCursor->IsVisible() && fw()->system)
            fw()->system->showCursor(false);
        globalCursor->Draw(0.6f);
    }
    r->endFrame();
}

void GameFlow::pause() {
    tickMode = TICK_PAUSED;
    playTimer->pause();
}

void GameFlow::resume() {
    // Without this reset GameStep would pause again on the next frame, since tickCount has already
    // reached the queued tick.
    queuedPauseTick = -1;
    tickMode = TICK_RUNNING;
    playTimer->resume();
    pauseText[0] = 0;
}

// Switches between running and paused only. A single step in progress is left alone and ends in a
// pause by itself.
void GameFlow::togglePause() {
    if (tickMode == TICK_PAUSED) {
        tickMode = TICK_RUNNING;
        playTimer->resume();
    } else if (tickMode == TICK_RUNNING) {
        tickMode = TICK_PAUSED;
        playTimer->pause();
    }
}

void GameFlow::queuePause() {
    // With tickCount at 41 this queues 42, so tick 41 still runs to its end and GameStep pauses
    // before the next one.
    queuedPauseTick = fw()->tickCount + 1;
}

void GameFlow::soundReplayLoop() {
    double tickLength = fw()->tickLength;
    // The position is worked out from the total play time, not summed up, so the timer must not be
    // reset while this loop is in use. With a tick of 0.1 s, a time of 1.25 s and tickCount 12,
    // 0.05 s remains and timeInTick is 0.5. At 1.35 s the remainder is 0.15 and the counter moves
    // on to 13.
    tickAccumulator = playTimer->getTime() - fw()->tickCount * tickLength;
    double t = tickAccumulator / tickLength;
    fw()->timeInTick = static_cast<float>(t > 1.0 ? 1.0 : t);
    if (tickAccumulator > tickLength) {
        ++fw()->tickCount;
        if (fw()->soundManager && !fw()->soundManager->advance())
            quit = true;
    }
}
