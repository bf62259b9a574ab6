#pragma once

#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"

class Font;

namespace MsGUI {

// Where the GUI's drawing goes. Every OpenGL call of the GUI passes through
// these few operations; the OpenGL sink is current unless a headless test
// installs a recorder. Positions are in GL space (1280 x 1024, y up) under
// the GUI's projection, except the viewport and scissor boxes, which are in
// window pixels.
class GuiDrawSink {
public:
    struct Vertex {
        float x, y, u, v;
    };

    virtual ~GuiDrawSink() = default;

    // The current sink (the OpenGL one unless replaced).
    static GuiDrawSink* current();
    // Installs sink (null restores OpenGL) and returns the one before.
    static GuiDrawSink* install(GuiDrawSink* sink);

    // The game window's client size in pixels; 1280 x 1024 without a window.
    virtual void windowSize(int* width, int* height) = 0;
    // Saves or restores enables and blending (the GL enable attributes).
    virtual void pushAttributes() = 0;
    virtual void popAttributes() = 0;
    virtual void blend(bool on) = 0;
    // Binds the texture on unit 0 through the renderer and enables
    // texturing; null disables texturing.
    virtual void bindTexture(ITexture* texture) = 0;
    // The texture environment: replace (video) or modulate.
    virtual void textureReplace(bool replace) = 0;
    virtual void color(float r, float g, float b, float a) = 0;
    // One quad, its corners in order.
    virtual void quad(const Vertex corners[4]) = 0;
    // A closed outline through count points, or count / 2 separate segments.
    virtual void lines(const float* xy, int count, float width, bool closed) = 0;
    // The screen drawing routine's quad over a texture (unit 0).
    virtual void screenQuad(float x0, float y0, float x1, float y1, ResourceHandle<ITexture> texture,
                            float s0, float t0, float s1, float t1, TexAddress mode) = 0;
    // One line of text through the renderer.
    virtual void text(const char* text, int x, int y, float w, float h, const Font* font) = 0;
    // Scissor test on (on) or off in window pixels.
    virtual void scissor(bool on, int x, int y, int width, int height) = 0;
    // Saves enables, viewport, depth state and both matrices, then sets the
    // viewport; popViewport restores them.
    virtual void pushViewport(int x, int y, int width, int height) = 0;
    virtual void popViewport() = 0;

    // ---- the in-game interface's map and ground drawing ----
    // What a drawing in between pushViewport and popViewport may switch.
    // A sink that records only what the controls draw may ignore these.
    enum Capability { ALPHA_TEST, DEPTH_TEST, STENCIL_TEST, LIGHTING, CULL_FACE };
    struct Vertex3 {
        float x, y, z, u, v;
    };
    // Alpha test passes alpha above 0.
    virtual void enable(Capability, bool) {}
    // Every drawn pixel sets the stencil to ref; or only pixels whose
    // stencil equals ref are drawn, the stencil kept.
    virtual void stencilWrite(int) {}
    virtual void stencilEqual(int) {}
    virtual void colorMask(bool, bool, bool, bool) {}
    virtual void depthMask(bool) {}
    // The viewport alone, in window pixels.
    virtual void viewport(int, int, int, int) {}
    // The modelview matrix.
    virtual void pushMatrix() {}
    virtual void popMatrix() {}
    virtual void loadIdentity() {}
    virtual void translate(float, float, float) {}
    virtual void rotate(float, float, float, float) {}
    // One quad in space, its corners in order.
    virtual void quad3(const Vertex3[4]) {}

    // ---- the battle view's overlays in world space ----
    // Projection and modelview (column-major, as OpenGL takes them).
    virtual void loadMatrices(const float[16], const float[16]) {}
    struct Vertex3C {
        float x, y, z, r, g, b, a;
    };
    // count / 2 separate segments, each end in its own colour.
    virtual void lines3(const Vertex3C*, int, float) {}
    // Round points of a size in pixels, in the current colour.
    virtual void points3(const float*, int, float) {}
    // Lines drawn with a 16-bit pattern repeated factor times a bit, or
    // solid again when off.
    virtual void lineStipple(bool, int, unsigned) {}
};

} // namespace MsGUI
