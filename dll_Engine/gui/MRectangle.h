#pragma once

#include "gui/MPoint.h"

namespace MsGUI {

// Where GetAlignedRect puts a rectangle of the same size.
enum RECT_ALIGNMENTS : int {
    RECT_ALIGN_LEFT = 0,
    RECT_ALIGN_RIGHT = 1,
    RECT_ALIGN_TOP = 2,
    RECT_ALIGN_BOTTOM = 3,
};

// How Align places a rectangle on one axis of a padded box.
enum TEXT_ALIGMENT : int {
    TEXT_ALIGN_LEFT = 0,
    TEXT_ALIGN_HCENTER = 1,
    TEXT_ALIGN_RIGHT = 2,
    TEXT_ALIGN_TOP = 3,
    TEXT_ALIGN_VCENTER = 4,
    TEXT_ALIGN_BOTTOM = 5,
};

// A rectangle by its edges in GUI space (y down); right and bottom are
// outside it. A GL-space rectangle (InvertToGlRect) keeps the field order
// with top above bottom. Integer arithmetic throughout: the game module
// relies on which edge moves and how halves round (toward zero).
struct MRectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    MRectangle() = default;
    // From position and size.
    MRectangle(int x, int y, int width, int height) : left(x), top(y), right(x + width), bottom(y + height) {}

    int GetPositionX() const { return left; }
    int GetPositionY() const { return top; }
    MPoint GetPosition() const { return MPoint(left, top); }
    MPoint GetBRPosition() const { return MPoint(right, bottom); }
    int GetWidth() const { return right - left; }
    int GetHeight() const { return bottom - top; }
    int GetCenterX() const { return left + GetWidth() / 2; }
    int GetCenterY() const { return top + GetHeight() / 2; }

    // Half-open: left <= x < right, top <= y < bottom; false for null.
    bool PointInRect(const MPoint* p) const;
    // For a GL-space rectangle: left <= x < right, bottom <= y < top.
    bool PointInGLRect(const MPoint& p) const;
    // True when a corner of other passes PointInRect.
    bool RectInRect(const MRectangle& other) const;
    // (left, 1024 - top, right, 1024 - bottom).
    MRectangle InvertToGlRect() const;
    // A rectangle of this size touching this one on the named side; a copy
    // for any other value.
    MRectangle GetAlignedRect(RECT_ALIGNMENTS k) const;
    // From a top-down srcW x srcH space to a bottom-up dstW x dstH one; a
    // source size of 0 leaves the rectangle as it is.
    MRectangle TransformCoordinate(int srcW, int srcH, int dstW, int dstH) const;

    void SetRect(int x, int y, int w, int h);
    void SetRect(const MRectangle& r) { *this = r; }
    void SetRectWithPoints(int l, int t, int r, int b);
    void SetSize(int w, int h);
    void SetWidth(int w) { right = left + w; }
    void SetHeight(int h) { bottom = top + h; }
    void SetPosition(int x, int y);
    void SetPositionX(int x);
    void SetPositionY(int y);
    // Moves so that right (bottom) lands on the value.
    void SetPositionRX(int x);
    void SetPositionBY(int y);
    void MoveRect(int dx, int dy);
    void SetCenterX(int x);
    void SetCenterY(int y);
    // Bottom-right at p, then the edges are put in order against the old
    // top-left corner.
    void SetBRPosition(const MPoint& p);
    void SetWidthFromRight(float w);
    void SetHeightFromBottom(float h);
    void ScaleRecti(int dx, int dy);
    void ScaleRectf(float sx, float sy);
    // Shrinks in place by the four margins of pad.
    void GetPaddedRect(const MRectangle& pad);
    // Places this rectangle, keeping its size, on one axis of outer minus
    // padding; any value but 0 to 5 leaves it.
    void Align(const MRectangle& outer, const MRectangle& padding, TEXT_ALIGMENT a);
};

} // namespace MsGUI
