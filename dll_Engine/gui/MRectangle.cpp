/*
 * Rectangle arithmetic on four integer edges: hit tests, flips into y-up space, moves, resizing
 * and alignment. The position setters move a rectangle without changing its size, and
 * GetAlignedRect and Align are built on them. ScaleRectf works out a growth per side and hands it
 * to ScaleRecti. Apart from SetBRPosition nothing here puts edges in order, so a negative size
 * passes through.
 */
#include "gui/MRectangle.h"

#include <algorithm>
#include <cstdlib>

namespace MsGUI {

namespace {
const int GUI_HEIGHT = 1024;
}

bool MRectangle::PointInRect(const MPoint* p) const {
    return p && left <= p->x && p->x < right && top <= p->y && p->y < bottom;
}

bool MRectangle::PointInGLRect(const MPoint& p) const {
    return left <= p.x && p.x < right && bottom <= p.y && p.y < top;
}

// Not symmetric: a rectangle that surrounds this one has no corner inside it and gives false.
bool MRectangle::RectInRect(const MRectangle& o) const {
    const MPoint corners[4] = {MPoint(o.left, o.top), MPoint(o.left, o.bottom), MPoint(o.right, o.top),
                               MPoint(o.right, o.bottom)};
    for (const MPoint& c : corners)
        if (PointInRect(&c))
            return true;
    return false;
}

MRectangle MRectangle::InvertToGlRect() const {
    MRectangle r;
    // Set by edges because the flipped height is negative: top 100 and bottom 200 become 924 and
    // 824.
    r.SetRectWithPoints(left, GUI_HEIGHT - top, right, GUI_HEIGHT - bottom);
    return r;
}

MRectangle MRectangle::GetAlignedRect(RECT_ALIGNMENTS k) const {
    MRectangle r = *this;
    // The copy lands outside this rectangle, edge to edge: for 50 to 60, the left case gives 40 to
    // 50.
    switch (k) {
    case RECT_ALIGN_LEFT:
        r.SetPositionRX(left);
        break;
    case RECT_ALIGN_RIGHT:
        r.SetPositionX(right);
        break;
    case RECT_ALIGN_TOP:
        r.SetPositionBY(top);
        break;
    case RECT_ALIGN_BOTTOM:
        r.SetPositionY(bottom);
        break;
    }
    return r;
}

MRectangle MRectangle::TransformCoordinate(int srcW, int srcH, int dstW, int dstH) const {
    if (srcW == 0 || srcH == 0)
        return *this;
    MRectangle r;
    // Multiplying before dividing keeps the fraction until the end, but the product has to fit an
    // int.
    r.left = dstW * left / srcW;
    r.right = dstW * right / srcW;
    // The edges swap roles in the flip, so top stays the smaller number: 100 to 300 of 1024
    // becomes 362 to 462 of 512.
    r.top = dstH * (srcH - bottom) / srcH;
    r.bottom = dstH * (srcH - top) / srcH;
    return r;
}

void MRectangle::SetRect(int x, int y, int w, int h) {
    left = x;
    top = y;
    right = x + w;
    bottom = y + h;
}

void MRectangle::SetRectWithPoints(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
}

void MRectangle::SetSize(int w, int h) {
    right = left + w;
    bottom = top + h;
}

void MRectangle::SetPosition(int x, int y) {
    SetPositionX(x);
    SetPositionY(y);
}

void MRectangle::SetPositionX(int x) {
    // The far edge goes first, since GetWidth still needs the old left.
    right = x + GetWidth();
    left = x;
}

void MRectangle::SetPositionY(int y) {
    bottom = y + GetHeight();
    top = y;
}

void MRectangle::SetPositionRX(int x) {
    left = x - GetWidth();
    right = x;
}

void MRectangle::SetPositionBY(int y) {
    top = y - GetHeight();
    bottom = y;
}

void MRectangle::MoveRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void MRectangle::SetCenterX(int x) {
    const int w = GetWidth();
    // An odd width puts the spare pixel on the right: width 5 about 10 spans 8 to 13, and
    // GetCenterX gives 10 again.
    left = x - w / 2;
    right = left + w;
}

void MRectangle::SetCenterY(int y) {
    const int h = GetHeight();
    top = y - h / 2;
    bottom = top + h;
}

// The old right and bottom are dropped. With left at 50, a point at x 20 gives 20 to 50.
void MRectangle::SetBRPosition(const MPoint& p) {
    const int l = left, t = top;
    left = std::min(l, p.x);
    right = std::max(l, p.x);
    top = std::min(t, p.y);
    bottom = std::max(t, p.y);
}

void MRectangle::SetWidthFromRight(float w) {
    // The cast drops the fraction of the edge, not of the width: right 100 less 30.5 gives left
    // 69, a width of 31.
    left = (int)((float)right - w);
}

void MRectangle::SetHeightFromBottom(float h) {
    top = (int)((float)bottom - h);
}

void MRectangle::ScaleRecti(int dx, int dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
}

void MRectangle::ScaleRectf(float sx, float sy) {
    const float w = (float)GetWidth(), h = (float)GetHeight();
    // Growth per side, from the factor's magnitude: width 100 by 1.5 gives 25, so 150 in all. A
    // negative factor then flips the sign, and -1.5 leaves 50.
    int gx = (int)((w * std::abs(sx) - w) / 2.0f);
    int gy = (int)((h * std::abs(sy) - h) / 2.0f);
    if (sx < 0)
        gx = -gx;
    if (sy < 0)
        gy = -gy;
    ScaleRecti(gx, gy);
}

// The fields of pad are plain margins; the four-argument constructor would add its first two
// values to the last two.
void MRectangle::GetPaddedRect(const MRectangle& pad) {
    left += pad.left;
    top += pad.top;
    right -= pad.right;
    bottom -= pad.bottom;
}

void MRectangle::Align(const MRectangle& outer, const MRectangle& padding, TEXT_ALIGMENT a) {
    // Padding is taken from a copy, so outer stays unchanged. Each call moves one axis, so
    // centring both ways takes two.
    MRectangle box = outer;
    box.GetPaddedRect(padding);
    switch (a) {
    case TEXT_ALIGN_LEFT:
        SetPositionX(box.left);
        break;
    case TEXT_ALIGN_HCENTER:
        SetPositionX(box.left + (box.GetWidth() - GetWidth()) / 2);
        break;
    case TEXT_ALIGN_RIGHT:
        SetPositionRX(box.right);
        break;
    case TEXT_ALIGN_TOP:
        SetPositionY(box.top);
        break;
    case TEXT_ALIGN_VCENTER:
        SetPositionY(box.top + (box.GetHeight() - GetHeight()) / 2);
        break;
    case TEXT_ALIGN_BOTTOM:
        SetPositionBY(box.bottom);
        break;
    }
}

} // namespace MsGUI
