#pragma once

#include "foundation/Handle.h"
#include "foundation/TRecycled.h"
#include "graphics/physics/TickPhysicsObject.h"

// A camera driven by yaw and pitch rates (radians a second). The angles sit
// in a ring of three tick slots beside the pose records: slot
// (ringIndex + k) mod 3 holds tick k (0 previous, 1 current, 2 next).
class FreeCamera : public TRecycled<FreeCamera, TickPhysicsObject> {
public:
    static constexpr float PITCH_LIMIT = 1.5607964f;

    FreeCamera(float fov, const float* position, float yaw, float pitch);

    static const char* getClassName() { return "FreeCamera"; }

    float getFOV() const { return fov; }
    void changeFOV(float delta) { fov += delta; }
    void focus(Handle h) {
        focused = true;
        focusTarget = h;
    }
    bool isFocused() const { return focused; }
    void defocus() { focused = false; }

    void rotUpdate(float yawRate, float pitchRate);
    void advance();
    void getAngles(float* yaw, float* pitch, int tick) const;
    void interpAngles(float* yaw, float* pitch) const;
    Quaternion interpOrientation() const;
    void getCoordSystem(float* right, float* up, float* back, int tick) const;
    void interpCoordSystem(float* right, float* up, float* back) const;

    float yaw[3];
    float pitch[3];
    int ringIndex;
    float fov;
    bool focused;
    Handle focusTarget;

private:
    int slot(int tick) const { return (ringIndex + tick) % 3; }
};
