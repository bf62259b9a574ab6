/*
 * Lets scene tests run without real drawing: a renderer records what it is handed, and a world
 * gets the scene attached to it. SetUp writes the ship's body files, registers the light class and
 * hooks the renderer into fw before the scene is built and passed to the world. Tests then create
 * entities with make, call the scene and read the renderer's vectors. Those vectors only grow, so
 * a test that wants the output of one call clears them first.
 */
#pragma once

#include "world/tests/WorldFixture.h"

#include "view/Camera.h"
#include "graphics/GraphicsObject.h"
#include "graphics/Light.h"
#include "graphics/Plane.h"
#include "view/Scene3DSpace.h"
#include "graphics/memory/MemoryRenderer.h"
#include "world/LightEntity.h"

#include <string>
#include <vector>

// A memory renderer that keeps what the scene hands it, with a view box of
// x and y in -100..100 and z in -1000..-1 (a camera at the origin looking
// along -z).
class RecordingRenderer : public MemoryRenderer {
public:
    RecordingRenderer() {
        const float n[6][4] = {{1, 0, 0, 100},  {-1, 0, 0, 100}, {0, 1, 0, 100},
                               {0, -1, 0, 100}, {0, 0, -1, -1},  {0, 0, 1, 1000}};
        // A point is inside where a*x + b*y + c*z + d is not negative: z = -50 gives 50 - 1 = 49
        // on the near plane and -50 + 1000 = 950 on the far one.
        for (int i = 0; i < 6; ++i) {
            box[i].a = n[i][0];
            box[i].b = n[i][1];
            box[i].c = n[i][2];
            box[i].d = n[i][3];
        }
    }
    Plane* getFrustumPlanes() override { return box; }
    // Stored by value, so a later change to the caller's light cannot alter the recorded one.
    void setLight(int index, Light* light) override { lights.push_back({index, *light}); }
    void drawSceneObject(GraphicsObject* o) override { drawn.push_back(o); }
    void setCamera(Camera* c) override { camera = c; }
    void drawObjectWithMode(int mode, GraphicsObject* o) override { withMode.push_back({mode, o}); }

    Plane box[6];
    std::vector<std::pair<int, Light>> lights;
    std::vector<GraphicsObject*> drawn;
    std::vector<std::pair<int, GraphicsObject*>> withMode;
    Camera* camera = nullptr;
};

// A world whose "ship" prototype has a body with one graphics object (radius
// 1), a memory renderer that records, and the scene.
class SceneTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        tree.write("data/bodies/ship/ship.body", "ship.skel\nship.phys\nnone\nship.graph\nnone\n");
        tree.write("data/bodies/ship/ship.graph",
                   "1\ngraphicsSector\n3\n\t../data/bodies/ship/hull.gobj\n1\n0\nend\n");
        tree.write("data/bodies/ship/hull.gobj", "gobj 11\nhull\n-1.4 0 0 1 1 1\n");
        ObjectFactory::instance()->registerClass("LightEntity", "SpecificEntity", [](void* a) -> void* {
            return new LightEntity(static_cast<SpecificParams*>(a)->entity);
        });
        fw->renderer = &renderer;
        scene = new Scene3DSpace(world);
        scene->init();
        world->setScene(scene);
    }
    void TearDown() override {
        // The renderer is a member of this fixture, so the framework lets go of it before the
        // world is taken down.
        fw->renderer = nullptr;
        WorldTest::TearDown();
    }

    Entity* make(uint32_t type, float x, float y, float z, int realm = 0,
                 const char* kind = "RecordingKind") {
        EntityParams p = shipParams();
        p.type = type;
        p.realm = realm;
        p.specificClass = kind;
        p.aiScriptClass = nullptr;
        // pos is local, so the pointer put into p is good only until make returns, which covers
        // the createEntity call.
        const float pos[3] = {x, y, z};
        p.position = pos;
        Entity* e = world->createEntity(&p, nullptr);
        EXPECT_NE(e, nullptr);
        return e;
    }

    RecordingRenderer renderer;
    Scene3DSpace* scene = nullptr;
    Camera camera;
};
