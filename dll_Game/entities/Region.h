#pragma once

#include "core/SpecificKinds.h"
#include "world/Group.h"
#include "world/SpecificEntity.h"

#include <cstdint>

class File;

// An invisible sphere of a world's set file that notices which ships are
// inside it from tick to tick, for mission scripts and the computer player.
class Region : public SpecificEntity {
public:
    enum Kind : int32_t { UNSPECIFIED = 0, ALIEN_OUTPOST = 1, UNIT_GROUP = 2, RALLY_POINT = 3 };
    enum {
        EVENT_SHIP_ENTERED = 4,
        EVENT_SHIP_LEFT = 5,
        EVENT_SHIP_ENTERED_SPECIFIC = 83,
        EVENT_SHIP_LEFT_SPECIFIC = 84
    };
    static const char* const KIND_NAMES[4];

    // The create function registered under "Region".
    static void* create(void* specificParams);
    static Region* of(Entity* e);

    explicit Region(Entity* owner) : SpecificEntity(owner) { kinds |= SpecificKinds::REGION; }
    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer* instanceParams) override;
    bool saveState(File*) override { return true; }
    void formInstanceParams(TextBuffer* out) override;
    int pollEvent(int eventId, void* a, void* b) override;
    void update() override;

    // At most once a tick: the ships inside now, and who came and went.
    void scan();

    Group inside;
    Group entered;
    Group left;
    int32_t lastScanTick = -1;
    int32_t type = UNSPECIFIED;
    bool respawn = true;
    float respawnTime = 3.0f;
};
