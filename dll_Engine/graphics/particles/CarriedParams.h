#pragma once

#include "foundation/Handle.h"
#include "foundation/TRecycled.h"

#include <cstdint>

// The context of one firing, set by the game module and copied into every
// particle: who fires, from where, at whom. The tags are indexes into the
// parent's and the target's tag lists (-1: none), so the record stays 96
// bytes of fixed-width words on every machine.
struct CarriedParams : public TRecycled<CarriedParams> {
    CarriedParams() = default;
    CarriedParams(float level, int32_t word2, const Handle& owner, const float* parentPoint,
                  const Handle& parent, int32_t parentTag, const float* parentPointVelocity, float word14,
                  const float* targetPoint, const Handle& target, int32_t targetTag,
                  const float* inheritedDirection, int32_t word1);
    CarriedParams(const CarriedParams&) = default;
    CarriedParams& operator=(const CarriedParams&) = default;
    ~CarriedParams();

    static const char* getClassName() { return "Physics.CarriedParams"; }

    float level = 0.0f;
    int32_t word1 = -1;
    int32_t word2 = 0;
    Handle owner;
    float parentPoint[3] = {0.0f, 0.0f, 0.0f};
    Handle parent;
    int32_t parentTag = -1;
    float parentPointVelocity[3] = {0.0f, 0.0f, 0.0f};
    float word14 = 0.0f;
    float targetPoint[3] = {0.0f, 0.0f, 0.0f};
    Handle target;
    int32_t targetTag = -1;
    float inheritedDirection[3] = {0.0f, 0.0f, 0.0f};
};

static_assert(sizeof(CarriedParams) == 96, "carried parameters are 24 words");
