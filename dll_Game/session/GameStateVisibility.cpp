/*
 * Updates how visible each entity is to each active party, from 0 to 1. The pass first lists the
 * active parties and their active allies, then walks the world's entities: some get a fixed value,
 * the others the best sighting among the viewers, shared between allies. The stored visibility
 * then moves towards that target by at most one tick length per call. The viewers and players must
 * be filled in beforehand; sightTarget is scratch space reused for each entity.
 */
#include "framework/Framework.h"
#include "session/GameState.h"
#include "ships/Attribute.h"
#include "ships/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this strength a viewer sees nothing, from the upper one all.
const float SIGHT_LOW = 0.005f;
// The gap to SIGHT_LOW is repeated as the divisor 0.0005 in the ramp below, so the three numbers
// must change together.
const float SIGHT_HIGH = 0.0055f;
const uint32_t SIGHTED_TYPES = 1u | 16u | 32u | 64u | 128u;

// How hard the entity is to see: more hides it better.
float concealment(Entity* e) {
    const uint32_t type = e->getType();
    if (type == 1u) {
        Ship* s = Ship::of(e);
        if (!s)
            return 1.0f;
        // Sight strength is divided by the square of this value: a dead ship's 0.5 makes it four
        // times as strong, while a stealth ability of 0.5 gives 1.5 and cuts it to 1/2.25. A
        // negative ability counts as 0.
        return s->isDead ? 0.5f : std::max(1.0f, s->getAbility(Attribute::STEALTH) + 1.0f);
    }
    if (type & (16u | 32u | 64u | 128u))
        return 0.2f;
    return 1.0f;
}

} // namespace

void GameState::updateVisibility() {
    World* world = World::current();
    if (!world)
        return;
    // The ally table of the active parties.
    numActiveParties = 0;
    for (int i = 0; i < MAX_PARTIES; ++i) {
        visibleActive[i] = takesPart(i) && players[i].active;
        if (visibleActive[i])
            activeParties[numActiveParties++] = i;
    }
    for (int i = 0; i < MAX_PARTIES; ++i) {
        allyCount[i] = 0;
        for (int j = 0; j < MAX_PARTIES && allyCount[i] < MAX_ALLIES; ++j)
            if (j != i && players[i].attitude[j] == Player::FRIENDLY)
                allies[i][allyCount[i]++] = j;
        // Inactive allies are dropped because sightTarget is reset for active parties only. The
        // list is packed in place, which works since kept never runs ahead of k.
        int kept = 0;
        for (int k = 0; k < allyCount[i]; ++k)
            if (visibleActive[allies[i][k]])
                allies[i][kept++] = allies[i][k];
        allyCount[i] = kept;
    }
    const float dt = Framework::framework ? Framework::framework->getTickLength() : 0.0f;
    const Viewer* const viewerList = viewers.data();
    const std::size_t numViewers = viewers.size();
    int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        float fixed = -1.0f;
        // This test comes first, so an entity without a body is hidden whatever its type. A value
        // left at -1 means that sight decides.
        if (!e->isDrawable() || !e->hasBody())
            fixed = 0.0f;
        else if ((e->getType() & SIGHTED_TYPES) == 0)
            fixed = 1.0f;
        if (fixed >= 0.0f) {
            for (int n = 0; n < numActiveParties; ++n)
                if (e->getVisibility(activeParties[n]) != fixed)
                    e->setVisibility(activeParties[n], fixed);
            continue;
        }
        float p[3] = {0.0f, 0.0f, 0.0f};
        e->getPosition(p, 1);
        const float radius = e->getRadius();
        const int owner = e->getPlayer();
        const bool ownerValid = owner >= 0 && owner < MAX_PARTIES;
        const float c = concealment(e);
        // -1 marks a party for which no viewer has been counted yet; a real sighting is 0 or more.
        for (int n = 0; n < numActiveParties; ++n)
            sightTarget[activeParties[n]] = -1.0f;
        for (std::size_t k = 0; k < numViewers; ++k) {
            const Viewer& v = viewerList[k];
            const int viewer = v.owner;
            // A party already at 1 skips its remaining viewers, as no sighting exceeds 1.
            if (viewer < 0 || viewer >= MAX_PARTIES || !visibleActive[viewer] || sightTarget[viewer] >= 1.0f)
                continue;
            float f;
            // The viewer's attitude towards the owner counts here, not the reverse; ownerValid
            // keeps a bad owner number from indexing the table.
            if (viewer == owner || (ownerValid && players[viewer].attitude[owner] == Player::FRIENDLY)) {
                f = 1.0f;
            } else {
                const float dx = p[0] - v.position[0];
                const float dy = p[1] - v.position[1];
                const float dz = p[2] - v.position[2];
                const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
                const float g = dist - (radius - v.radius - 1.0f);
                // Also keeps the division below away from zero.
                if (g < 0.000001f) {
                    f = 1.0f;
                } else {
                    // Example: distance 100, radius 10 and viewer radius 5 give g = 96 and a / (a
                    // + 1) = 10 / 106, about 0.094. With sight 0.25 and c = 1, q is about 0.0059,
                    // full sight; with c = 1.5 it is about 0.0026, none.
                    const float a = radius / g;
                    const float s = v.sight / c;
                    const float q = a / (a + 1.0f) * s * s;
                    f = q >= SIGHT_HIGH ? 1.0f : q <= SIGHT_LOW ? 0.0f : (q - SIGHT_LOW) / 0.0005f;
                }
            }
            sightTarget[viewer] = std::max(sightTarget[viewer], f);
        }
        for (int n = 0; n < numActiveParties; ++n) {
            const int party = activeParties[n];
            for (int k = 0; k < allyCount[party]; ++k) {
                const int ally = allies[party][k];
                // Both sides get the better value, so even a one-sided friendship shares both
                // ways.
                const float shared = std::max(sightTarget[party], sightTarget[ally]);
                sightTarget[party] = shared;
                sightTarget[ally] = shared;
            }
        }
        for (int n = 0; n < numActiveParties; ++n) {
            const int party = activeParties[n];
            const float prev = e->getVisibility(party);
            const float target = sightTarget[party];
            float next;
            // No viewer of the party or its allies counted, so the entity fades out. The exact
            // comparison holds because -1 is stored unchanged.
            if (target == -1.0f) {
                next = std::max(0.0f, prev - dt);
            } else {
                // With prev 0.2, dt 0.05 and target 1 the next value is 0.25; min and max stop the
                // step from overshooting.
                if (target > prev)
                    next = std::min(prev + dt, target);
                else if (target < prev)
                    next = std::max(prev - dt, target);
                else
                    next = target;
                next = std::clamp(next, 0.0f, 1.0f);
            }
            if (next != prev)
                e->setVisibility(party, next);
        }
    }
    // The loop has no early return, so each opened iterator is closed here.
    world->closeIterator(it);
}
