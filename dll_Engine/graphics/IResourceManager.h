#pragma once

// What a resource handle needs of its manager: the object of a record index.
template <class T> class IResourceManager {
public:
    virtual ~IResourceManager() = default;
    // The object of record i, or null.
    virtual T* getResourceByIndex(int) { return nullptr; }
};
