#pragma once

#include <cstdint>

// One row of the event table as written: the texts Event::init parses. The
// function table builds its interface orders, event-posting functions and
// waits from the same rows.
struct EventRow {
    int32_t id;
    const char* name;
    const char* description;
    const char* data;
    int32_t specific;
    const char* target;
    const char* criteria;
    const char* state;
};

enum { EVENT_ROW_COUNT = 85 };

// The row of that id, or null.
const EventRow* eventRow(int id);
