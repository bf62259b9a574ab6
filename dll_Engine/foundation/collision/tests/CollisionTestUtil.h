#pragma once

#include "foundation/collision/MCollisionEnv.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
// near3 and the printing of vectors.
#include "foundation/math/tests/MathTestUtil.h"

#include <gtest/gtest.h>

// A stand-in for a body tag: the three poses and the enabled flag.
struct FakeTag {
    MMath::MQuat orientation[3];
    MMath::MVector3 position[3];
    bool enabled = true;
};

inline CollisionTag* asTag(FakeTag* t) {
    return reinterpret_cast<CollisionTag*>(t);
}

// Installs test hooks for the world around the volumes and puts the old ones
// back afterwards.
class CollisionEnvTest : public ::testing::Test {
protected:
    using Env = MCore::MCollision::MCollisionEnv;

    void SetUp() override {
        saved = {Env::tagPose,     Env::tagEnabled, Env::resolveOwner,
                 Env::worldOcTree, Env::tickCount,  Env::timeInTick};
        Env::tagPose = [](const CollisionTag* t, int i, MMath::MQuat& q, MMath::MVector3& p) {
            const FakeTag* f = reinterpret_cast<const FakeTag*>(t);
            q = f->orientation[i];
            p = f->position[i];
            return true;
        };
        Env::tagEnabled = [](const CollisionTag* t) { return reinterpret_cast<const FakeTag*>(t)->enabled; };
        Env::resolveOwner = [](const Handle& h) {
            return h.getId() >= 0 ? reinterpret_cast<Entity*>(&ownerToken) : nullptr;
        };
        Env::worldOcTree = [] { return worldTree; };
        Env::tickCount = [] { return tick; };
        worldTree = nullptr;
        tick = 0;
    }
    void TearDown() override {
        Env::tagPose = saved.tagPose;
        Env::tagEnabled = saved.tagEnabled;
        Env::resolveOwner = saved.resolveOwner;
        Env::worldOcTree = saved.worldOcTree;
        Env::tickCount = saved.tickCount;
        Env::timeInTick = saved.timeInTick;
        worldTree = nullptr;
    }

    struct Saved {
        decltype(Env::tagPose) tagPose;
        decltype(Env::tagEnabled) tagEnabled;
        decltype(Env::resolveOwner) resolveOwner;
        decltype(Env::worldOcTree) worldOcTree;
        decltype(Env::tickCount) tickCount;
        decltype(Env::timeInTick) timeInTick;
    } saved;

    static inline int ownerToken = 0;
    static inline MCore::MCollision::MOcTree* worldTree = nullptr;
    static inline int tick = 0;
};

// A skin of one sphere child of radius r, placed at p (children follow,
// since the owner handle resolves).
inline MCore::MSmartPtr<MCore::MCollision::MCollisionSkin>
sphereSkin(const MMath::MVector3& p, float r, int id = 1,
           MCore::MCollision::_CSType kind = MCore::MCollision::CS_DETAIL) {
    using namespace MCore::MCollision;
    MCore::MSmartPtr<MCollisionSkin> skin(new MCollisionSkin(Handle(id, id), kind));
    skin->AddChild(new MSphere(r));
    skin->SetTransform(MMath::MQuat(), p);
    skin->Update();
    return skin;
}
