#pragma once

#include <cstring>

// The base of every managed resource (textures, geometry, fonts): the name it
// was added under and the count of references that handles and its manager
// hold on it. A pinned resource is never purged.
template <class T> class IResource {
public:
    enum { NAME_SIZE = 264 };

    IResource() { name[0] = 0; }
    // A copy is a new resource: it takes nothing of the original's state.
    IResource(const IResource&) : IResource() {}
    IResource& operator=(const IResource&) = default;
    virtual ~IResource() = default;

    // Frees what the resource holds; implementations set disposed.
    virtual void dispose() = 0;
    virtual void addRef() { ++refCount; }
    // Never below 0: a handle taken while the object was absent held no reference.
    virtual void decRef() {
        if (refCount > 0)
            --refCount;
    }

    const char* getName() const { return name; }
    // Cut to fit the name field.
    void setName(const char* text) {
        std::strncpy(name, text ? text : "", NAME_SIZE - 1);
        name[NAME_SIZE - 1] = 0;
    }
    int getRefCount() const { return refCount; }
    int getPriority() const { return priority; }
    void setPriority(int p) { priority = p; }
    bool isPinned() const { return pinned; }
    void setPinned(bool p) { pinned = p; }
    bool isDisposed() const { return disposed; }

protected:
    char name[NAME_SIZE];
    int refCount = 0;
    int priority = 0;
    bool pinned = false;
    bool disposed = false;
};
