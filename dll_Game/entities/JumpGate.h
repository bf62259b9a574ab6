#pragma once

#include "core/EffectBatch.h"
#include "foundation/Handle.h"
#include "world/Group.h"
#include "world/SpecificEntity.h"

#include <cstdint>

class Entity;
class File;

// The gate through which missions bring ships into a map and take them out.
// It keeps its flags, its passage slots and the ships that went through; the
// ships' behaviour flies the passages.
class JumpGate : public SpecificEntity {
public:
    enum Flag : uint32_t {
        ENABLED = 1u << 0,
        VISIBLE = 1u << 1,
        DRAW_EFFECTS = 1u << 2,
        CLICKABLE = 1u << 3,
        CLEARED = 1u << 4,
        EJECT_GATE = 1u << 5
    };
    // The kind bit of a gate among the game's kinds (a ship's is bit 0, a
    // shot's bit 1).
    static const uint32_t KIND = 1u << 2;
    enum Effect { EFF_ENABLED = 0, EFF_DISABLED = 1, EFF_JUMP_IN = 2, EFF_JUMP_FROM = 3, NUM_EFFECTS = 4 };
    enum { EVENT_UNIT_ACTIVITY = 57 };
    enum { MSG_ORDER = 3, MSG_QUEUE_ORDER = 4 };
    enum { ORDER_MOVE_TO_ENTITY_EXCLUSIVE = 4, ORDER_JUMP_FROM_GATE = 9 };
    static constexpr float EXIT_DISTANCE = 250.0f;
    static constexpr float EJECT_DISTANCE = 600.0f;
    static constexpr float NEAR_DISTANCE = 300.0f;
    static const char* const EFFECT_KEYS[NUM_EFFECTS];

    // The effect definitions of the four gate effects, shared by every gate;
    // -1 none.
    static int32_t effectIndices[NUM_EFFECTS];

    // The create function registered under "JumpGate".
    static void* create(void* specificParams);
    static JumpGate* of(Entity* e);
    // The definition lines; null (with the field message) when one of the
    // six flag lines does not read.
    static JumpGate* loadDefinition(Entity* owner, File* file);

    // Enabled, visible and drawing its effects; registered for event 57.
    explicit JumpGate(Entity* owner);
    ~JumpGate() override;
    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer* instanceParams) override;
    bool saveState(File*) override { return true; }
    void formInstanceParams(TextBuffer* out) override;
    void update() override;

    bool isEnabled() const { return flags & ENABLED; }
    bool isClickable() const { return flags & CLICKABLE; }
    bool isEjectGate() const { return flags & EJECT_GATE; }
    void setEnabled(bool on) { setFlag(ENABLED, on); }
    void setClickable(bool on) { setFlag(CLICKABLE, on); }
    void setEjectGate(bool on) { setFlag(EJECT_GATE, on); }
    // Changes nothing: the gate's visibility flag is data only.
    void setVisible(bool) {}
    const float* getExitPoint();
    bool isExitPointStale() const { return exitPointStale; }
    // Within 300 units (inclusive) of the exit point.
    bool isShipNear(Entity* ship) const;
    bool canShipJump(Entity* ship) const;
    bool isSlotFree(int slot) const;
    bool occupySlot(int slot, const Handle& ship);
    void freeSlot(int slot, const Handle& ship);
    void freeSlots(const Handle& ship);
    void addPassedShip(const Handle& ship);
    bool hasShipPassed(const Handle& ship) const { return passedShips.isMember(ship); }
    Group getPassedShips() const { return passedShips; }
    // The ship takes no modifiers and no damage while it passes; cancelJump
    // undoes it.
    void beginJump(Entity* ship);
    void cancelJump(Entity* ship);
    void startEffect(int effect, const Handle* target, int32_t targetTag, const float* point);
    void sendDepartureOrder(Entity* ship, int definiteOrder, bool stacked);
    void sendArrivalOrder(Entity* ship, int definiteOrder, const Handle& target);

    uint32_t flags = ENABLED | VISIBLE | DRAW_EFFECTS;
    int32_t catchRadius = 0;
    Group passedShips;
    bool exitPointStale = true;
    int32_t pauseCount = 0;
    float exitPoint[3] = {0, 0, 0};
    int32_t enabledStarts = 0;
    int32_t disabledStarts = 0;
    Handle passageSlots[2];
    EffectBatch effects[NUM_EFFECTS];
    bool removePassedShips = false;

private:
    void setFlag(uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }
    void computeExitPoint();
};
