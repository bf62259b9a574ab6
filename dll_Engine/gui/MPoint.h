#pragma once

namespace MsGUI {

// A point of the 1280 x 1024 GUI space (y down), or of GL space where a
// caller says so.
struct MPoint {
    int x = 0;
    int y = 0;

    MPoint() = default;
    MPoint(int x_, int y_) : x(x_), y(y_) {}

    void Set(const int& x_, const int& y_) {
        x = x_;
        y = y_;
    }
    void Set(const MPoint& p) { *this = p; }
    bool operator==(const MPoint& p) const { return x == p.x && y == p.y; }
    MPoint operator+(const MPoint& p) const { return MPoint(x + p.x, y + p.y); }
    MPoint operator-(const MPoint& p) const { return MPoint(x - p.x, y - p.y); }
    // A new point; this one stays where it is.
    MPoint MovePoint(int dx, int dy) const { return MPoint(x + dx, y + dy); }
};

} // namespace MsGUI
