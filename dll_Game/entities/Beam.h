#pragma once

#include "entities/WeaponEntity.h"
#include "foundation/TRecycled.h"

// A ray from the shot to its target: it waits, grows to the target, hits in
// cycles while active and shrinks when it dies.
class Beam : public TRecycled<Beam, WeaponEntity> {
public:
    enum State { START = 0, PREPARING = 1, LENGTHENING = 2, ACTIVE = 3, DYING = 4 };
    enum FieldIndex {
        PREPARE_TIME,
        LENGHTEN_SPEED,
        FIRE_ONCE,
        RUN_TIME_FIELDS,
        CYCLE_AGE,
        ACTIVE_AGE,
        LENGTH,
        FIRED
    };
    enum { NUM_FIELDS = 8, NUM_DEFINITION_FIELDS = 3 };
    enum Event { PREPARE = 1, BIRTH = 2, HIT_FRIEND = 4, HIT_ENEMY = 8, DEATH = 16 };
    // Time between two hits of an active beam.
    static constexpr float CYCLE = 0.1f;

    static const char* const fieldNames[NUM_FIELDS + 1];
    static const char* getClassName() { return "Game.Beam"; }
    // The create function registered under "Beam".
    static void* create(void* specificParams);

    explicit Beam(Entity* owner);
    Beam(const Beam& proto, Entity* owner);

    SpecificEntity* clone(Entity* newEntity) override;
    void moveSpecific() override;
    void update() override;
    int parseEvent(const char* word) override;
    Field* getFields(int* total, int* definitionCount) override;
    const char* const* getFieldNames() override { return fieldNames; }
    void stateFields(StateFields& v) override;
    virtual void fireEvent(int event, Handle target, int32_t tag, const float* point);
    virtual void dumpFields();

    void die();
    float value(int field) const { return fields[field].real.value; }

    int32_t state = START;
    Field fields[NUM_FIELDS];

private:
    void initKinds();
};
