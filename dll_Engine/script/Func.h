#pragma once

// The script function table. Least form: the subsystem fills the records.
class Func {
public:
    static void init();
};
