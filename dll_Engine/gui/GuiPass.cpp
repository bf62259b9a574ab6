/*
 * Sets up and takes down the OpenGL state the GUI draws in, and holds the choice between this pass
 * and an installed one. Calls to begin and end must pair, with balanced translations between them.
 * Nested translations add up, which places a child relative to its parent.
 */
#include "gui/GuiPass.h"

#include "gui/MGUIInterface.h"

#include <GL/gl.h>

namespace MsGUI {

namespace {

class GLPass : public GuiPass {
public:
    void begin() override {
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, MGUIInterface::GUI_WIDTH, 0.0, MGUIInterface::GUI_HEIGHT, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    void end() override {
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
    }
    // Relies on the modelview matrix being selected, as begin leaves it.
    void pushTranslation(float x, float y) override {
        glPushMatrix();
        glTranslatef(x, y, 0.0f);
    }
    void popTranslation() override { glPopMatrix(); }
};

GLPass glPass;
GuiPass* installed = nullptr;

} // namespace

GuiPass* GuiPass::current() {
    return installed ? installed : &glPass;
}

// With nothing installed this returns glPass itself, so installing the result later restores
// OpenGL.
GuiPass* GuiPass::install(GuiPass* pass) {
    GuiPass* before = current();
    installed = pass;
    return before;
}

} // namespace MsGUI
