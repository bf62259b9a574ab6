#pragma once

// The renderer's geometry store. The renderer plug-in sets manager while it
// exists; the engine only reads it.
class GeomDataManager {
public:
    static GeomDataManager* manager;
    virtual ~GeomDataManager() = default;
    // Removes every geometry buffer whose reference count is zero.
    virtual void deleteUnusedResources() = 0;
};
