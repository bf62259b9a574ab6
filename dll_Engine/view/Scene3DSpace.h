#pragma once

// The 3D scene of a play: draws the world each frame and answers the world's
// spatial questions.
//
// A frame: the camera's modelview, the renderer's camera and frustum, the
// sky (box, billboards, dust) without depth test, the lights (the world's
// light entities, or the background's), then every drawable entity of the
// realm with a body becomes a PVS entry, culled when its sphere is outside
// the frustum; the entries are drawn nearest first through the renderer's
// drawSceneObject. The shared visible list is valid until the next display.
//
// The queries (nearest entity, entities in a radius, collisions) read the
// current pose records only and use no graphics, so they work headless.

#include "graphics/Billboard.h"
#include "graphics/DebugSwitch.h"
#include "graphics/Light.h"
#include "graphics/PVS.h"
#include "graphics/ResourceHandle.h"
#include "graphics/Scene.h"

#include <vector>

class ITexture;
class World;

// The billboards that share one texture.
struct BillboardGroup {
    int count = 0;
    ResourceHandle<ITexture> texture;
    Billboard* items = nullptr;
};

class Scene3DSpace : public Scene {
public:
    static const int MAX_BACKGROUND_LIGHTS = 3;
    static const int NUM_DUST = 500;

    explicit Scene3DSpace(World* world);
    ~Scene3DSpace() override;

    bool init() override;
    void displayEntity(Entity* entity, float angleY, float angleX, int x, int y, int width, int height,
                       float alpha) override;
    void display(int realm, Camera* camera, bool backgroundLights, int player, int x, int y, int width,
                 int height) override;
    void display(int realm, Camera* camera, bool backgroundLights, int player, int width,
                 int height) override;
    Entity* nearestEntityTo(Entity* entity, Filter* filter) override;
    int entitiesInRadius(Group* group, float* centre, float radius, Filter* filter) override;
    // Always null.
    Entity* castRay(Entity* entity, float* from, float* to) override;
    // Sends "MSG_Collision" to entity from every entity it overlaps; 0.
    int testCollision(Entity* entity) override;

    void setLights(int realm);
    void drawObjects(Camera* camera, std::vector<PVS>& list);
    // Asks every effect of the shown entities whether it is drawn and draws
    // those that are through the scene's particle mesh.
    void drawEffects(Camera* camera, const std::vector<PVS>& list);
    void setDrawDistance(float d) { drawDistance = d; }

    // The sky of a background folder; null switches the background off.
    void setBackground(const char* folder);
    void drawBackground(Camera* camera, bool useBackgroundLights);
    bool isBackgroundActive() const { return backgroundActive; }
    int getNumBackgroundLights() const { return numBackgroundLights; }
    const Light& getBackgroundLight(int i) const { return backgroundLights[i]; }
    float getFogStart() const { return fogStart; }
    float getFogEnd() const { return fogEnd; }

    void toggleBillboardDrawing() { billboardDrawing = !billboardDrawing; }
    void toggleBillboardEscaping() { billboardEscaping = !billboardEscaping; }
    void toggleBillboardRotating() { billboardRotating = !billboardRotating; }
    void toggleBillboardOutlining() { billboardOutlining = !billboardOutlining; }
    float getBillboardDistanceFactor() const { return billboardDistanceFactor; }
    void scaleBillboardDistanceFactor(float x) { billboardDistanceFactor *= x; }
    void scaleBillboardDispersalFactor(float x) { billboardDispersal *= x; }
    int getNumBillboardGroups() const { return numGroups; }
    const BillboardGroup* getBillboardGroup(int i) const {
        return i >= 0 && i < numGroups ? &groups[i] : nullptr;
    }
    float getInnerRadius() const { return innerRadius; }

    // Where a billboard is drawn for a camera at c (the escaping offset
    // already applied): its centre, turn and half sizes.
    void placeBillboard(const Billboard& b, const float* c, float* centre, float* orientation,
                        float* halfWidth, float* halfHeight) const;
    // The camera offset the billboards are drawn from (parallax fading with distance).
    void escapedCamera(const float* cameraPosition, float* out) const;

    // The frame's visible entities and the dust, shared by all scenes.
    static std::vector<PVS>& visibleList();
    static const float (*dust())[3];
    // A dust point moved by whole multiples of 400 to lie nearest p.
    static void nearestDust(const float* point, const float* p, float* out);

private:
    Scene3DSpace(const Scene3DSpace&) = delete;
    Scene3DSpace& operator=(const Scene3DSpace&) = delete;

    void drawBackgroundBox(const float* position);
    void drawBackgroundBillboards(Camera* camera);
    void drawDust(const float* p);
    void initBackgroundBillboards(const char* folder);
    void clearBackgroundBillboards();
    bool readLights(const char* folder);
    void compileSkyBox(bool skyboxFix);
    void drawBounds(const Entity* e, const PVS& pvs);

    World* world;
    float drawDistance;
    bool backgroundActive;
    bool billboardDrawing;
    bool billboardEscaping;
    bool billboardRotating;
    bool billboardOutlining;
    float billboardDistanceFactor;
    float billboardDispersal;
    BillboardGroup* groups;
    int numGroups;
    float innerRadius;
    int numBackgroundLights;
    Light* backgroundLights;
    unsigned backgroundList;
    ResourceHandle<ITexture> envMap;
    ResourceHandle<ITexture> skyFaces[6];
    float fogColor[4];
    float fogStart;
    float fogEnd;

    DebugSwitch drawBoundBoxes{"dbgDrawBoundBoxes", false};
    DebugSwitch updateEffectMesh{"dbgUpdateEffectMesh", true};
    DebugSwitch drawObjectsSwitch{"dbgDrawObjects", true};
    DebugSwitch drawSpheres{"dbgDrawSpheres", false};
    DebugSwitch drawBackgroundSwitch{"dbgDrawBackground", true};
};
