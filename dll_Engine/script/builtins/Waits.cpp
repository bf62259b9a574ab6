// The wait functions: one latent function per game event, testing each
// occurrence against the script's condition and starting thenAction for
// every one that passes (or the first only, with triggerOnce). Queued
// events come from the messenger, seen in the tick after they were raised;
// the four entity-specific ones are asked of the target every tick.
#include "script/builtins/Builtins.h"
#include "script/builtins/BuiltinSteps.h"

#include "script/Action.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <cstring>
#include <vector>

using steps::get;

namespace {

const int FIRST_FUNC = 457, LAST_FUNC = 516;

// What one wait function needs to know of its event.
struct WaitInfo {
    bool ready = false;
    int eventId = -1;
    int dataSize = 0;
    int condition = -1; // parameter index
    int conditionAt = 0;
    int copyAt = 0; // the condition's late fields
    int triggerOnceAt = 0;
    int criteriaAt = -1;
};

WaitInfo infos[LAST_FUNC - FIRST_FUNC + 1];

// The occurrences of one poll, copied: actions started by a trigger may
// poll again and refill the messenger's shared list.
std::vector<std::vector<unsigned char>> takeResults(Messenger* m, int n, int size) {
    std::vector<std::vector<unsigned char>> out;
    const Collection<Message*>& list = m->getEventCollection();
    for (int i = 0; i < n && i < list.getSize(); ++i) {
        const unsigned char* words = reinterpret_cast<const unsigned char*>(list[i]->parameters);
        out.emplace_back(words, words + size);
    }
    return out;
}

// Tests each occurrence; true when triggerOnce ended the wait.
bool walk(Action* a, const WaitInfo& w, unsigned char* b,
          const std::vector<std::vector<unsigned char>>& found) {
    const int f = a->topFunction();
    for (const std::vector<unsigned char>& data : found) {
        if (w.dataSize > 0)
            std::memcpy(b + w.copyAt, data.data(), std::size_t(w.dataSize));
        steps::evalLate(a, f, b, w.condition);
        if (!get<int32_t>(b, w.conditionAt))
            continue;
        if (a->eventData && w.dataSize > 0)
            std::memcpy(a->eventData, data.data(), std::size_t(w.dataSize));
        steps::trigger(a);
        if (get<int32_t>(b, w.triggerOnceAt))
            return true;
    }
    return false;
}

void waitQueued(Action* a, const WaitInfo& w, unsigned char* b) {
    Messenger* m = steps::messenger();
    if (!m)
        return;
    if (a->starting)
        m->registerListener(w.eventId);
    const int n = m->pollEvent(w.eventId);
    if (n > 0 && walk(a, w, b, takeResults(m, n, w.dataSize))) {
        m->unregisterListener(w.eventId);
        a->sequence->deactivateAction(a->id);
    }
}

void waitSpecific(Action* a, const WaitInfo& w, unsigned char* b) {
    const Func* f = Func::getFunc(a->topFunction());
    if (a->starting && a->locals)
        Type::initStructure(f->locals, f->localCount, a->locals);
    Entity* target = steps::entityAt(b);
    if (!target) {
        a->reportError(a->topFunction(), Func::NONEXISTANT_ENTITY);
        return;
    }
    void* criteria = w.criteriaAt >= 0 ? b + w.criteriaAt : b + w.conditionAt;
    const int n = target->pollEvent(w.eventId, criteria, a->locals);
    Messenger* m = steps::messenger();
    if (n > 0 && m && walk(a, w, b, takeResults(m, n, w.dataSize)))
        a->sequence->deactivateAction(a->id);
}

// Worked out at the first call: the event table is built after the
// handlers are bound.
const WaitInfo& infoOf(int id) {
    WaitInfo& w = infos[id - FIRST_FUNC];
    if (w.ready)
        return w;
    w = WaitInfo();
    w.ready = true;
    const Func* f = Func::getFunc(id);
    w.eventId = Event::getEventId(f->name + 4);
    w.condition = steps::paramIndex(id, "condition");
    const int once = steps::paramIndex(id, "triggerOnce");
    if (w.eventId < 0 || w.condition < 0 || once < 0) {
        w.eventId = -1;
        return w;
    }
    const Event* e = Event::getEvent(w.eventId);
    w.dataSize = e->dataSize;
    w.conditionAt = steps::paramOffset(id, w.condition);
    w.copyAt = steps::lateFieldOffset(id, w.condition, 0);
    w.triggerOnceAt = steps::paramOffset(id, once);
    if (e->criteriaCount > 0 && w.condition >= 2)
        w.criteriaAt = steps::paramOffset(id, 1);
    return w;
}

void waitHandler(Action* a, void*, void* params) {
    const WaitInfo& w = infoOf(a->topFunction());
    unsigned char* b = steps::block(params);
    if (w.eventId >= Event::FIRST_SPECIFIC) {
        if (a->shuttingDown)
            return;
        waitSpecific(a, w, b);
    } else if (w.eventId >= 0) {
        // A shut-down call polls too, and may still trigger.
        waitQueued(a, w, b);
    }
    steps::closing(a);
}

} // namespace

void bindWaits() {
    for (int id = FIRST_FUNC; id <= LAST_FUNC; ++id) {
        infos[id - FIRST_FUNC] = WaitInfo();
        Func::registerPtr(Func::getFunc(id)->name, waitHandler);
    }
}
