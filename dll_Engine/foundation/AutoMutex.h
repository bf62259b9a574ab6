#pragma once

#include "foundation/Mutex.h"

// Holds a Mutex locked for its own lifetime.
class AutoMutex {
public:
    explicit AutoMutex(Mutex& mutex) : mutex_(&mutex) { mutex_->Lock(); }
    ~AutoMutex() { mutex_->Unlock(); }
    AutoMutex(const AutoMutex&) = delete;
    AutoMutex& operator=(const AutoMutex&) = delete;

private:
    Mutex* mutex_;
};
