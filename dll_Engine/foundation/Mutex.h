#pragma once

#include <mutex>

// A critical section: recursive on the same thread. Guards data shared with
// other threads (the event reactor's queue, the online pump, server lists).
class Mutex {
public:
    Mutex() = default;
    ~Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { section.lock(); }
    void Unlock() { section.unlock(); }

private:
    std::recursive_mutex section;
};
