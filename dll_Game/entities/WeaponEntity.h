#pragma once

#include "core/WeaponEffectParams.h"
#include "foundation/Field.h"
#include "foundation/Handle.h"
#include "graphics/particles/CarriedParams.h"
#include "graphics/particles/ParticleInfo.h"
#include "view/particles/Particle.h"
#include "world/SpecificEntity.h"

#include <cstdint>

class Burst;
class File;
class StateFields;
class Tag;
struct EffectDefinition;
struct ModifierState;
struct PrototypeRef;
struct ParticleState;

// The kind of every weapon shot: it carries the firing context, follows one
// particle of its emitter, keeps its owner's modifier states and fires its
// own effect definition on its events. Beam, Projectile and CarrierBurst
// fill it in.
//
// The two arrays of modifier states are taken only when the owner has an
// active state: a shot of an owner without one reads the shared fresh
// array, with the same result and nothing copied.
struct SpecificParams;

class WeaponEntity : public SpecificEntity {
public:
    enum { STATE_MODE = 0, DEFINITION_MODE = 1 };
    // Descent limit of collectModifiers through carriers of carriers.
    enum { MAX_CARRIER_DEPTH = 8 };

    // Its bit in SpecificEntity::kinds (the ship has the one before).
    static const uint32_t KIND = 1u << 1;
    // The shot of an entity, its projectile, beam or carrier burst; null for
    // anything else.
    static WeaponEntity* of(SpecificEntity* s) {
        return s && (s->kinds & KIND) ? static_cast<WeaponEntity*>(s) : nullptr;
    }

    explicit WeaponEntity(Entity* owner);
    // The copy a clone makes of the prototype's shot.
    WeaponEntity(const WeaponEntity& proto, Entity* owner);
    ~WeaponEntity() override;

    int initInstance(const TextBuffer*) override { return -2; }
    int checkInstanceParams(const TextBuffer*, void*) override { return -1; }
    // The fields' states (nothing) and the closing "}".
    bool saveState(File* file) override;
    void formInstanceParams(TextBuffer*) override {}
    void detect() override {}
    void moveSpecific() override {}
    void update() override {}
    // The particle's states rotate at the end of the tick.
    void advance() override;
    int getCollisionTagSet() override { return -1; }
    void hook() override {}
    void touchPrototype() override;

    virtual void onLaunch() {}
    // The event bit of a keyword of the class; 0 unknown.
    virtual int parseEvent(const char*) { return 0; }
    virtual Field* getFields(int* total, int* definitionCount) = 0;
    virtual const char* const* getFieldNames() = 0;

    // Always true. Definition mode reads an optional "properties" block of
    // the definition fields, state mode all fields; then the name of the
    // effect definition (default "weapon/<prototype>") and the event masks
    // of its entries by this class's keywords.
    bool loadDefinition(File* file, int mode);
    // A new shot of a kind's create function reads its definition, then its
    // state; a broken definition is shown in a message box with the kind's
    // text ("...from file:\n<file>") and caption, and the shot is kept.
    static SpecificEntity* readNew(WeaponEntity* shot, const SpecificParams* p, const char* errorText,
                                   const char* caption);
    // Takes the context, the particle and its record (both may be null) and
    // the owner's modifier states (null: none), levels the fields, onLaunch.
    void launch(const CarriedParams& firing, const Particle* from, const ParticleInfo* fromRecord,
                const ModifierState* ownerStates);
    // Appends the modifiers of the enabled entries and, through carriers, of
    // the shots they carry; never more than capacity.
    void collectModifiers(int* count, int* indices, int capacity) const;

    // The shot's own states (adapted to its type; a block is taken for
    // them) and the owner's copy; never null.
    ModifierState* getStates();
    const ModifierState* getOwnerStates() const;
    // The definition fired on events, or null.
    EffectDefinition* getDefinition() const;

    // The exact state of a shot in flight, one field list for the save, the
    // load and the digest: its particle and record, firing context, modifier
    // states and the ship it sits on. The kinds add their own.
    virtual void stateFields(StateFields& v);

    // Fires every entry of the definition whose mask shares a bit with event.
    void fireDefinition(int event, CarriedParams& firing);

    // A shot whose particle follows a ship sits on that ship: it joins the
    // ship's attached shots at launch and leaves them when it dies or is
    // removed. A swap of places hands it to the other ship (moveTo).
    void attach();
    void detach();
    void moveTo(Handle bearer) { attachedTo = bearer; }
    Handle getAttachedTo() const { return attachedTo; }

    // The shot's copies of modifier states (pooled).
    struct StateBlock;

    bool launched = false;
    bool leftOwner = false;
    Particle particle;
    ParticleInfo record;
    CarriedParams context;
    int32_t effectDefinition = -1;
    float hitPoints = 100.0f;

protected:
    // Removes the shot's entity, off the ship it sits on first.
    void remove();

    // The main physics object's three records from one particle state and
    // the instance scale from its size.
    void place(const ParticleState& state);
    // The next record only (the step of one tick).
    void placeNext(const ParticleState& state);
    // One step of the particle, as its emitter would update it alone.
    void stepParticle();
    // Clears the definition fields' modifications and runs the active
    // modifiers of the shot's states.
    void runModifiers(Field* fields, int definitionCount);
    // The messages of this tick nobody has handled yet, in list order.
    template <class F> void forNewMessages(F handle);
    static Entity* find(Handle h);
    // The position of a tag of the entity's tag list at the current tick,
    // else the entity's position; false without the entity.
    static bool targetPosition(Handle target, int32_t tag, float* out);
    // (0, 0, 1) turned by q.
    static void forward(const Quaternion& q, float* out);

private:
    // The modifier states it copied of its owner (none: it reads the fresh ones).
    void modifierFields(StateFields& v);
    void collectInto(int* count, int* indices, int capacity, int depth) const;

    StateBlock* stateBlock = nullptr; // owned, null: every state fresh
    Handle attachedTo;                // the ship whose attached shots hold this one
};

// Spawns one shot of prototype for every particle the emitter yielded in
// its last advance (the particles are freed), launched with context, each
// particle and its record and ownerStates; the entity takes realmFrom's
// realm when it exists. The number spawned; last the last shot's handle.
// ref keeps the prototype found by its name.
int spawnShots(Burst& emitter, PrototypeRef& ref, const char* prototype, int party, Handle creator,
               const CarriedParams& context, const ModifierState* ownerStates, Entity* realmFrom,
               Handle* last);

#include "graphics/physics/SimClock.h"
#include "world/Entity.h"
#include "world/Message.h"

template <class F> void WeaponEntity::forNewMessages(F handle) {
    const int now = SimClock::tickCount();
    for (Message* m = entity ? entity->getMessages() : nullptr; m && m->tickNo <= now; m = m->next)
        if (m->tickNo == now && m->tag == 0)
            handle(*m);
}
