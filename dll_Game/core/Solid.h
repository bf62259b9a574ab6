#pragma once

#include "core/SpecificKinds.h"
#include "core/EffectBatch.h"
#include "foundation/Handle.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "world/SpecificEntity.h"

#include <cstdint>

class Entity;
class File;
class Tag;

// A solid body of the world: planet or asteroid. It keeps hit points and
// explodes with an effect, takes its collision volumes from its body's tags,
// plays dust and shrinks while a ship is carved out of it, and carries a
// minimap icon.
class Solid : public SpecificEntity {
public:
    // Materials, as the ships have them.
    enum Material : int32_t { ORGANID = 1, METAL = 2, STONE = 3, ICE = 4 };
    // Effect slots; -1 names both.
    enum { DUST = 1, EXPLOSION = 2, ALL_SLOTS = -1, NUM_SLOTS = 3 };
    // Kind of the "Surface" tags in the entity's tag list.
    enum { SURFACE_TAG = 0 };
    enum { MSG_DIE = 1, MSG_TAKE_DAMAGE = 6 };
    static constexpr const char* DUST_EFFECT = "asteroid_producing_dust";
    static constexpr const char* EXPLOSION_EFFECT = "asteroid_explode";

    // The create function registered under "Solid".
    static void* create(void* specificParams);
    // The solid of an entity of type 512, else null.
    static Solid* of(Entity* e);
    // The six definition lines, the icon, the effects and the tags; null
    // (with the field message) when a line does not read.
    static Solid* loadDefinition(Entity* owner, File* file);

    explicit Solid(Entity* owner) : SpecificEntity(owner) { kinds |= SpecificKinds::SOLID; }
    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer* instanceParams) override;
    int checkInstanceParams(const TextBuffer*, void*) override { return -1; }
    // The game's kinds save nothing of their own.
    bool saveState(File*) override { return true; }
    void formInstanceParams(TextBuffer* out) override;
    void update() override;

    // A carving begins: the radius it shrinks from.
    void captureRadius();
    void setSizeFactor(float f) { sizeFactor = f; }
    void startDustEffect() { startEffect(DUST, nullptr, -1, nullptr); }
    // The dust stops with the last carving; the shrunken size stays once no
    // carving and no carving ship remain.
    void endCarving();
    void startEffect(int slot, const Handle* target, int32_t targetTag, const float* point);
    void stopEffects(int slot);
    void explode();
    // The body's "Surface" and "CollisionElipsoid" tags.
    void loadCollisionTags();

    float baseScale = 1.0f;
    // The share of the full size a carving still leaves.
    float sizeFactor = 1.0f;
    EffectBatch effects[NUM_SLOTS];
    int32_t dustStarts = 0;
    // 0 intact, 1 exploded and waiting for the entity's effects to end.
    int32_t destroyed = 0;
    bool onMinimap = false;
    bool destructible = true;
    bool carvable = true;
    int32_t startHP = 100;
    float hitPoints = 100.0f;
    bool isPlanet = false;
    ResourceHandle<ITexture> minimapIcon;
    // The ship being carved out of this solid; the null handle when none.
    Handle carvingShip;
    int32_t material = STONE;
    float capturedRadius = 0.0f;
};
