/*
 * Creates and finds start positions and reads and writes their two instance lines, blood first and
 * set name second. initInstance and formInstanceParams must agree on that order and on the names.
 */
#include "entities/StartPos.h"

#include "core/InstanceLines.h"
#include "foundation/NamedValueLine.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/SpecificParams.h"

#include <cstring>

using instancelines::line;
using instancelines::put;

void* StartPos::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    return p && p->entity ? static_cast<SpecificEntity*>(new StartPos(p->entity)) : nullptr;
}

StartPos* StartPos::of(Entity* e) {
    SpecificEntity* s = e ? e->getSpecific() : nullptr;
    // The constructor sets this kind bit, which is what makes the static cast valid without a
    // dynamic one.
    return s && (s->kinds & SpecificKinds::START_POS) ? static_cast<StartPos*>(s) : nullptr;
}

SpecificEntity* StartPos::clone(Entity* newEntity) {
    StartPos* copy = new StartPos(newEntity);
    copy->bloodInStation = bloodInStation;
    std::memcpy(copy->substituteSetName, substituteSetName, sizeof substituteSetName);
    return copy;
}

// Returns -1 when both lines were read, else the index of the line that failed. Without a text it
// takes the defaults, 30000 blood and an empty name.
int StartPos::initInstance(const TextBuffer* in) {
    if (!in) {
        bloodInStation = DEFAULT_BLOOD;
        substituteSetName[0] = 0;
        return -1;
    }
    // Read into a local first, so a failing line leaves the present blood unchanged.
    int blood = 0;
    if (!loadInt(line(in, 0), "bloodInStation", blood, false))
        return 0;
    bloodInStation = blood;
    if (!loadString(line(in, 1), "substituteSetName", substituteSetName, false))
        return 1;
    return -1;
}

void StartPos::formInstanceParams(TextBuffer* out) {
    put(out, "bloodInStation %d", bloodInStation);
    put(out, "substituteSetName \"%s\"", substituteSetName);
}

void StartPos::touchPrototype() {
    if (entity && entity->isPrototype())
        entity->makePrototypePinned();
}
