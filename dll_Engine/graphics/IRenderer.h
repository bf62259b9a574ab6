#pragma once

class Camera;
class Font;
class GraphicsObject;
class Image;
class ITexture;
struct Light;
struct Plane;

// Graphics resources and the renderer plug-in.
//
// Drawable data is shared and named: textures (ITexture), geometry
// (GeometryData) and fonts live in resource managers (TResourceManager), one
// record per name ever loaded, each with the parameters it was made from.
// Code outside a manager holds ResourceHandles, record indices whose copies
// count references on the object; the game flow purges unreferenced
// textures and geometry every 2.5 seconds and a handle makes its object
// again from the stored parameters on its next use. Loaders take full paths;
// the managers add no folder or suffix.
//
// Files become objects on the engine side: Image reads DDS files itself and
// other pictures through DevIL (rows bottom first); the geometry manager
// reads ".geom" and ".geomb" files into vertex and index buffers. Storage is
// the renderer's: it derives the concrete managers, whose factories make
// textures of images and buffers of vertices, and the engine reaches the
// data only through ITexture and GeomDataBuffer.
//
// Above the resources: a GraphicsObject is one mesh of a body (geometry,
// levels of detail, texture, shader instance, bounds, and a mesh-animation
// AnimationController whose key frames come from the shared AnimationLoader);
// a Font measures text for layout and hands the renderer its glyph texture
// and display lists; graphics/drawers/ holds the screen drawing routines.
// Objects are read when a body's graphics are asked for; headless runs keep
// names and bounds without a renderer.
//
// The renderer is a class that a library of the "plugins" folder registers
// and the game flow creates by the name in the configuration key
// "defaultRenderer", with a pointer to the native window handle. When built
// it creates the texture, geometry and shader managers and stores them in
// ITextureManager::manager, GeomDataManager::manager and
// IShaderManager::manager, which nothing else writes; it clears them when it
// goes. The engine and the game module reach it only through these
// operations, declared in their fixed order. "GLRenderer" draws with OpenGL;
// "MemoryRenderer" keeps everything in memory for headless runs and tests.
// Everything runs on the main thread.
class IRenderer {
public:
    // Deleted when the game flow ends.
    virtual ~IRenderer() = default;

    // Frames a second.
    virtual float getFPS() = 0;
    // Seconds of the last frame.
    virtual float getFrameTime() = 0;
    // The six planes of the current view, normals inward; valid after setCamera.
    virtual Plane* getFrustumPlanes() = 0;
    // Start-up passes (0, 0, "width", "height").
    virtual void setViewport(int x, int y, int width, int height) = 0;
    virtual void getViewport(int* x, int* y, int* width, int* height) = 0;
    virtual void getDPI(int* x, int* y) = 0;
    // Light 0 to 2.
    virtual void setLight(int index, Light* light) = 0;
    // Null means no texture; the engine's following OpenGL drawing uses it.
    virtual void bindTexture(int unit, ITexture* texture) = 0;
    // (true, true, true) before anything of the frame is drawn: clear colour,
    // depth and stencil.
    virtual void beginFrame(bool clearColor, bool clearDepth, bool clearStencil) = 0;
    // After the last drawing of the frame; presents it.
    virtual void endFrame() = 0;
    // After the engine has loaded the camera's modelview matrix.
    virtual void setCamera(Camera* camera) = 0;
    // Each visible mesh of the scene pass, after its update.
    virtual void drawSceneObject(GraphicsObject* object) = 0;
    // After the last drawSceneObject of the pass, before effects.
    virtual void finishObjects() = 0;
    // Under the current modelview matrix; the engine passes mode 4.
    virtual void drawObjectWithMode(int mode, GraphicsObject* object) = 0;
    // x and y in the 1280 x 1024 virtual screen, y the lower edge counted up
    // from the bottom; w and h the glyph size.
    virtual void drawText(const char* text, int x, int y, float w, float h, Font* font) = 0;
    // As drawText, without saving the matrix.
    virtual void drawTextNoPushMatrix(const char* text, int x, int y, float w, float h, Font* font) = 0;
    // The last frame, four bytes a pixel, owned by the renderer; null when
    // there is none.
    virtual Image* grabScreen() = 0;
    // Whenever the Lua state is reset, after the engine's and the GUI's Lua
    // functions are registered.
    virtual void onLuaInit() = 0;
};
