#include "gui/GuiDrawSink.h"

namespace MsGUI {

namespace {

// Draws nothing yet.
class GLSink : public GuiDrawSink {
public:
    void windowSize(int* width, int* height) override {
        *width = 1280;
        *height = 1024;
    }
    void pushAttributes() override {}
    void popAttributes() override {}
    void blend(bool) override {}
    void bindTexture(ITexture*) override {}
    void textureReplace(bool) override {}
    void color(float, float, float, float) override {}
    void quad(const Vertex*) override {}
    void lines(const float*, int, float, bool) override {}
    void screenQuad(float, float, float, float, ResourceHandle<ITexture>, float, float, float, float,
                    TexAddress) override {}
    void text(const char*, int, int, float, float, const Font*) override {}
    void scissor(bool, int, int, int, int) override {}
    void pushViewport(int, int, int, int) override {}
    void popViewport() override {}
};

GLSink glSink;
GuiDrawSink* sink = &glSink;

} // namespace

GuiDrawSink* GuiDrawSink::current() {
    return sink;
}

GuiDrawSink* GuiDrawSink::install(GuiDrawSink* s) {
    GuiDrawSink* before = sink;
    sink = s ? s : &glSink;
    return before;
}

} // namespace MsGUI
