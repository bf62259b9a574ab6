#pragma once

#include "entities/WeaponEntity.h"
#include "foundation/TRecycled.h"
#include "world/PrototypeRef.h"

class Burst;

// An invisible carrier whose emitter spawns further shots over time.
class CarrierBurst : public TRecycled<CarrierBurst, WeaponEntity> {
public:
    enum { NAME_SIZE = 50 };
    // The prototype carrier entries with a spawning time create.
    static constexpr const char* PROTOTYPE = "carrier_burst";

    static const char* getClassName() { return "Game.CarrierBurst"; }
    // The create function registered under "CarrierBurst".
    static void* create(void* specificParams);

    explicit CarrierBurst(Entity* owner);
    ~CarrierBurst() override;

    SpecificEntity* clone(Entity* newEntity) override;
    void update() override;
    Field* getFields(int* total, int* definitionCount) override;
    const char* const* getFieldNames() override;
    void stateFields(StateFields& v) override;

    // A copy of the emitter and the prototype of the shots it spawns.
    void take(const Burst& from, const char* shotPrototype);
    void launch(const CarriedParams& firing, const Particle* from, const ParticleInfo* fromRecord,
                const ModifierState* ownerStates);

    Burst* emitter = nullptr; // owned
    char prototype[NAME_SIZE] = {};
    PrototypeRef shotPrototype;
};
