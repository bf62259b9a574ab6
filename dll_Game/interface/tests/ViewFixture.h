#pragma once

#include "InterfaceFixture.h"

#include "foundation/collision/MBox.h"
#include "foundation/math/MMatrix.h"
#include "foundation/math/MQuat.h"
#include "view/PolarCamera.h"
#include "interface/MCameraManager.h"
#include "world/Entity.h"

// A match with the camera controller's camera and a play area of 2000 x
// 2000 about the origin (and 2000 high), its octree the world's.
class ViewTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        delete MCameraManager::Instance();
        MCameraManager::Instance()->Init(0);
        // The world's play area is made from an entity's sphere: one that
        // goes again once the octree stands.
        const float origin[3] = {0, 0, 0};
        Entity* area = spawn("solid", -1, origin, 350.0f);
        tick();
        areaRadius = area->getRadius();
        world->SetGamePlayArea(area);
        area->setState(Entity::DEAD);
        tick();
        box = MCore::MSmartPtr<MCore::MCollision::MBox>(new MCore::MCollision::MBox(
            MMath::MVector3(-1000, -1000, -1000), MMath::MVector3(1000, 1000, 1000)));
        gui->SetGamePlayArea(box);
    }
    void TearDown() override {
        delete MCameraManager::Instance();
        InterfaceTest::TearDown();
    }

    PolarCamera* camera() { return MCameraManager::Instance()->GetCurrentCamera(); }
    // The camera at a point, looking along dir with a level right axis
    // (a.Cross(b) is b x a).
    void place(const MMath::MVector3& at, const MMath::MVector3& dir) {
        const MMath::MVector3 back = -dir.Normalized();
        MMath::MVector3 right = back.Cross(MMath::MVector3(0, 1, 0));
        right.Normalize();
        const MMath::MVector3 up = right.Cross(back);
        MMath::MMatrix m;
        m.Init(right, up, back, MMath::MVector3(0, 0, 0));
        MMath::MQuat q;
        q.FromMatrix(m);
        const Quaternion o(q);
        const float p[3] = {at.x, at.y, at.z};
        camera()->pose.set(p, nullptr, &o, nullptr, 1.0f);
    }
    // A ship of that party at a point, seen by every party.
    Entity* seenShip(int party, float x, float y, float z, int category = 1, const char* proto = "ship") {
        const float at[3] = {x, y, z};
        Entity* e = ship(party, category, at, 8, proto);
        return e;
    }
    void seeAll() {
        const int it = world->openIterator(nullptr);
        while (Entity* e = world->nextEntity(it))
            for (int p = 0; p < 4; ++p)
                e->setVisibility(p, 1.0f);
        world->closeIterator(it);
    }

    MCore::MSmartPtr<MCore::MCollision::MBox> box;
    float areaRadius = 0.0f;
};
