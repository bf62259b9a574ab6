#pragma once

#include "graphics/anim/AnimTrack.h"

// "LINEAR": keys joined by straight lines.
class LinearVectorTrack : public AnimTrack {
public:
    // Takes the keys (a KeyList, read).
    explicit LinearVectorTrack(KeyList* keys);
    AnimTrack* clone() const override;

protected:
    LinearVectorTrack() = default;
    KeyTrack* makeKeyTrack(const KeyList& keys) const override;
};
