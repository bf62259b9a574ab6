#pragma once

#include "graphics/IResourceManager.h"

// A counted reference to a managed resource: the index of its record in the
// manager; -1 is the empty handle. Copying a handle adds one reference on the
// record's object, destroying it gives one back; a handle to a record whose
// object is absent (purged, not yet re-created) holds none.
//
// m_rcManager points to the one manager of T; every TResourceManager sets it
// when built and clears it when destroyed. The engine's resource kinds define
// it once in the engine library (ITexture.h, GeometryData.h), so that the
// engine, the game module and the plug-ins share it; other kinds get the
// template's definition below.
template <class T> class ResourceHandle {
public:
    static IResourceManager<T>* m_rcManager;

    ResourceHandle() = default;
    explicit ResourceHandle(int i) : index(i) { take(); }
    ResourceHandle(const ResourceHandle& o) : index(o.index) { take(); }
    ResourceHandle& operator=(const ResourceHandle& o) {
        if (index != o.index) {
            give(index);
            index = o.index;
            take();
        }
        return *this;
    }
    ~ResourceHandle() { give(index); }

    int getIndex() const { return index; }
    bool isNull() const { return index == -1; }
    bool operator==(const ResourceHandle& o) const { return index == o.index; }
    bool operator!=(const ResourceHandle& o) const { return index != o.index; }

private:
    void take() const {
        if (index != -1 && m_rcManager)
            if (T* object = m_rcManager->getResourceByIndex(index))
                object->addRef();
    }
    static void give(int i) {
        if (i != -1 && m_rcManager)
            if (T* object = m_rcManager->getResourceByIndex(i))
                object->decRef();
    }
    int index = -1;
};

template <class T> IResourceManager<T>* ResourceHandle<T>::m_rcManager = nullptr;
