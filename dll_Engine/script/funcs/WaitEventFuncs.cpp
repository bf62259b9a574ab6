// Waits: one latent function per event but the interface requests, named
// "Wait" and the event's name. Its parameters are the event's target and
// criteria, a late condition over the event's data and triggerOnce; its
// locals are the state a poll keeps.
#include "script/funcs/FuncRow.h"

#include "script/Func.h"
#include "script/events/EventRow.h"

#include <string>

namespace {

// The events in the order of the waits from 457 on.
struct EventRange {
    int first;
    int last;
};

const EventRange RANGES[] = {{56, 80}, {81, 82}, {0, 3}, {83, 84}, {4, 30}};

std::string text(const char* t) {
    return t ? t : "";
}

} // namespace

void addWaitEventFuncs(FuncRowSink& sink) {
    int id = 457;
    for (const EventRange& range : RANGES) {
        for (int e = range.first; e <= range.last; ++e, ++id) {
            const EventRow* event = eventRow(e);
            std::string params = text(event->target) + ";" + text(event->criteria) +
                                 "; late(VBool,condition," + text(event->data) + "); VBool triggerOnce;";
            FuncRow row{id,
                        sink.keep(std::string("Wait") + event->name),
                        Func::LATENT,
                        "VVoid",
                        sink.keep(params),
                        event->state,
                        nullptr};
            sink.add(Func::WAIT_EVENT, row);
        }
    }
}
