#pragma once

// The script event table. Least form: the subsystem fills the records.
class Event {
public:
    static void init();
};
