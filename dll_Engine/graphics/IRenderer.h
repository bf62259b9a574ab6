#pragma once

class Image;

// The renderer plug-in: a class registered by a library of the "plugins"
// folder and created by the name in the configuration key "defaultRenderer",
// with a pointer to the native window handle as the argument.
//
// While it exists it provides the resource managers the engine only reads:
// ITextureManager::manager, GeomDataManager::manager and
// IShaderManager::manager. The game flow deletes it through its virtual
// destructor. The graphics and GUI subsystems add further operations after
// these; the order of these is fixed.
class IRenderer {
public:
    virtual ~IRenderer() = default;

    // Duration of the last rendered frame, seconds.
    virtual float getLastFrameTime() = 0;
    // Called once at start-up with (0, 0, configured width, configured height).
    virtual void setViewport(int x, int y, int width, int height) = 0;
    // Starts a frame; the engine always passes (1, 1, 1): clear colour,
    // depth and stencil.
    virtual void beginFrame(int clearColor, int clearDepth, int clearStencil) = 0;
    // Ends the frame and presents it.
    virtual void endFrame() = 0;
    // The last rendered frame, four bytes a pixel, owned by the renderer;
    // null when there is none.
    virtual Image* screenGrab() = 0;
    // Adds the renderer's own Lua globals to the one Lua state; called after
    // the engine's and the GUI's functions are registered.
    virtual void registerLuaFunctions() = 0;
};
