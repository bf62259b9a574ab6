#pragma once

#include "graphics/ResourceHandle.h"

#include <string>
#include <vector>

// A named store of resources of one kind with reference counts kept by
// ResourceHandle. create returns the resource already stored under the
// parameters' name, else makes a new one through createResource.
// deleteUnusedResources removes every resource whose count is zero.
template <class T, class P> class TResourceManager : public IResourceRefCounter {
public:
    TResourceManager() { ResourceHandle<T>::m_rcManager = this; }
    ~TResourceManager() override {
        for (Slot& s : slots)
            delete s.resource;
        if (ResourceHandle<T>::m_rcManager == this)
            ResourceHandle<T>::m_rcManager = nullptr;
    }

    ResourceHandle<T> create(const P& params) {
        std::string name = params.name;
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].resource && slots[i].name == name)
                return ResourceHandle<T>(static_cast<int>(i));
        T* r = createResource(params);
        if (!r)
            return ResourceHandle<T>();
        for (size_t i = 0; i < slots.size(); ++i)
            if (!slots[i].resource) {
                slots[i] = Slot{name, r, 0};
                return ResourceHandle<T>(static_cast<int>(i));
            }
        slots.push_back(Slot{name, r, 0});
        return ResourceHandle<T>(static_cast<int>(slots.size() - 1));
    }

    T* getResource(const ResourceHandle<T>& h) const {
        int i = h.getIndex();
        return i >= 0 && i < static_cast<int>(slots.size()) ? slots[i].resource : nullptr;
    }

    // Deletes the resource of a slot regardless of its count.
    void remove(int index) {
        if (index >= 0 && index < static_cast<int>(slots.size())) {
            delete slots[index].resource;
            slots[index] = Slot{};
        }
    }

    // Removes every resource whose reference count is zero.
    virtual void deleteUnusedResources() {
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].resource && slots[i].refs <= 0)
                remove(static_cast<int>(i));
    }

    int count() const {
        int n = 0;
        for (const Slot& s : slots)
            n += s.resource ? 1 : 0;
        return n;
    }

    void addRef(int index) override {
        if (index >= 0 && index < static_cast<int>(slots.size()))
            ++slots[index].refs;
    }
    void dropRef(int index) override {
        if (index >= 0 && index < static_cast<int>(slots.size()) && slots[index].refs > 0)
            --slots[index].refs;
    }

protected:
    // Makes a new resource for the parameters; null on failure.
    virtual T* createResource(const P& params) = 0;

private:
    struct Slot {
        std::string name;
        T* resource = nullptr;
        int refs = 0;
    };
    std::vector<Slot> slots;
};
