#pragma once

// The script event table: the 85 game events, indexed by event id.
//
// Ids 0-30 are game happenings, 31-55 interface requests (those whose data
// starts with a request id are answered by OrderDone), 56-80 player commands
// and 81-84 the entity-specific events that a wait polls on its target
// instead of reading a queue. Each record describes the event's data block,
// so the messenger can copy an occurrence by its size and a wait can lay its
// condition's late values over it; the function table's interface orders,
// posting functions and waits are built from the same rows.

#include "script/ParamInfo.h"

#include <cstdint>

class Event {
public:
    enum { COUNT = 85, MAX_FIELDS = 6 };
    enum Range { FIRST_REQUEST = 31, FIRST_COMMAND = 56, FIRST_SPECIFIC = 81, ORDER_DONE = 7 };

    const char* name = nullptr;
    const char* description = nullptr;
    int32_t specific = 0;
    int32_t criteriaCount = 0;
    int32_t dataCount = 0;
    int32_t stateCount = 0;
    ParamInfo target[1];
    int32_t targetSize = 0;
    ParamInfo criteria[MAX_FIELDS];
    int32_t criteriaSize = 0;
    ParamInfo data[MAX_FIELDS];
    int32_t dataSize = 0;
    ParamInfo state[MAX_FIELDS];

    // Fills the records in id order; after the script types exist.
    static void init();
    static void shutdown();
    // Case-sensitive; -1 for an unknown name.
    static int getEventId(const char* name);
    // No range check.
    static const Event* getEvent(int id) { return &events[id]; }

    static Event events[COUNT];
};
