#pragma once

namespace MCore {

// Intrusive reference count of a shared object. A new object has count 0 and
// belongs to nobody; the first MSmartPtr that takes it owns it. The object
// deletes itself in the downcount that takes its count from 1 to 0. A copy
// starts with count 0, and assignment leaves the target's count alone.
// The count is a plain integer: counted objects live on the main thread.
class MRefCount {
public:
    MRefCount() : refCount(0) {}
    MRefCount(const MRefCount&) : refCount(0) {}
    virtual ~MRefCount() {}
    virtual MRefCount& operator=(const MRefCount&) { return *this; }
    virtual void upcount() { ++refCount; }
    virtual void downcount() {
        if (release())
            delete this;
    }
    int getRefCount() const { return refCount; }

protected:
    // Takes one count off; whether it was the last. For an object whose
    // memory belongs to another, which downcount then frees instead.
    bool release() { return refCount-- == 1; }

private:
    int refCount;
};

} // namespace MCore
