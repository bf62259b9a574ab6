/*
 * Tracks which ships are within an entity's radius and reports the changes in two ways: update
 * broadcasts events to listeners, and pollEvent fills the messenger's result list for one region.
 * Both rely on scan, which compares the ships found now with those of the previous scan and keeps
 * the differences in shared lists. Since scan works at most once per tick, whichever caller comes
 * first does the search and later ones in that tick read the same lists.
 */
#include "entities/Region.h"

#include "core/InstanceLines.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "graphics/physics/SimClock.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"
#include "world/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using instancelines::line;
using instancelines::put;

namespace {

Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

// Regions and carriers are seen only in the editor.
void hideUnlessEditing(Entity* e) {
    if (Framework::framework && Framework::framework->getEditMode())
        return;
    if (Body* body = e ? e->getBody() : nullptr)
        if (GraphicsObject* g = body->getGraphicsObject(0))
            g->setDrawable(false);
}

} // namespace

// Indexed by Kind in both directions, for reading and writing, so the order must follow the enum.
const char* const Region::KIND_NAMES[4] = {"unspecified", "alien_outpost", "unit_group", "rally_point"};

// Without a definition file no region is made, though nothing is read from it here.
void* Region::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    return p && p->entity && p->definitionFile ? static_cast<SpecificEntity*>(new Region(p->entity))
                                               : nullptr;
}

Region* Region::of(Entity* e) {
    if (!e || !(e->getType() & EntityType::REGION))
        return nullptr;
    SpecificEntity* s = e->getSpecific();
    return s && (s->kinds & SpecificKinds::REGION) ? static_cast<Region*>(s) : nullptr;
}

// Nothing is copied: the clone starts with default settings and empty ship lists, and initInstance
// sets the rest.
SpecificEntity* Region::clone(Entity* newEntity) {
    return new Region(newEntity);
}

// Returns -1 on success or the index of the first bad line; lines before it have already taken
// effect. Lines may come in any order, and a repeated key keeps its last value.
int Region::initInstance(const TextBuffer* in) {
    hideUnlessEditing(entity);
    // Defaults are restored first, so a key left out of the text doesn't keep a value from an
    // earlier call.
    type = UNSPECIFIED;
    respawn = true;
    respawnTime = 3.0f;
    if (!in || in->getNumLines() == 0)
        return -1;
    for (int i = 0; i < in->getNumLines(); ++i) {
        const char* text = line(in, i);
        // An empty line ends the text: whatever follows it is ignored without an error.
        if (!text || text[0] == 0)
            return -1;
        char key[TextBuffer::LINE_CHARS] = {}, value[TextBuffer::LINE_CHARS] = {};
        if (std::sscanf(text, "%499s %499s", key, value) != 2)
            return i;
        if (std::strcmp(key, "type") == 0) {
            int kind = -1;
            for (int k = 0; k < 4; ++k)
                if (LineTokens::sameNoCase(value, KIND_NAMES[k]))
                    kind = k;
            if (kind < 0)
                return i;
            type = kind;
        } else if (std::strcmp(key, "respawn") == 0) {
            if (LineTokens::sameNoCase(value, "yes"))
                respawn = true;
            else if (LineTokens::sameNoCase(value, "no"))
                respawn = false;
            else
                return i;
        } else if (std::strcmp(key, "respawnTime") == 0) {
            char* end = nullptr;
            const float t = std::strtof(value, &end);
            // Only a value with no leading number fails: "abc" is refused, while "2.5s" gives 2.5.
            if (end == value)
                return i;
            respawnTime = t;
        } else {
            return i;
        }
    }
    return -1;
}

void Region::formInstanceParams(TextBuffer* out) {
    if (type >= UNSPECIFIED && type <= RALLY_POINT)
        put(out, "type %s", KIND_NAMES[type]);
    put(out, "respawn %s", respawn ? "yes" : "no");
    // Two decimals are kept, so 3.14159 comes back as 3.14 when the text is read again.
    put(out, "respawnTime %.2f", double(respawnTime));
}

// Changes are measured against the last scan, which may be many ticks old if nobody asked in
// between. On the first scan every ship already inside counts as entered. For example, with A and
// B inside before and B and C found now, entered holds C and left holds A.
void Region::scan() {
    const int now = SimClock::tickCount();
    World* world = World::current();
    if (lastScanTick >= now || !world || !entity)
        return;
    float centre[3] = {0, 0, 0};
    entity->getPosition(centre, 1);
    Group found;
    world->entitiesInRadius(&found, centre, entity->getRadius(), nullptr);
    Group ships;
    for (int i = 0; i < found.getSize(); ++i) {
        Entity* e = found.getEntity(i);
        if (e && (e->getType() & EntityType::SHIP))
            ships.add(found.getMember(i));
    }
    entered.clear();
    for (int i = 0; i < ships.getSize(); ++i)
        if (!inside.isMember(ships.getMember(i)))
            entered.add(ships.getMember(i));
    left.clear();
    // A member whose handle no longer yields an entity is skipped, so a ship that ceased to exist
    // is not reported as having left.
    for (int i = 0; i < inside.getSize(); ++i)
        if (inside.getEntity(i) && !ships.isMember(inside.getMember(i)))
            left.add(inside.getMember(i));
    // Must come after both comparisons, which need the previous set.
    inside = ships;
    lastScanTick = now;
}

void Region::update() {
    Messenger* m = messenger();
    if (!m || !entity)
        return;
    const Handle self = entity->getHandle();
    for (int id : {int(EVENT_SHIP_ENTERED), int(EVENT_SHIP_LEFT)}) {
        // Without listeners for either event, update does no search at all.
        if (!m->hasListeners(id))
            continue;
        scan();
        Group& ships = id == EVENT_SHIP_ENTERED ? entered : left;
        for (int i = 0; i < ships.getSize(); ++i) {
            const Handle ship = ships.getMember(i);
            // A broadcast reaches listeners of any region, so it carries the region's handle ahead
            // of the ship's.
            const int32_t data[4] = {self.getIndex(), self.getId(), ship.getIndex(), ship.getId()};
            m->generateEvent(id, data, false);
        }
    }
}

int Region::pollEvent(int eventId, void* a, void* b) {
    if (eventId != EVENT_SHIP_ENTERED_SPECIFIC && eventId != EVENT_SHIP_LEFT_SPECIFIC)
        return SpecificEntity::pollEvent(eventId, a, b);
    scan();
    Messenger* m = messenger();
    if (!m)
        return 0;
    // Old results are dropped first, so the count returned below covers this poll alone.
    m->clearResultEvents();
    Group& ships = eventId == EVENT_SHIP_ENTERED_SPECIFIC ? entered : left;
    for (int i = 0; i < ships.getSize(); ++i) {
        const Handle ship = ships.getMember(i);
        const int32_t data[2] = {ship.getIndex(), ship.getId()};
        // The block is zeroed because the ship's handle fills only its first two words.
        Message::Parameter block[Message::NUM_PARAMETERS] = {};
        std::memcpy(block, data, sizeof data);
        m->addResultEvent(eventId, block);
    }
    return m->getEventCollection().getSize();
}
