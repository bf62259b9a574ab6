// Flow control statements: waiting for a condition, reacting to its
// changes, timers and delays, loops and branches, jumping to and stopping
// actions, child scripts, the end of a script, and the few game-flow
// commands a script may give.
#include "script/builtins/Builtins.h"
#include "script/builtins/BuiltinSteps.h"

#include "foundation/TextBuffer.h"
#include "foundation/Timer.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/ScriptHooks.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cstdio>
#include <string>

using steps::get;
using steps::put;

namespace {

// Ids of the three functions whose condition is evaluated late; condition() hands them to
// evalLate, so bindFlowControl has to fill them in before a handler runs.
int waitUntilId, wheneverId, whileId;

int32_t localInt(Action* a, int offset) {
    return get<int32_t>(a->locals, offset);
}

void setLocalInt(Action* a, int offset, int32_t v) {
    put<int32_t>(static_cast<char*>(a->locals) + offset, v);
}

// Evaluates parameter 0 of the given function into the block b and reads it back from offset 0; a
// nonzero int counts as true. Each call evaluates anew, which is what lets a waiting or looping
// statement see a change.
bool condition(Action* a, int funcId, unsigned char* b) {
    steps::evalLate(a, funcId, b, 0);
    return get<int32_t>(b, 0) != 0;
}

// The condition is tested in the starting call as well, so one that already holds ends the wait at
// once.
void waitUntil(Action* a, void*, void* params) {
    unsigned char* b = steps::block(params);
    if (condition(a, waitUntilId, b))
        steps::finish(a);
    steps::closing(a);
}

// Triggers on the change from false to true, not for as long as the condition holds. Local 0 keeps
// the last result: for false, true, true, false, true it triggers at the second and the fifth
// test.
void wheneverBecomesTrue(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    unsigned char* b = steps::block(params);
    // Starting from "not satisfied" makes a condition that is already true trigger in the first
    // call, and clears what an earlier run left behind.
    if (a->starting)
        setLocalInt(a, 0, 0);
    const bool now = condition(a, wheneverId, b);
    const bool satisfied = localInt(a, 0) != 0;
    if (now && !satisfied) {
        setLocalInt(a, 0, 1);
        steps::trigger(a);
    } else if (!now && satisfied) {
        setLocalInt(a, 0, 0);
    }
    steps::closing(a);
}

// Triggers at the start and then once per period. The block holds the period at 0 and the count at
// 4; local 0 is the tick of the last trigger, local 4 the triggers left, counting the last one
// made. A count of 3 triggers at the start, drops to 2 and then 1 with the next two triggers, and
// the call after that deactivates the action.
void tact(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    unsigned char* b = steps::block(params);
    const Framework* fw = Framework::framework;
    const int now = fw->getTickCount();
    if (a->starting) {
        setLocalInt(a, 0, now);
        setLocalInt(a, 4, get<int32_t>(b, 4));
        steps::trigger(a);
    }
    const int32_t count = localInt(a, 4);
    if (count == 1) {
        a->sequence->deactivateAction(a->id);
    } else {
        // Elapsed time is whole ticks times the tick length. With a tick length of 0.1 and a
        // period of 0.25, two ticks give 0.2 and are too few, so it triggers every third tick.
        const float elapsed = float(now - localInt(a, 0)) * fw->getTickLength();
        if (elapsed >= get<float>(b, 0)) {
            // The next period is measured from this tick, so the overshoot is not carried over.
            setLocalInt(a, 0, now);
            steps::trigger(a);
            // A count of zero or less is left alone and never reaches 1, so the repeats have no
            // end of their own.
            if (count > 0)
                setLocalInt(a, 4, count - 1);
        }
    }
    steps::closing(a);
}

// Loops within one tick as long as the condition holds, starting
// thenAction each time. The loops of a script share one budget of starts a
// tick (nested loops would multiply their own): a loop that would not end
// is held over to the next tick once it is used up, reported with the
// script's name; it stays active and goes on in its next call, and
// nextAction starts once the loop is over.
void whileHandler(Action* a, void*, void* params) {
    // A loop that is stopped does not go on to nextAction; only a condition that turns false does
    // that.
    if (a->shuttingDown) {
        a->sequence->deactivateAction(a->id);
        return;
    }
    // Later calls (a held-over loop) have no argument block: the condition
    // is read from the code again, right after the call node.
    int32_t value = 0;
    auto holds = [&]() {
        if (params)
            return condition(a, whileId, steps::block(params));
        // Set afresh for every test, because evaluateExpression gets its address and can move it.
        int position = 8;
        a->evaluateExpression(&position, &value, Action::EVALUATE, nullptr);
        return value != 0;
    };
    while (holds()) {
        // Asked only after the condition held, so the final, false test costs nothing from the
        // budget. Returning without deactivating is what keeps the loop for the next tick.
        if (!a->sequence->takeLoopStart()) {
            char text[200];
            std::snprintf(text, sizeof text, "While in %.100s still true after %d loops; going on next tick",
                          a->sequence->fileName, int(Sequence::MAX_LOOP_STARTS));
            a->report(text);
            return;
        }
        if (a->thenAction != -1)
            a->sequence->startAction(a->thenAction);
        // Either flag is enough to go on. With both clear, the body has ended this action, and
        // nextAction must not start.
        if (!a->active && !a->starting)
            return; // stopped from inside the loop
    }
    // Deactivated before nextAction starts, so that a nextAction leading back to this loop does
    // not have its restart undone.
    a->sequence->deactivateAction(a->id);
    if (a->nextAction != -1)
        a->sequence->startAction(a->nextAction);
}

// nextAction is the statement that follows, not an else branch: it starts whatever the condition
// gave, after thenAction, and only in the starting call.
void ifHandler(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    unsigned char* b = steps::block(params);
    a->sequence->deactivateAction(a->id);
    if (get<int32_t>(b, 0) && a->thenAction != -1)
        a->sequence->startAction(a->thenAction);
    if (a->starting && a->nextAction != -1)
        a->sequence->startAction(a->nextAction);
}

// Here nextAction is the else branch, so at most one of the two starts; -1 means that the chosen
// branch is empty.
void ifElse(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    unsigned char* b = steps::block(params);
    a->sequence->deactivateAction(a->id);
    const int target = get<int32_t>(b, 0) ? a->thenAction : a->nextAction;
    if (target != -1)
        a->sequence->startAction(target);
}

void jump(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    const int target = get<int32_t>(steps::block(params), 0);
    if (target != -1)
        a->sequence->startAction(target);
    steps::closing(a);
}

// An instant statement has nothing to stop, and stopping itself would run
// this handler again inside itself: the own id only deactivates.
void stopAction(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    const int target = get<int32_t>(steps::block(params), 0);
    Action* t = a->sequence->actionAt(target);
    // An active target gets one last update with shuttingDown set, while it is still active, so
    // its handler can release what it holds, such as a listener registration. The flag is cleared
    // again, or a later start would look like a shutdown.
    if (t && t->active && t != a) {
        t->shuttingDown = true;
        t->update();
        t->shuttingDown = false;
    }
    a->sequence->deactivateAction(target);
    steps::closing(a);
}

// Local 0 counts the calls left. A duration of 0.25 at a tick length of 0.1 gives 2.5, truncated
// to 2: the starting call leaves 1, the next leaves 0, and the third finishes. Less than one tick
// finishes in the starting call.
void delay(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    if (a->starting) {
        const float duration = get<float>(steps::block(params), 0);
        const float ticks = duration / Framework::framework->getTickLength();
        setLocalInt(a, 0, steps::truncate(ticks));
    }
    const int32_t left = localInt(a, 0);
    // A negative count only moves further from zero and does not finish; INT32_MIN is held, since
    // subtracting from it would overflow.
    if (left != 0)
        setLocalInt(a, 0, left == INT32_MIN ? left : left - 1);
    else
        steps::finish(a);
    steps::closing(a);
}

// Looks only at the target's active flag, so a target that is not running ends the wait at once,
// while an id without an action keeps it waiting.
void waitAction(Action* a, void*, void* params) {
    Action* other = a->sequence->actionAt(get<int32_t>(steps::block(params), 0));
    if (other && !other->active)
        steps::finish(a);
    steps::closing(a);
}

// The starting call creates the child as a sequence entity; later calls wait until that entity is
// gone. Stopping this action returns early and leaves the child playing.
void playSequence(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    World* w = steps::world();
    if (a->starting) {
        const int32_t value = get<int32_t>(steps::block(params), 0);
        Type* t = Type::getType(Type::SEQUENCE);
        Entity* e = nullptr;
        // The value must be a known element of the sequence type, and the spawn limits are asked
        // last, only when everything else allows the child. Any refusal leaves e null and ends in
        // the error below.
        if (t && t->elements.findIndex(value, false) >= 0 && w && a->sequence->maySpawn(a) &&
            Sequence::mayPlayAnother(a)) {
            char line[32];
            std::snprintf(line, sizeof line, "%d", value);
            const char* lines[1] = {line};
            TextBuffer text(500);
            text.setLines(lines, 1);
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            const Quaternion identity;
            e = w->createEntity("sequence", -1, -1, zero, &identity, zero, zero, 1.0f, "", &text, nullptr);
        }
        if (!e) {
            a->reportError(a->topFunction(), Func::CANNOT_CREATE_SEQUENCE);
            steps::finish(a);
        } else {
            a->sequence->countSpawned(1);
            // The locals keep the handle, index at 0 and id at 4, instead of the pointer, because
            // the entity may be deleted between two calls.
            const Handle h = e->getHandle();
            put<int32_t>(a->locals, h.getIndex());
            put<int32_t>(static_cast<char*>(a->locals) + 4, h.getId());
            if (Sequence* child = Sequence::of(e->getSpecific()))
                child->running = true;
            e->setDrawable(false);
        }
    } else if (!steps::entityAt(a->locals)) {
        steps::finish(a);
    }
    steps::closing(a);
}

// Ends the script through the state of its own entity; a standalone script has none, and then the
// statement just closes.
void endSequence(Action* a, void*, void*) {
    if (a->shuttingDown)
        return;
    if (Entity* e = a->sequence->getEntity())
        e->setState(Entity::DEAD);
    steps::closing(a);
}

void closingOnly(Action* a, void*, void*) {
    steps::closing(a);
}

// Moves the play timer by its distance from simulated time: 100 ticks of 0.05 make 5.0, so a timer
// at 4.8 advances by 0.2. A timer that is ahead gets a negative step.
void forceSync(Action* a, void*, void*) {
    if (a->shuttingDown)
        return;
    const Framework* fw = Framework::framework;
    Timer* timer = scriptHooks().playTimer ? scriptHooks().playTimer() : nullptr;
    if (fw && timer) {
        const float simulated = float(fw->getTickCount()) * fw->getTickLength();
        timer->advance(float(double(simulated) - timer->getTime()));
    }
    steps::closing(a);
}

// Goes on once no tick is due; without the hook it finishes at once instead of waiting forever.
void waitSync(Action* a, void*, void*) {
    if (!scriptHooks().tickDue || !scriptHooks().tickDue())
        steps::finish(a);
    steps::closing(a);
}

void gameOver(Action* a, void*, void*) {
    if (a->shuttingDown)
        return;
    if (scriptHooks().endPlay)
        scriptHooks().endPlay();
    steps::closing(a);
}

const steps::Binding BINDINGS[] = {
    {"WaitUntil", waitUntil},
    {"WheneverBecomesTrue", wheneverBecomesTrue},
    {"Tact", tact},
    {"While", whileHandler},
    {"If", ifHandler},
    {"IfElse", ifElse},
    {"Jump", jump},
    {"StopAction", stopAction},
    {"Delay", delay},
    {"WaitAction", waitAction},
    {"PlaySequence", playSequence},
    {"EndSequence", endSequence},
    {"EndScope", closingOnly},
    {"Log", closingOnly},
    {"ForceSync", forceSync},
    {"WaitSync", waitSync},
    {"GameOver", gameOver},
};

} // namespace

// The three names looked up here are also keys in BINDINGS, so a renamed function has to change in
// both places.
void bindFlowControl() {
    waitUntilId = Func::getFuncId("WaitUntil");
    wheneverId = Func::getFuncId("WheneverBecomesTrue");
    whileId = Func::getFuncId("While");
    steps::bindAll(BINDINGS, int(sizeof BINDINGS / sizeof BINDINGS[0]));
}
