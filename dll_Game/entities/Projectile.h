#pragma once

#include "entities/WeaponEntity.h"
#include "foundation/TRecycled.h"

// A body that flies along its particle and hits what it meets: in sphere
// mode (collision type 1) every ship it overlaps, otherwise the first thing
// on its path.
class Projectile : public TRecycled<Projectile, WeaponEntity> {
public:
    enum State { FLYING = 0, DEAD = 1 };
    enum FieldIndex { ON_HIT_DIES, CYCLE_LENGTH, RUN_TIME_FIELDS, CYCLE_AGE };
    enum { NUM_FIELDS = 4, NUM_DEFINITION_FIELDS = 2 };
    enum Event { HIT_SELF = 1, HIT_FRIEND = 2, HIT_ENEMY = 4, HIT_POINT = 8, BIRTH = 16, DEATH = 32 };
    // A projectile leaves its owner only after this age.
    static constexpr float LEAVE_AGE = 3.0f;

    static const char* const fieldNames[NUM_FIELDS + 1];
    static const char* getClassName() { return "Game.Projectile"; }
    // The create function registered under "Projectile".
    static void* create(void* specificParams);

    explicit Projectile(Entity* owner);
    Projectile(const Projectile& proto, Entity* owner);

    SpecificEntity* clone(Entity* newEntity) override;
    void detect() override;
    void moveSpecific() override;
    void update() override;
    void onLaunch() override;
    int parseEvent(const char* word) override;
    Field* getFields(int* total, int* definitionCount) override;
    const char* const* getFieldNames() override { return fieldNames; }
    void stateFields(StateFields& v) override;
    virtual void fireEvent(int event, Handle target, int32_t tag, const float* point);
    virtual void dumpFields();

    void die(int event, Handle at, const float* point);
    // Whether a ray-mode hit counts this entity.
    bool counts(Entity* e) const;

    int32_t state = FLYING;
    Field fields[NUM_FIELDS];
    bool clearedOnClone = false;
    float hitPoint[3] = {0, 0, 0};
    int32_t hiddenObjects = 0;
    bool mayHitGrowing = false;
    // Counted in the target ship's incoming shots.
    bool incoming = false;

private:
    void initKinds();
    void collide(const Message& m);
    void detectWithoutTree();
    // The point a homing particle flies to, false when it flies to none.
    bool aimPoint(float* out) const;
};
