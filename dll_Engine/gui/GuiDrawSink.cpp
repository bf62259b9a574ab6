/*
 * Carries out the GUI's drawing operations as immediate-mode OpenGL calls and keeps the choice of
 * which sink receives them. One static GLSink is the default; install swaps the pointer that
 * current returns. The sink has no data of its own: everything it sets lives in the OpenGL context
 * and stays in force for later drawing, so the order of calls matters. Pushed attributes, matrices
 * and viewports must be popped by their counterparts in reverse order.
 */
#include "gui/GuiDrawSink.h"

#include "drivers/ISystem.h"
#include "drivers/IWindow.h"
#include "framework/Framework.h"
#include "graphics/IRenderer.h"
#include "graphics/drawers/ScreenDrawing.h"

#include <GL/gl.h>

namespace MsGUI {

namespace {

const int GUI_WIDTH = 1280;
const int GUI_HEIGHT = 1024;

// The GUI's immediate-mode OpenGL, under the renderer's context.
class GLSink : public GuiDrawSink {
public:
    void windowSize(int* width, int* height) override {
        *width = GUI_WIDTH;
        *height = GUI_HEIGHT;
        ISystem* system = ISystem::instance();
        IWindow* window = system ? system->getWindow() : nullptr;
        // Both sides must be positive, so a window with a zero side gives the full default size
        // and never a mix of the two.
        if (window && window->getWidth() > 0 && window->getHeight() > 0) {
            *width = window->getWidth();
            *height = window->getHeight();
        }
    }
    // The enable bit holds only the switches; the colour-buffer bit adds the blend function, alpha
    // function and colour mask. The current colour and the texture environment are in neither
    // group and stay as last set.
    void pushAttributes() override { glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT); }
    void popAttributes() override { glPopAttrib(); }
    void blend(bool on) override {
        if (on) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
    }
    // Without a renderer nothing is bound, but texturing is still switched by whether texture is
    // null.
    void bindTexture(ITexture* texture) override {
        IRenderer* r = Framework::framework ? Framework::framework->renderer : nullptr;
        if (r)
            r->bindTexture(0, texture);
        if (texture)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
    }
    // Modulate multiplies the texture by the current colour; replace ignores that colour, so a
    // tint set through color has no effect.
    void textureReplace(bool replace) override {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, replace ? GL_REPLACE : GL_MODULATE);
    }
    void color(float r, float g, float b, float a) override { glColor4f(r, g, b, a); }
    void quad(const Vertex corners[4]) override {
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            glTexCoord2f(corners[i].u, corners[i].v);
            glVertex2f(corners[i].x, corners[i].y);
        }
        glEnd();
    }
    // count is in points, not floats: point i is xy[2 * i] and xy[2 * i + 1]. The width goes back
    // to 1 because later lines would inherit it.
    void lines(const float* xy, int count, float width, bool closed) override {
        glLineWidth(width);
        glBegin(closed ? GL_LINE_STRIP : GL_LINES);
        for (int i = 0; i < count; ++i)
            glVertex2f(xy[2 * i], xy[2 * i + 1]);
        glEnd();
        glLineWidth(1.0f);
    }
    void screenQuad(float x0, float y0, float x1, float y1, ResourceHandle<ITexture> texture, float s0,
                    float t0, float s1, float t1, TexAddress mode) override {
        graphics::drawers::gl::drawQuad(x0, y0, x1, y1, texture, s0, t0, s1, t1, mode);
    }
    void text(const char* text, int x, int y, float w, float h, const Font* font) override {
        // Inside the GUI's projection, and under the translations the
        // controls pushed: a child's caption lies where its parent is.
        // The glyphs move the matrix as they go.
        glPushMatrix();
        graphics::drawers::gl::drawTextNoPushMatrix(text, x, y, w, h, font);
        glPopMatrix();
    }
    // glScissor rejects a negative width or height and keeps the old box, so callers must pass at
    // least 0.
    void scissor(bool on, int x, int y, int width, int height) override {
        if (on) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(x, y, width, height);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }
    // The attributes cover the enables, the viewport box and the depth function and mask. The
    // colour mask, alpha function and stencil function are not among them, so a drawing that
    // changes those puts them back itself.
    void pushViewport(int x, int y, int width, int height) override {
        glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glViewport(x, y, width, height);
    }
    void popViewport() override {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        // Modelview is popped last so that it stays selected; text pushes its matrix without
        // choosing a mode.
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
    }
    void enable(Capability cap, bool on) override {
        // Indexed by Capability, so the order must match the enum: ALPHA_TEST is 0 and CULL_FACE
        // is 4.
        static const GLenum CAPS[] = {GL_ALPHA_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_LIGHTING,
                                      GL_CULL_FACE};
        if (on)
            glEnable(CAPS[cap]);
        else
            glDisable(CAPS[cap]);
        // The alpha test comes before the stencil test, so fully transparent pixels leave no mark
        // in the stencil.
        if (cap == ALPHA_TEST && on)
            glAlphaFunc(GL_GREATER, 0.0f);
    }
    // All three actions replace, so a pixel is marked even where the depth test rejects it.
    // STENCIL_TEST must be enabled for this to act.
    void stencilWrite(int ref) override {
        glStencilFunc(GL_ALWAYS, ref, 0xFF);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    }
    void stencilEqual(int ref) override {
        glStencilFunc(GL_EQUAL, ref, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    void colorMask(bool r, bool g, bool b, bool a) override { glColorMask(r, g, b, a); }
    void depthMask(bool on) override { glDepthMask(on ? GL_TRUE : GL_FALSE); }
    void viewport(int x, int y, int width, int height) override { glViewport(x, y, width, height); }
    void pushMatrix() override {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    void popMatrix() override {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    void loadIdentity() override {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void translate(float x, float y, float z) override {
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(x, y, z);
    }
    void rotate(float degrees, float x, float y, float z) override {
        glMatrixMode(GL_MODELVIEW);
        glRotatef(degrees, x, y, z);
    }
    void quad3(const Vertex3 corners[4]) override {
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            glTexCoord2f(corners[i].u, corners[i].v);
            glVertex3f(corners[i].x, corners[i].y, corners[i].z);
        }
        glEnd();
    }
    // Overwrites both matrices without saving them; the pair pushViewport and popViewport brings
    // the old ones back.
    void loadMatrices(const float projection[16], const float modelview[16]) override {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview);
    }
    // The last end's colour remains the current colour, so what is drawn next needs its own color
    // call.
    void lines3(const Vertex3C* v, int count, float width) override {
        glLineWidth(width);
        glBegin(GL_LINES);
        for (int i = 0; i < count; ++i) {
            glColor4f(v[i].r, v[i].g, v[i].b, v[i].a);
            glVertex3f(v[i].x, v[i].y, v[i].z);
        }
        glEnd();
        glLineWidth(1.0f);
    }
    // Smoothing makes the points round. It stays enabled until an attribute pop restores the
    // enables.
    void points3(const float* xyz, int count, float size) override {
        glEnable(GL_POINT_SMOOTH);
        glPointSize(size);
        glBegin(GL_POINTS);
        for (int i = 0; i < count; ++i)
            glVertex3f(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
        glEnd();
        glPointSize(1.0f);
    }
    void lineStipple(bool on, int factor, unsigned pattern) override {
        if (on) {
            glEnable(GL_LINE_STIPPLE);
            // Each bit covers factor pixels, lowest bit first: factor 2 with pattern 0x00FF draws
            // 16 pixels, then skips 16.
            glLineStipple(factor, GLushort(pattern & 0xFFFFu));
        } else {
            glDisable(GL_LINE_STIPPLE);
        }
    }
};

GLSink glSink;
GuiDrawSink* sink = &glSink;

} // namespace

GuiDrawSink* GuiDrawSink::current() {
    return sink;
}

// The sink is borrowed, so its owner keeps it alive until another is installed. Passing the
// returned sink back restores the earlier state.
GuiDrawSink* GuiDrawSink::install(GuiDrawSink* s) {
    GuiDrawSink* before = sink;
    sink = s ? s : &glSink;
    return before;
}

} // namespace MsGUI
