/*
 * Turns the event rows into records with parsed field lists and block sizes, and finds an event's
 * id by name. Filling starts from an emptied table, and the messenger gets its data size function
 * only once every record is complete. Shutdown takes that function away before it empties the
 * records.
 */
#include "script/Event.h"

#include "world/Messenger.h"

#include "script/Type.h"
#include "script/events/EventRow.h"

#include <cstring>

Event Event::events[Event::COUNT];

void Event::init() {
    shutdown();
    for (int id = 0; id < COUNT; ++id) {
        const EventRow* row = eventRow(id);
        Event& e = events[id];
        e.name = row->name;
        e.description = row->description;
        e.specific = row->specific;
        // Only the first target field counts.
        if (Type::parseStructure(e.target, row->target, 1) > 0)
            e.targetSize = Type::calcStructureSize(e.target, 1);
        // The count comes first, since the size is calculated over just that many fields.
        e.criteriaCount = Type::parseStructure(e.criteria, row->criteria, MAX_FIELDS);
        e.criteriaSize = Type::calcStructureSize(e.criteria, e.criteriaCount);
        e.dataCount = Type::parseStructure(e.data, row->data, MAX_FIELDS);
        e.dataSize = Type::calcStructureSize(e.data, e.dataCount);
        e.stateCount = Type::parseStructure(e.state, row->state, MAX_FIELDS);
    }
    // The messenger copies an occurrence by its event's data size, not a
    // whole parameter block from the poster's smaller buffer.
    Messenger::eventDataSize = [](int id) { return id >= 0 && id < COUNT ? int(events[id].dataSize) : 0; };
}

void Event::shutdown() {
    Messenger::eventDataSize = nullptr;
    for (Event& e : events)
        e = Event();
}

int Event::getEventId(const char* name) {
    if (!name)
        return -1;
    // Emptied records have a null name, so every search misses until init has run.
    for (int id = 0; id < COUNT; ++id)
        if (events[id].name && std::strcmp(events[id].name, name) == 0)
            return id;
    return -1;
}
