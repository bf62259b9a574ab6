#pragma once

#include "foundation/math/MVector2.h"
#include "gui/MPoint.h"
#include "gui/MRectangle.h"

namespace MsGUI {

// A textured quad in GL space (y up): vertex 0 top-left, 1 bottom-left,
// 2 bottom-right, 3 top-right, each x, y, u, v; v = 1 is the texture's top.
struct MQuad2D {
    struct Vertex {
        float x = 0, y = 0, u = 0, v = 0;
    };
    Vertex v[4];

    MQuad2D() = default;
    MQuad2D(const MQuad2D&) = default;
    MQuad2D& operator=(const MQuad2D& o);

    // Positions from a GUI rectangle (flipped to GL); texture coordinates
    // kept. Null changes nothing.
    void SetQuadRectangle(const MRectangle* r);
    // Texture coordinates from a pixel rectangle of a size.x by size.y
    // texture; an all-zero rectangle is the whole texture. Null arguments
    // or a texture of no size change nothing.
    void SetTextureRect(const MRectangle* r, const MPoint* size);
    void SetTextureRect(float uLeft, float vTop, float uRight, float vBottom);
    // The rectangle (0, 0, 100, 100) with a 32 x 32 texture repeated over it.
    void DeafultQuad();
    // Grows or shrinks about the centre; texture coordinates kept.
    void Scale(const MMath::MVector2& s);
    // The game module's form.
    void Scale(float x, float y) { Scale(MMath::MVector2(x, y)); }
};

} // namespace MsGUI
