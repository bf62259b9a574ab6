/*
 * Fills the vertices of a textured quad, turning y-down GUI pixels and texture pixels into y-up GL
 * values. Positions and texture coordinates are written by separate calls that leave each other's
 * fields alone, so the two can be set in either order.
 */
#include "gui/MQuad2D.h"

namespace MsGUI {

namespace {
const float GUI_HEIGHT = 1024.0f;
}

MQuad2D& MQuad2D::operator=(const MQuad2D& o) {
    if (this != &o)
        for (int i = 0; i < 4; ++i)
            v[i] = o.v[i];
    return *this;
}

void MQuad2D::SetQuadRectangle(const MRectangle* r) {
    if (!r)
        return;
    const float l = (float)r->left, rt = (float)r->right;
    const float t = GUI_HEIGHT - (float)r->top, b = GUI_HEIGHT - (float)r->bottom;
    v[0].x = l;
    v[0].y = t;
    v[1].x = l;
    v[1].y = b;
    v[2].x = rt;
    v[2].y = b;
    v[3].x = rt;
    v[3].y = t;
}

void MQuad2D::SetTextureRect(const MRectangle* r, const MPoint* size) {
    if (!r || !size || size->x == 0 || size->y == 0)
        return;
    int w = r->GetWidth(), h = r->GetHeight();
    // Only an empty rectangle at the origin stands for the whole texture; an empty one elsewhere
    // keeps its zero size.
    if (r->left == 0 && r->top == 0 && w == 0 && h == 0) {
        w = size->x;
        h = size->y;
    }
    const float sx = (float)size->x, sy = (float)size->y;
    // In a 64 x 32 texture, a 32 x 16 rectangle at (16, 8) gives u 0.25 to 0.75 and v 0.75 down to
    // 0.25.
    SetTextureRect((float)r->left / sx, 1.0f - (float)r->top / sy, (float)(r->left + w) / sx,
                   1.0f - (float)(r->top + h) / sy);
}

void MQuad2D::SetTextureRect(float uLeft, float vTop, float uRight, float vBottom) {
    v[0].u = uLeft;
    v[0].v = vTop;
    v[1].u = uLeft;
    v[1].v = vBottom;
    v[2].u = uRight;
    v[2].v = vBottom;
    v[3].u = uRight;
    v[3].v = vTop;
}

void MQuad2D::DeafultQuad() {
    const MRectangle r(0, 0, 100, 100);
    const MPoint size(32, 32);
    SetQuadRectangle(&r);
    SetTextureRect(&r, &size);
}

// Reads only corners 0 and 2 and rebuilds the other two from them, so the quad has to be
// axis-aligned.
void MQuad2D::Scale(const MMath::MVector2& s) {
    const float cx = (v[0].x + v[2].x) / 2.0f, cy = (v[0].y + v[2].y) / 2.0f;
    const float hx = (v[2].x - v[0].x) / 2.0f * s.x, hy = (v[2].y - v[0].y) / 2.0f * s.y;
    v[0].x = cx - hx;
    v[0].y = cy - hy;
    v[2].x = cx + hx;
    v[2].y = cy + hy;
    v[1].x = cx - hx;
    v[1].y = cy + hy;
    v[3].x = cx + hx;
    v[3].y = cy - hy;
}

} // namespace MsGUI
