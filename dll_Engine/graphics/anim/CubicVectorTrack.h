#pragma once

#include "graphics/anim/AnimTrack.h"

// "CUBIC": cubic Hermite segments with the tangents of their key kinds.
class CubicVectorTrack : public AnimTrack {
public:
    // Takes the keys (a CubicKeyList, read).
    explicit CubicVectorTrack(KeyList* keys);
    AnimTrack* clone() const override;

protected:
    CubicVectorTrack() = default;
    KeyTrack* makeKeyTrack(const KeyList& keys) const override;
    void rebuild() override;
};
