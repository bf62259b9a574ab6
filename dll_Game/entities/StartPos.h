#pragma once

#include "core/SpecificKinds.h"
#include "world/SpecificEntity.h"

#include <cstdint>

class File;

// A start position of a world's set file: the blood a party's station starts
// with there, and the name of a set to spawn in place of the usual one.
class StartPos : public SpecificEntity {
public:
    enum { NAME_SIZE = 100, DEFAULT_BLOOD = 30000 };

    // The create function registered under "StartPos".
    static void* create(void* specificParams);
    static StartPos* of(Entity* e);

    explicit StartPos(Entity* owner) : SpecificEntity(owner) { kinds |= SpecificKinds::START_POS; }
    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer* instanceParams) override;
    bool saveState(File*) override { return true; }
    void formInstanceParams(TextBuffer* out) override;
    void touchPrototype() override;

    int32_t bloodInStation = 0;
    char substituteSetName[NAME_SIZE] = {};
};
