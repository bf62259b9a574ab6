/*
 * Mixes two textures into a third through one framebuffer object held in a function-local static.
 * The first blend call runs the set-up and keeps its result, so availability reads false until
 * then and a failed set-up is not tried again. Each blend saves the OpenGL state, attaches the
 * target, draws two full-size quads and then undoes all of it.
 */
#define GL_GLEXT_PROTOTYPES
#include "graphics/RenderToTexture.h"

#include "framework/Framework.h"
#include "graphics/IRenderer.h"
#include "graphics/ITexture.h"
#include "graphics/ITextureManager.h"

#include <GL/gl.h>

#include <cstring>

namespace {
struct State {
    bool pending = true;
    bool ready = false;
    GLuint framebuffer = 0;
};

State& state() {
    static State s;
    return s;
}

// Framebuffer objects come with OpenGL 3.0 or the ARB extension.
bool setUp(State& s) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The version is null when no context is current; the set-up then stays failed, as pending is
    // already cleared.
    if (!version)
        return false;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Only the first digit counts: "4.6" passes as it is, "2.1" needs the extension.
    const bool core = version[0] >= '3' && version[0] <= '9';
    if (!core && !(extensions && std::strstr(extensions, "GL_ARB_framebuffer_object")))
        return false;
    glGenFramebuffers(1, &s.framebuffer);
    return s.framebuffer != 0;
}

void quad() {
    // Fills the -1 to 1 square of the projection, texture corner (0, 0) at the lower left, so rows
    // keep their order in the target.
    glBegin(GL_QUADS);
    glTexCoord2i(0, 0);
    glVertex2i(-1, -1);
    glTexCoord2i(1, 0);
    glVertex2i(1, -1);
    glTexCoord2i(1, 1);
    glVertex2i(1, 1);
    glTexCoord2i(0, 1);
    glVertex2i(-1, 1);
    glEnd();
}
} // namespace

bool RenderToTexture::isAvailable() {
    return !state().pending && state().ready;
}

void RenderToTexture::blendTwoTextures(ResourceHandle<ITexture>& first, ResourceHandle<ITexture>& second,
                                       float t, ResourceHandle<ITexture>& target) {
    State& s = state();
    if (s.pending) {
        s.pending = false;
        s.ready = setUp(s);
    }
    IRenderer* r = Framework::framework ? Framework::framework->renderer : nullptr;
    ITextureManager* m = ITextureManager::manager;
    if (!s.ready || !r || !m)
        return;
    ITexture* out = m->getResource(target);
    if (!out || out->getInfo().width <= 0 || out->getInfo().height <= 0)
        return;
    // The renderer binds the target; its name is what it bound.
    glActiveTexture(GL_TEXTURE0);
    r->bindTexture(0, out);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    if (!name)
        return;

    // Saved by hand, because glPushAttrib does not cover the framebuffer binding.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(name), 0);
    // The target must not be sampled while it is drawn into.
    r->bindTexture(0, nullptr);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, out->getInfo().width, out->getInfo().height);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glClearColor(1, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        // The attribute stack keeps the matrix mode but not the matrices, so both are pushed here
        // and popped below.
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_ALPHA_TEST);
        glDepthMask(GL_FALSE);

        glDisable(GL_BLEND);
        r->bindTexture(0, m->getResource(first));
        glEnable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
        quad();

        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const float alpha = t < 0 ? 0.0f : t > 1 ? 1.0f : t;
        glColor4f(1, 1, 1, alpha);
        r->bindTexture(0, m->getResource(second));
        glEnable(GL_TEXTURE_2D);
        quad();

        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    // Must run while our framebuffer is still bound, since the call acts on the bound one.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glPopAttrib();
    // The renderer last bound another texture or none, while glPopAttrib restored the target's
    // binding; this makes the two agree.
    r->bindTexture(0, out);
}
