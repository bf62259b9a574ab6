// The player commands a script may issue: function 432 + k posts event
// 56 + k with its argument block as the event's data. Every machine runs
// the same scripts, so the event is queued locally for the next tick, and
// only when someone listens for it.
#include "script/builtins/Builtins.h"
#include "script/builtins/BuiltinSteps.h"

#include "script/Action.h"
#include "script/Event.h"
#include "script/Func.h"
#include "world/Messenger.h"

namespace {

const int FIRST_FUNC = 432, COUNT = 25;

void postCommand(Action* a, void*, void* params) {
    if (a->starting) {
        const int eventId = a->topFunction() - FIRST_FUNC + Event::FIRST_COMMAND;
        Messenger* m = steps::messenger();
        if (m && m->hasListeners(eventId))
            m->generateEvent(eventId, steps::block(params), false);
    } else {
        steps::finish(a);
    }
    steps::closing(a);
}

} // namespace

void bindEventPosting() {
    for (int id = FIRST_FUNC; id < FIRST_FUNC + COUNT; ++id)
        Func::registerPtr(Func::getFunc(id)->name, postCommand);
}
