#pragma once

#include "foundation/LineTokens.h"
#include "graphics/IResource.h"
#include "graphics/IResourceManager.h"
#include "graphics/ResourceHandle.h"

#include <cstring>
#include <vector>

// The manager of one kind of named, reference-counted resource.
//
// It keeps one record per name ever added: the record's object (null while
// purged) and the parameters it was made from. Loading goes through create,
// which finds a name without regard to case and makes the object only when
// the record has none. Every object the manager makes or adds carries one
// reference of the manager until remove gives it back; handles add theirs.
// deleteUnusedResources deletes the objects nobody references (unless
// pinned) but keeps their records, and getResource(handle) makes them again
// from the stored parameters, so a handle stays valid across a purge.
//
// P must have a char array member name. Main thread only.
template <class T, class P> class TResourceManager : public IResourceManager<T> {
public:
    TResourceManager() { ResourceHandle<T>::m_rcManager = this; }
    ~TResourceManager() override {
        // Handles that outlive the manager must not reach into it.
        if (ResourceHandle<T>::m_rcManager == this)
            ResourceHandle<T>::m_rcManager = nullptr;
        deleteAllResources();
    }
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    T* getResourceByIndex(int i) override {
        return i >= 0 && i < count() ? records[static_cast<size_t>(i)].resource : nullptr;
    }

    // Does nothing: resources go by handle.
    virtual void remove(const char*) {}

    // Gives back the manager's reference on the handle's object; the object
    // stays until a purge finds it unreferenced.
    virtual void remove(ResourceHandle<T> h) {
        if (T* object = getResourceByIndex(h.getIndex()))
            object->decRef();
    }

    // Deletes every object whose count is 0 and that is not pinned.
    virtual void deleteUnusedResources() {
        for (Record& r : records)
            if (r.resource && r.resource->getRefCount() == 0 && !r.resource->isPinned()) {
                delete r.resource;
                r.resource = nullptr;
            }
    }

    // The handle's object, made again from its parameters (with the
    // manager's reference) when it was purged; the default resource when the
    // handle is empty or the object cannot be made.
    T* getResource(const ResourceHandle<T>& h) {
        int i = h.getIndex();
        if (i >= 0 && i < count()) {
            Record& r = records[static_cast<size_t>(i)];
            if (r.resource)
                return r.resource;
            if (T* object = createFromParams(r.params)) {
                r.resource = object;
                object->addRef();
                return object;
            }
        }
        return getDefaultResource();
    }

    // The object of the first record of exactly that name; a purged one is
    // made again without a reference of the manager.
    T* getResource(const char* name) {
        int i = findExact(name);
        if (i < 0)
            return getDefaultResource();
        Record& r = records[static_cast<size_t>(i)];
        if (!r.resource)
            r.resource = createFromParams(r.params);
        return r.resource ? r.resource : getDefaultResource();
    }

    // The first record of exactly that name; empty when none.
    ResourceHandle<T> getHandle(const char* name) { return ResourceHandle<T>(findExact(name)); }

    // Loads a resource: the record of that name (any letter case) when there
    // is one, made again from its own stored parameters when purged; else a
    // new record. A second load of a name keeps the first parameters.
    ResourceHandle<T> create(const P& params) {
        int i = findIndex(params.name);
        if (i < 0) {
            T* object = createFromParams(params);
            return object ? add(object, params) : ResourceHandle<T>();
        }
        Record& r = records[static_cast<size_t>(i)];
        if (!r.resource) {
            T* object = createFromParams(r.params);
            if (!object)
                return ResourceHandle<T>();
            r.resource = object;
            object->addRef();
        }
        return ResourceHandle<T>(i);
    }

    int count() const { return static_cast<int>(records.size()); }

protected:
    // Deletes every object whatever its count. A manager whose objects call
    // back into it while they go runs this in its own destructor.
    void deleteAllResources() {
        for (Record& r : records) {
            T* object = r.resource;
            r.resource = nullptr;
            delete object;
        }
    }

    // Makes an object from parameters; null on failure.
    virtual T* createFromParams(const P& params) = 0;
    // What getResource answers when there is no object.
    virtual T* getDefaultResource() { return nullptr; }

    // The first record whose name matches without regard to case.
    ResourceHandle<T> findResource(const char* name) { return ResourceHandle<T>(findIndex(name)); }

    // Adds an object under the parameters' name. With no such record the
    // object takes the name and one reference of the manager; with one the
    // object is stored only when the record has none, otherwise it stays the
    // caller's. The handle refers to the record.
    ResourceHandle<T> add(T* object, const P& params) {
        if (!object)
            return ResourceHandle<T>();
        int i = findIndex(params.name);
        if (i < 0) {
            object->setName(params.name);
            records.push_back(Record{object, params});
            object->addRef();
            return ResourceHandle<T>(count() - 1);
        }
        Record& r = records[static_cast<size_t>(i)];
        if (!r.resource)
            r.resource = object;
        return ResourceHandle<T>(i);
    }

private:
    struct Record {
        T* resource;
        P params;
    };

    // Indices, not handles, inside: a handle made before its object is
    // stored would give back a reference it never took.
    int findIndex(const char* name) const {
        for (size_t i = 0; i < records.size(); ++i)
            if (LineTokens::sameNoCase(records[i].params.name, name ? name : ""))
                return static_cast<int>(i);
        return -1;
    }

    int findExact(const char* name) const {
        for (size_t i = 0; i < records.size(); ++i)
            if (std::strcmp(records[i].params.name, name ? name : "") == 0)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<Record> records;
};
