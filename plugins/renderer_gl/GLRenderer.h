#pragma once

#include "graphics/IRenderer.h"
#include "graphics/Image.h"
#include "graphics/MStringIndices.h"
#include "graphics/Plane.h"

#include <SDL.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

class GLTextureManager;
class GLGeomDataManager;
class GLShaderManager;
class GeometryData;
class GLFxShader;
class GLSkinner;
class IShader;

// The OpenGL renderer plug-in, registered as "GLRenderer".
//
// It draws into the game window named by the native handle it is created with
// (an SDL window id) over the compatibility context: when a GL context is
// already current (the platform's video device made one) it draws with that;
// otherwise it makes its own. While it lives it provides the texture,
// geometry and shader managers; textures and buffers live in GL objects.
//
// A graphics object is drawn at its current level of detail under its bone
// 0's pose (drawSceneObject) or the caller's matrix (drawObjectWithMode):
// with the passes of its shader's technique in use when it has one the GL
// could build, else by the fixed pipeline with its material and texture.
// An object whose mesh carries bone weights is skinned instead (on the
// card where the GL can, else by the software skinner) and drawn by the
// scene with its material and texture where its bones put each vertex; a
// mesh the skinning refuses is drawn under bone 0 as any other. An object
// playing a mesh animation shows its two current key frames blended.
//
// endFrame copies the finished frame into a texture before presenting it (the
// back buffer's contents are undefined after a swap), so the screen grab
// always has the last rendered frame, top row first; it reads the pixels back
// only then.
class GLRenderer : public IRenderer {
public:
    // Null when there is no such window or no GL context can be made.
    static GLRenderer* create(void* windowHandle);
    ~GLRenderer() override;

    float getFPS() override;
    float getFrameTime() override;
    Plane* getFrustumPlanes() override { return planes; }
    void setViewport(int x, int y, int width, int height) override;
    void getViewport(int* x, int* y, int* width, int* height) override;
    void getDPI(int* x, int* y) override;
    void setLight(int index, Light* light) override;
    void bindTexture(int unit, ITexture* texture) override;
    void beginFrame(bool clearColor, bool clearDepth, bool clearStencil) override;
    void endFrame() override;
    void setCamera(Camera* camera) override;
    void drawSceneObject(GraphicsObject* object) override;
    void finishObjects() override;
    void drawObjectWithMode(int mode, GraphicsObject* object) override;
    void drawText(const char* text, int x, int y, float w, float h, Font* font) override;
    void drawTextNoPushMatrix(const char* text, int x, int y, float w, float h, Font* font) override;
    Image* grabScreen() override;
    void onLuaInit() override;

    // Draws the triangles of a geometry under the current matrices with the
    // texture on unit 0 (none for null): positions, normals and the four
    // texture coordinate sets of its streams, or positions and normals from
    // the GL buffer skinned (6 floats a vertex) when it is not 0. False when
    // it has no positions.
    bool drawGeometry(GeometryData* geometry, ITexture* texture, unsigned skinned = 0);

    // Skinning on the card (the default) or by the software skinner; the
    // card is used only where the GL can.
    void setCardSkinning(bool on) { cardSkinning = on; }
    // Whether skinned objects are skinned on the card now.
    bool skinsOnCard();

private:
    // The geometry of the object's current level of detail.
    GeometryData* levelGeometry(GraphicsObject* object);
    // Each pass of the shader's technique in use over the geometry's
    // buffers; positions and normals from the GL buffer substitute (6
    // floats a vertex) when it is not 0.
    void drawWithShader(GeometryData* geometry, GLFxShader* shader, unsigned substitute = 0);
    // The object's mesh animation at its current time, the two key frames
    // blended, in a GL buffer of 6 floats a vertex of g; 0 when it shows
    // none (no animation, or keys that do not fit the mesh).
    unsigned keyedVertices(GraphicsObject* object, GeometryData* g);
    // The fixed pipeline with the object's material and texture.
    void drawWithMaterial(GraphicsObject* object, GeometryData* geometry, unsigned skinned);
    // A skinned object where its bones put it; false when it is none or its
    // mesh cannot be skinned.
    bool drawSkinned(GraphicsObject* object);

    // Shaders animated this frame; not simulation state, so a hash set.
    std::unordered_set<IShader*> updatedShaders;
    // Glyphs of the text being drawn, kept between calls.
    MStringIndices glyphs;
    GLRenderer(SDL_Window* w, SDL_GLContext c, bool own);

    SDL_Window* window;
    SDL_GLContext context;
    bool ownsContext;
    GLTextureManager* textures;
    GLGeomDataManager* geometry;
    GLShaderManager* shaders;
    GLSkinner* skinner;
    bool cardSkinning = true;
    // The blended key frames of the object being drawn.
    unsigned keyBuffer = 0;
    std::vector<float> keyA, keyB;
    Plane planes[6];
    int viewport[4] = {0, 0, 0, 0};
    uint64_t lastFrameEnd = 0;
    float lastFrameTime = 1.0f / 60.0f;
    // The last finished frame, kept on the graphics side.
    unsigned frameTexture = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool haveFrame = false;
    // grab holds the frame's pixels already.
    Image grab;
    bool grabFresh = false;
};
