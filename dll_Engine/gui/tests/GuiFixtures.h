/*
 * Stands in for fonts, textures and the GUI's draw sink, so that a test can check drawing by
 * comparing plain numbers. The font manager and the sink put themselves in the global slot when
 * constructed and put the previous holder back when destroyed, so overlapping instances must be
 * destroyed in reverse order. In the sink, state setters such as color and bindTexture only update
 * the current state, while drawing calls append an Op stamped with a copy of it. Tests then read
 * the ops in call order or filter them by kind.
 */
#pragma once

#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "graphics/memory/MemoryRenderer.h"
#include "gui/GuiDrawSink.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace guitest {

using MsGUI::GuiDrawSink;

// Every UTF-8 character is 2 units wide, a blank 1; the size value is 1.
class FixedFont : public Font {
public:
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two bytes C3 A9
    // count as one character. Null text counts as 0.
    static int chars(const char* text) {
        int n = 0;
        for (; text && *text; ++text)
            n += ((unsigned char)*text & 0xC0) != 0x80;
        return n;
    }
    // A blank inside the text counts like any other character, so "a b" measures 6; only
    // getSpaceWidth answers 1.
    float calcWidth(const char* text) const override { return 2.0f * (float)chars(text); }
    float calcWidth(const char* text, int count) const override {
        const int n = chars(text);
        // A count beyond the end is cut to the text's length: "ab" with count 5 measures 4.
        return 2.0f * (float)(count < n ? count : n);
    }
    int calcFit(const char* text, float width, float scale) const override {
        float sum = 0;
        int n = 0;
        for (int i = 0; i < chars(text); ++i, ++n) {
            sum += 2.0f * scale;
            // The character that reaches the width is not counted, even on an exact fit: "abcd" at
            // scale 1 in width 6 sums 2, 4, 6 and stops with n = 2, while width 7 gives 3.
            if (sum >= width)
                break;
        }
        return n;
    }
    float getSpaceWidth() const override { return 1.0f; }
};

// Knows the fonts "new", "fixed" and "debug" (all FixedFont); any other is
// missing.
class FixedFontManager : public FontManager {
public:
    FixedFontManager() : before(FontManager::manager) { FontManager::manager = this; }
    ~FixedFontManager() override {
        // The fonts go while this manager is still the installed one.
        deleteAllResources();
        FontManager::manager = before;
    }

protected:
    Font* createFromParams(const ResourceCreateParams& params) override {
        const std::string name = params.name;
        return name == "new" || name == "fixed" || name == "debug" ? new FixedFont() : nullptr;
    }

private:
    FontManager* before;
};

// One call of the GUI's drawing, as the sink saw it.
struct Op {
    std::string kind; // quad, lines, text, screenQuad, scissor, viewport, popViewport, ...
    ITexture* texture = nullptr;
    float color[4] = {0, 0, 0, 0};
    bool blend = false;
    bool replace = false;
    // Four corners for a quad, but only two opposite ones for a screenQuad.
    std::vector<GuiDrawSink::Vertex> corners;
    // The float values of the call; their layout depends on kind.
    std::vector<float> xy;
    // Line width, or the point size for points3.
    float width = 0;
    bool closed = false;
    std::string text;
    int x = 0, y = 0;
    float w = 0, h = 0;
    int box[4] = {0, 0, 0, 0};
};

// Records what is drawn, with the state current at each call.
class RecordingSink : public GuiDrawSink {
public:
    RecordingSink() : before(GuiDrawSink::install(this)) {}
    ~RecordingSink() override { GuiDrawSink::install(before); }

