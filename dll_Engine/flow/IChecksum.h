#pragma once

#include <cstdint>

// A checksum of the simulation state, taken once per tick. The engine defines
// it and the game module implements it (GameFlow::createEmptyChecksum). The
// engine calls only the destructor, compute and reportMismatch; the other
// operations serve the game module.
class IChecksum {
public:
    virtual ~IChecksum() = default;
    // Starts a new sum.
    virtual void clear() { value = 0; }
    // Sums the simulation state; replay is false in play, true in a replay.
    virtual void compute(bool replay) = 0;
    virtual void addFloat(float) {}
    virtual bool save(const char*) { return true; }
    // The record a network tick's END_TURN carries: at most RECORD_BYTES
    // bytes written, their count returned (0: nothing to compare).
    enum { RECORD_BYTES = 68 };
    virtual int write(uint8_t*) const { return 0; }
    // Replaces the sum with a record another machine sent.
    virtual void read(const uint8_t*, int) {}
    virtual bool load(const char*) { return true; }
    // Called on the recorded checksum with the freshly computed one and the
    // tick at which they differ.
    virtual void reportMismatch(const IChecksum* computed, int tick) = 0;

    uint32_t value = 0;
};
