#pragma once

// An orientation: w, x, y, z with the scalar part first (MMath::MQuat keeps it
// last). Entities, bodies, bones, cameras and set files keep their
// orientations in it. Users keep it at unit length; nothing below normalises
// unless it says so. The product is the Hamilton product; a vector v is
// turned by q as q v q*.
class Quaternion {
public:
    // Characters a toString or toIntString buffer must hold.
    static constexpr int STRING_SIZE = 200;

    Quaternion() : w(1), x(0), y(0), z(0) {}
    Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
    // The rotation vector: its direction is the axis, its length the angle in
    // radians.
    Quaternion(float rx, float ry, float rz);
    // Spherical interpolation from a (t = 0) to b (t = 1); with shortest the
    // shorter way round.
    Quaternion(const Quaternion& a, const Quaternion& b, float t, bool shortest);
    // Spline interpolation between q1 and q2.
    Quaternion(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, const Quaternion& q3,
               float t);

    void reset() { setValue(1, 0, 0, 0); }
    void setValue(float w_, float x_, float y_, float z_) {
        w = w_;
        x = x_;
        y = y_;
        z = z_;
    }
    void setValue(const Quaternion& q) { *this = q; }
    float getW() const { return w; }
    float getX() const { return x; }
    float getY() const { return y; }
    float getZ() const { return z; }
    // In the order x, y, z, w.
    void getValue(float out[4]) const;
    void getValue(float* a, float* b, float* c, float* d) const;

    Quaternion& negate();
    Quaternion& conjugate();
    Quaternion& add(const Quaternion& q);
    Quaternion& sub(const Quaternion& q);
    Quaternion& mul(float s);
    // Unchanged when abs(s) <= 1e-6.
    Quaternion& div(float s);
    // this = this q.
    Quaternion& mul(const Quaternion& q);
    // this = this q^-1 (q itself is unchanged).
    Quaternion& div(const Quaternion& q);
    float dot(const Quaternion& q) const;
    float norm2() const;
    float norm() const;
    // Unchanged when the norm is at most 1e-6.
    Quaternion& normalize();
    // Unchanged when norm2 is at most 1e-6.
    Quaternion& invert();

    // in = angle in radians, then the axis (used as given).
    void fromAngleAndAxis(const float in[4]);
    void toAngleAndAxis(float out[4]) const;
    void rotateVector(float v[3]) const;
    // Turns the local +z axis onto dir and, when up is given, +y towards up.
    void fromDirection(const float dir[3], const float* up);
    void log(float out[3]) const;
    void exp(const float v[3]);
    // Clears the two lowest bits of each component, so that nearly equal
    // orientations compare equal; tiny components become 0.
    void setPrecission();

    // "%f %f %f %f" of w, x, y, z into buf of STRING_SIZE characters.
    void toString(char* buf) const;
    // "%d %d %d %d" of the bit patterns of w, x, y, z: the exact form.
    void toIntString(char* buf) const;
    // Reads w, x, y, z (floats, or with asBits the bit patterns as decimal
    // integers) separated by blanks, tabs, newlines, parentheses or commas.
    // The text is cut at each token's end. Returns the position just past the
    // fourth token and its separator, or null (and no change) when the text
    // holds fewer than four tokens.
    char* fromString(char* text, bool asBits);

    float w, x, y, z;

private:
    void squadIntermediate(const Quaternion& prev, const Quaternion& q, const Quaternion& next);
};