    void windowSize(int* width, int* height) override {
        *width = windowWidth;
        *height = windowHeight;
    }
    // Only the nesting is counted: popping does not bring back an earlier colour, blend or
    // texture. Matched pushes and pops leave depth at 0.
    void pushAttributes() override { ++depth; }
    void popAttributes() override { --depth; }
    void blend(bool on) override { blending = on; }
    void bindTexture(ITexture* texture) override { bound = texture; }
    void textureReplace(bool replace) override { replacing = replace; }
    void color(float r, float g, float b, float a) override {
        current[0] = r;
        current[1] = g;
        current[2] = b;
        current[3] = a;
    }
    void quad(const Vertex corners[4]) override {
        Op& op = add("quad");
        op.corners.assign(corners, corners + 4);
    }
    void lines(const float* xy, int count, float width, bool closed) override {
        Op& op = add("lines");
        // count is in points, two floats each, so 3 points copy 6 floats.
        op.xy.assign(xy, xy + 2 * count);
        op.width = width;
        op.closed = closed;
    }
    void screenQuad(float x0, float y0, float x1, float y1, ResourceHandle<ITexture> texture, float s0,
                    float t0, float s1, float t1, TexAddress) override {
        Op& op = add("screenQuad");
        // This call brings its own texture, which replaces the bound one that add() stamped; it is
        // null when no texture manager is installed.
        op.texture = ITextureManager::manager ? ITextureManager::manager->getResource(texture) : nullptr;
        op.corners = {{x0, y0, s0, t0}, {x1, y1, s1, t1}};
    }
    void text(const char* text, int x, int y, float w, float h, const Font*) override {
        Op& op = add("text");
        // Copied, so the op outlives the caller's buffer; text must not be null.
        op.text = text;
        op.x = x;
        op.y = y;
        op.w = w;
        op.h = h;
    }
    void scissor(bool on, int x, int y, int width, int height) override {
        // The box is recorded for both kinds, so a switch-off also keeps the values it was given.
        Op& op = add(on ? "scissor" : "scissorOff");
        op.box[0] = x;
        op.box[1] = y;
        op.box[2] = width;
        op.box[3] = height;
    }
    void pushViewport(int x, int y, int width, int height) override {
        Op& op = add("viewport");
        op.box[0] = x;
        op.box[1] = y;
        op.box[2] = width;
        op.box[3] = height;
    }
    void popViewport() override { add("popViewport"); }
    // The map and ground drawing: each switch is an op, its values in box
    // (ints) or xy (floats).
    void enable(Capability cap, bool on) override { ints(on ? "enable" : "disable", int(cap)); }
    void stencilWrite(int ref) override { ints("stencilWrite", ref); }
    void stencilEqual(int ref) override { ints("stencilEqual", ref); }
    // The flags land in box as 0 or 1, in r, g, b, a order.
    void colorMask(bool r, bool g, bool b, bool a) override { ints("colorMask", r, g, b, a); }
    void depthMask(bool on) override { ints("depthMask", on); }
    // Named apart from the "viewport" op that pushViewport records.
    void viewport(int x, int y, int width, int height) override { ints("setViewport", x, y, width, height); }
    void pushMatrix() override { add("pushMatrix"); }
    void popMatrix() override { add("popMatrix"); }
    void loadIdentity() override { add("loadIdentity"); }
    void translate(float x, float y, float z) override { add("translate").xy = {x, y, z}; }
    void rotate(float degrees, float x, float y, float z) override { add("rotate").xy = {degrees, x, y, z}; }
    void quad3(const Vertex3 corners[4]) override {
        // Five floats a corner (x, y, z, u, v), 20 in all; corner 2 starts at index 10.
        Op& op = add("quad3");
        for (int i = 0; i < 4; ++i)
            op.xy.insert(op.xy.end(), {corners[i].x, corners[i].y, corners[i].z, corners[i].u, corners[i].v});
    }

    void loadMatrices(const float projection[16], const float modelview[16]) override {
        Op& op = add("loadMatrices");
        // Projection fills indices 0 to 15, modelview 16 to 31.
        op.xy.assign(projection, projection + 16);
        op.xy.insert(op.xy.end(), modelview, modelview + 16);
    }
    // Seven floats a vertex: x, y, z, r, g, b, a.
    void lines3(const Vertex3C* v, int count, float width) override {
        Op& op = add("lines3");
        for (int i = 0; i < count; ++i)
            op.xy.insert(op.xy.end(), {v[i].x, v[i].y, v[i].z, v[i].r, v[i].g, v[i].b, v[i].a});
        op.width = width;
    }
    void points3(const float* xyz, int count, float size) override {
        Op& op = add("points3");
        op.xy.assign(xyz, xyz + 3 * count);
        op.width = size;
    }
    void lineStipple(bool on, int factor, unsigned pattern) override {
        // box[0] holds the factor and box[1] the pattern's bits as an int.
        ints(on ? "stipple" : "stippleOff", factor, int(pattern));
    }

    // Returns copies in drawing order, which stay valid after ops is cleared.
    std::vector<Op> of(const std::string& kind) const {
        std::vector<Op> out;
        for (const Op& op : ops)
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }

    std::vector<Op> ops;
    int depth = 0;
    int windowWidth = 1280;
    int windowHeight = 1024;

private:
    // Slots of box that the caller does not pass are set to 0.
    Op& ints(const char* kind, int a, int b = 0, int c = 0, int d = 0) {
        Op& op = add(kind);
        op.box[0] = a;
        op.box[1] = b;
        op.box[2] = c;
        op.box[3] = d;
        return op;
    }
    Op& add(const char* kind) {
        // The returned reference points into ops, so it holds only until the next add, which may
        // move the vector's storage.
        ops.emplace_back();
        Op& op = ops.back();
        op.kind = kind;
        // The state is copied now, so later setter calls leave recorded ops unchanged.
        op.texture = bound;
        for (int i = 0; i < 4; ++i)
            op.color[i] = current[i];
        op.blend = blending;
        op.replace = replacing;
        return op;
    }

    GuiDrawSink* before;
    ITexture* bound = nullptr;
    float current[4] = {1, 1, 1, 1};
    bool blending = false;
    bool replacing = false;
};

// Textures held in memory, made at the sizes a test asks for.
class TextureFixture {
public:
    // A filled texture of that size and image format.
    ResourceHandle<ITexture> make(const std::string& name, int width, int height,
                                  ImageFormat format = IMAGEFORMAT_RGBA) {
        // The texture manager is used without a null check, so one must be installed before make
        // or get is called.
        ResourceHandle<ITexture> h = ITextureManager::manager->create(
            TextureCreateParams(name.c_str(), TextureCreateParams::KIND_FILLED, false, false));
        Image image;
        // RGB gets 3 channels, every other format 4.
        image.create(width, height, format == IMAGEFORMAT_RGB ? 3 : 4, 1, format);
        // If the handle does not resolve, the image is skipped and the handle is still returned.
        if (ITexture* t = ITextureManager::manager->getResource(h))
            t->setImage(&image, 0, 0);
        return h;
    }
    ITexture* get(const ResourceHandle<ITexture>& h) { return ITextureManager::manager->getResource(h); }

    MemoryRenderer renderer;
};

} // namespace guitest
