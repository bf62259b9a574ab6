#pragma once

// The renderer's shader store. The renderer plug-in sets manager while it
// exists; the engine only reads it.
class IShaderManager {
public:
    static IShaderManager* manager;
    virtual ~IShaderManager() = default;
};
