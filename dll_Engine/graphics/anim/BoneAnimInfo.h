#pragma once

#include "foundation/TRecycled.h"

class BoneAnimation;

// One entry of a skeletal animation: which bone (kind 0, by id) or physics
// sector (kind 1, by index) plays the bone animation it owns.
class BoneAnimInfo : public TRecycled<BoneAnimInfo> {
public:
    enum { BONE = 0, PHYSICS = 1 };

    BoneAnimInfo(int kind, int target, BoneAnimation* animation)
        : kind(kind), target(target), animation(animation) {}
    BoneAnimInfo(const BoneAnimInfo&) = delete;
    BoneAnimInfo& operator=(const BoneAnimInfo&) = delete;
    ~BoneAnimInfo();

    static const char* getClassName() { return "Physics.BoneAnimInfo"; }

    int kind;
    int target;
    BoneAnimation* animation;
};
