/*
 * Fills the record of one firing, with a null vector read as zeros, and calls setDummy() on its
 * three handles when the record dies.
 */
#include "graphics/particles/CarriedParams.h"

#include <cstring>

namespace {
void copy3(float* out, const float* in) {
    if (in)
        std::memcpy(out, in, 3 * sizeof(float));
    else
        out[0] = out[1] = out[2] = 0.0f;
}
} // namespace

// The arguments don't follow the member order: word1 comes last, though it is the second word of
// the record. Both words are int32_t, so swapping them would still compile.
CarriedParams::CarriedParams(float level_, int32_t word2_, const Handle& owner_, const float* parentPoint_,
                             const Handle& parent_, int32_t parentTag_, const float* parentPointVelocity_,
                             float word14_, const float* targetPoint_, const Handle& target_,
                             int32_t targetTag_, const float* inheritedDirection_, int32_t word1_)
    : level(level_), word1(word1_), word2(word2_), owner(owner_), parent(parent_), parentTag(parentTag_),
      word14(word14_), target(target_), targetTag(targetTag_) {
    copy3(parentPoint, parentPoint_);
    copy3(parentPointVelocity, parentPointVelocity_);
    copy3(targetPoint, targetPoint_);
    copy3(inheritedDirection, inheritedDirection_);
}

CarriedParams::~CarriedParams() {
    owner.setDummy();
    parent.setDummy();
    target.setDummy();
}
