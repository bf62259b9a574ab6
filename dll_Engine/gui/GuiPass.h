#pragma once

namespace MsGUI {

// The frame of the GUI's drawing pass: the projection of the GUI space and
// the translation each control pushes for its children. The OpenGL pass is
// current unless a headless test installs a recorder.
class GuiPass {
public:
    virtual ~GuiPass() = default;

    static GuiPass* current();
    // Installs pass (null restores OpenGL) and returns the one before.
    static GuiPass* install(GuiPass* pass);

    // Saves the colour-buffer, enable and depth attributes and both
    // matrices, sets the orthographic 1280 x 1024 projection (z -1..1),
    // 2D texturing on, the depth test and writes off, alpha blending on.
    virtual void begin() = 0;
    // Blending off, depth test and writes on, matrices and attributes back.
    virtual void end() = 0;
    // Moves the origin by (x, y) in GL space (y up), saving the matrix.
    virtual void pushTranslation(float x, float y) = 0;
    virtual void popTranslation() = 0;
};

} // namespace MsGUI
