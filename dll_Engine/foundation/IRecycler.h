#pragma once

// What RecycleStats sees of a per-class pool.
class IRecycler {
public:
    // The pool name before its last dot ("World" of "World.Handle"); may be empty.
    virtual const char* getFolderName() = 0;
    // The pool name after its last dot (the whole name without a dot).
    virtual const char* getClassName() = 0;
    // Size in bytes of the pooled class.
    virtual int getObjectSize() = 0;
    // Objects handed out and not yet returned.
    virtual int getAlive() = 0;
    // Freed blocks kept for reuse.
    virtual int getDead() = 0;
    virtual int getMaxAlive() = 0;
    virtual int getMaxDead() = 0;
    // Allocations served from the kept blocks.
    virtual int getRecycled() = 0;
    // Gives every kept block back to the C library and resets the peaks.
    virtual void freeMemory() = 0;
    virtual ~IRecycler() {}
};
