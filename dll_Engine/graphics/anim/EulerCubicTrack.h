#pragma once

#include "graphics/anim/AnimTrack.h"

// "EULER_CUBIC": cubic angles about x, y and z (radians) turned into the
// rotation Rz Ry Rx. Its tangents stay as read when it is rebuilt.
class EulerCubicTrack : public AnimTrack {
public:
    explicit EulerCubicTrack(KeyList* keys);
    bool evaluate(float time, float* out) override;
    AnimTrack* clone() const override;

protected:
    KeyTrack* makeKeyTrack(const KeyList& keys) const override;

private:
    EulerCubicTrack() = default;
};

// The rotation Rz(c) Ry(b) Rx(a) of three angles, as w, x, y, z.
void eulerToQuaternion(const float* angles, float* out);
