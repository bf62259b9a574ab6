/*
 * Gives every kind of entity neutral defaults, so that a derived kind overrides only what it
 * needs. The one default with real work is pollEvent, which compares who is in range now with the
 * set kept by the caller, leaves the differences in the messenger as result events and answers
 * their number. The set is reached only through readSet and writeSet, which prefer the installed
 * functions and otherwise take it as a Group.
 */
#include "world/SpecificEntity.h"

#include "framework/Framework.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/Messenger.h"
#include "world/World.h"

void (*SpecificEntity::readRangeSet)(void*, Group*) = nullptr;
void (*SpecificEntity::writeRangeSet)(void*, const Group&) = nullptr;

SpecificEntity::~SpecificEntity() {}

int SpecificEntity::initInstance(const TextBuffer*) {
    return -2;
}
int SpecificEntity::checkInstanceParams(const TextBuffer*, void*) {
    return -1;
}
void SpecificEntity::formInstanceParams(TextBuffer*) {}
void SpecificEntity::detect() {}
void SpecificEntity::moveSpecific() {}
void SpecificEntity::update() {}
void SpecificEntity::advance() {}

void SpecificEntity::present() {}
int SpecificEntity::getCollisionTagSet() {
    return -1;
}
void SpecificEntity::hook() {}
void SpecificEntity::touchPrototype() {}

namespace {
void readSet(void* set, Group* out) {
    if (SpecificEntity::readRangeSet)
        SpecificEntity::readRangeSet(set, out);
    else if (set)
        *out = *static_cast<Group*>(set);
}

void writeSet(void* set, const Group& in) {
    if (SpecificEntity::writeRangeSet)
        SpecificEntity::writeRangeSet(set, in);
    else if (set)
        *static_cast<Group*>(set) = in;
}
} // namespace

// Entered or left since the previous poll of the same waiting script: the
// entities in range now (this one excluded, of the mask's kinds) against the
// set the script kept from its previous poll.
int SpecificEntity::pollEvent(int eventId, void* a, void* b) {
    if (eventId != EVENT_ENTERED_RANGE && eventId != EVENT_LEFT_RANGE)
        return 0;
    World* world = World::current();
    Messenger* messenger = Framework::framework ? Framework::framework->messenger : nullptr;
    // Leaving here changes neither the caller's set nor the messenger's results.
    if (!entity || !entity->hasBody() || !a || !world || !messenger)
        return 0;
    const RangeQuery* query = static_cast<const RangeQuery*>(a);
    float centre[3];
    entity->getPosition(centre, 1);
    Group found;
    world->entitiesInRadius(&found, centre, query->radius, nullptr);
    Group now;
    for (int i = 0; i < found.getSize(); ++i) {
        Entity* e = found.getEntity(i);
        // One shared bit is enough: a mask of 6 accepts types 2 and 4 but not 1.
        if (e && e != entity && (e->getType() & uint32_t(query->typeMask)) != 0)
            now.add(e->getHandle());
    }
    Group before;
    readSet(b, &before);
    messenger->clearResultEvents();
    // With A and B before and B and C now, the entered event reports C and the left event A. An
    // empty earlier set makes everyone in range count as entered.
    if (eventId == EVENT_ENTERED_RANGE) {
        for (int i = 0; i < now.getSize(); ++i) {
            const Handle h = now.getMember(i);
            if (!before.isMember(h))
                messenger->addResultEvent(eventId, &h);
        }
    } else {
        for (int i = 0; i < before.getSize(); ++i) {
            Handle h = before.getMember(i);
            // A member that no longer exists is not reported as having left.
            if (!now.isMember(h) && world->getEntity(h))
                messenger->addResultEvent(eventId, &h);
        }
    }
    // Stored even when nothing changed, as the base of the next poll.
    writeSet(b, now);
    return messenger->getEventCollection().getSize();
}
