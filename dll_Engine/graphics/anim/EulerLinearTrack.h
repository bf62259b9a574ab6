#pragma once

#include "graphics/anim/LinearVectorTrack.h"

// "EULER_LINEAR": linear angles about x, y and z (radians) turned into the
// rotation Rz Ry Rx (x applied first).
class EulerLinearTrack : public LinearVectorTrack {
public:
    explicit EulerLinearTrack(KeyList* keys);
    bool evaluate(float time, float* out) override;
    AnimTrack* clone() const override;

private:
    EulerLinearTrack() = default;
};
