/*
 * Works out how well each active party sees each entity and eases the stored visibility, 0 to 1,
 * towards that figure by at most one tick length a pass. A pass settles the active parties and
 * their allies first, then sorts the viewers into the grid, then goes over the world's entities.
 * For each entity the viewers write their best sight into sightTarget, allies share it, and only
 * then is the entity's own value moved. sightTarget is scratch space reset per entity, so these
 * steps must keep their order.
 */
#include "framework/Framework.h"
#include "core/GameState.h"
#include "core/Attribute.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Below this strength a viewer sees nothing, from the upper one all.
const float SIGHT_LOW = 0.005f;
const float SIGHT_HIGH = 0.0055f;
const uint32_t SIGHTED_TYPES = 1u | 16u | 32u | 64u | 128u;

// How hard the entity is to see: more hides it better.
float concealment(Entity* e) {
    // The result divides a viewer's sight before squaring: 0.2 makes the strength 25 times as
    // large, while a stealth ability of 1 gives 2 and quarters it. It must stay above zero, as
    // updateVisibility divides by it.
    const uint32_t type = e->getType();
    if (type == 1u) {
        Ship* s = Ship::of(e);
        if (!s)
            return 1.0f;
        return s->isDead ? 0.5f : std::max(1.0f, s->getAbility(Attribute::STEALTH) + 1.0f);
    }
    if (type & (16u | 32u | 64u | 128u))
        return 0.2f;
    return 1.0f;
}

// The viewers by square of the x-z plane, made anew every pass: an entity
// asks only the squares within its reach, beyond which no viewer that is
// not friendly sees anything of it.
class ViewerGrid {
public:
    void build(const Viewer* viewers, std::size_t n) {
        // With no viewers count stays 0, so worthIt refuses and the plain loop over the list
        // simply runs zero times.
        count = n;
        maxSight = 0.0f;
        if (n == 0)
            return;
        minX = maxX = viewers[0].position[0];
        minZ = maxZ = viewers[0].position[2];
        for (std::size_t k = 0; k < n; ++k) {
            // a place that is not a number leaves every entity to the whole list
            if (!std::isfinite(viewers[k].position[0]) || !std::isfinite(viewers[k].position[2])) {
                count = 0;
                return;
            }
            minX = std::min(minX, viewers[k].position[0]);
            maxX = std::max(maxX, viewers[k].position[0]);
            minZ = std::min(minZ, viewers[k].position[2]);
            maxZ = std::max(maxZ, viewers[k].position[2]);
            maxSight = std::max(maxSight, viewers[k].sight);
        }
        // A square is at least 256 wide and grows with the area, so that the number of squares
        // stays bounded. A width of 1000 gives 4 squares of 256; a width of 100000 gives squares
        // of 390.625.
        cell = std::max(CELL, std::max(maxX - minX, maxZ - minZ) / float(MAX_CELLS));
        nx = int((maxX - minX) / cell) + 1;
        nz = int((maxZ - minZ) / cell) + 1;
        // A counting sort with one entry more than there are squares. Viewers of square c are
        // counted at c + 1, so the running sum turns counts of 2, 0, 1 into starts of 0, 2, 2, 3,
        // and square c owns the slots from start[c] up to start[c + 1].
        start.assign(std::size_t(nx * nz + 1), 0);
        cellOf.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            cellOf[k] = cellIndex(viewers[k].position[0], viewers[k].position[2]);
            ++start[std::size_t(cellOf[k]) + 1];
        }
        for (std::size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        order.resize(n);
        // A second copy of the starts moves forward as slots are taken, because forNear still
        // needs start unchanged.
        fill.assign(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < n; ++k)
            order[std::size_t(fill[std::size_t(cellOf[k])]++)] = int32_t(k);
    }
    // Whether the squares within reach of p are fewer than all viewers.
    bool worthIt(const float* p, float reach) const {
        // The grid pays only while the reach is under a quarter of the longer side: with 40
        // squares of 256 that is 2560. Anything not finite also goes to the whole list, since it
        // can't be turned into a square.
        return count > 0 && std::isfinite(p[0]) && std::isfinite(p[2]) && std::isfinite(reach) &&
               reach < 0.25f * float(std::max(nx, nz)) * cell;
    }
    // Calls f(k) for every viewer k in a square within reach of p, until f
    // answers false.
    template <class F> void forNear(const float* p, float reach, F f) const {
        const int x0 = clampX(p[0] - reach), x1 = clampX(p[0] + reach);
        const int z0 = clampZ(p[2] - reach), z1 = clampZ(p[2] + reach);
        // Clamping pulls a point outside the viewers' area onto its border squares, so a reach
        // that misses the area altogether has to be caught here.
        if (p[0] + reach < minX || p[0] - reach > maxX || p[2] + reach < minZ || p[2] - reach > maxZ)
            return;
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                // Whole squares are handed out, so f also gets viewers somewhat beyond reach and
                // must measure the distance itself.
                const int c = z * nx + x;
                for (int32_t i = start[std::size_t(c)]; i < start[std::size_t(c) + 1]; ++i)
                    if (!f(std::size_t(order[std::size_t(i)])))
                        return;
            }
    }
    float maxSight = 0.0f;

private:
    static constexpr float CELL = 256.0f;
    static constexpr int MAX_CELLS = 256;
    int clampX(float x) const { return std::clamp(int((x - minX) / cell), 0, nx - 1); }
    int clampZ(float z) const { return std::clamp(int((z - minZ) / cell), 0, nz - 1); }
    int32_t cellIndex(float x, float z) const { return int32_t(clampZ(z) * nx + clampX(x)); }

    std::size_t count = 0;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0, cell = CELL;
    int nx = 1, nz = 1;
    std::vector<int32_t> start, fill, cellOf, order;
};

} // namespace

// When false, every entity is checked against the whole viewer list instead of the grid.
bool GameState::sightByGrid = true;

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
        // Drops allies that are not active, in place: kept never runs ahead of k, so no unread
        // entry is overwritten. The sharing step relies on this, as sightTarget is reset for
        // active parties only.
        int kept = 0;
        for (int k = 0; k < allyCount[i]; ++k)
            if (visibleActive[allies[i][k]])
                allies[i][kept++] = allies[i][k];
        allyCount[i] = kept;
    }
    const float dt = Framework::framework ? Framework::framework->getTickLength() : 0.0f;
    const Viewer* const viewerList = viewers.data();
    const std::size_t numViewers = viewers.size();
    // Static so that its vectors keep their memory from pass to pass; build refills the contents
    // each time.
    static ViewerGrid grid;
    grid.build(viewerList, numViewers);
    // The grid path grants friends full sight without visiting their viewers, so it has to know
    // which parties have a viewer at all.
    int viewersOf[MAX_PARTIES] = {};
    for (std::size_t k = 0; k < numViewers; ++k)
        if (viewerList[k].owner >= 0 && viewerList[k].owner < MAX_PARTIES)
            ++viewersOf[viewerList[k].owner];
    int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        float fixed = -1.0f;
        if (!e->isDrawable() || !e->hasBody())
            fixed = 0.0f;
        else if ((e->getType() & SIGHTED_TYPES) == 0)
            fixed = 1.0f;
        // A fixed visibility is set at once, without easing, and written only where it differs.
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
        // -1 marks a party for which no viewer has been considered; any real result is 0 or more
        // and replaces it.
        for (int n = 0; n < numActiveParties; ++n)
            sightTarget[activeParties[n]] = -1.0f;
        // Sight only grows toward 1: once every active party sees the entity
        // fully, the other viewers can change nothing.
        int seeingFully = 0;
        auto consider = [&](std::size_t k) {
            const Viewer& v = viewerList[k];
            const int viewer = v.owner;
            // Passing over parties that already see fully also keeps seeingFully from counting a
            // party twice.
            if (viewer < 0 || viewer >= MAX_PARTIES || !visibleActive[viewer] || sightTarget[viewer] >= 1.0f)
                return true;
            float f;
            if (viewer == owner || (ownerValid && players[viewer].attitude[owner] == Player::FRIENDLY)) {
                f = 1.0f;
            } else {
                const float dx = p[0] - v.position[0];
                const float dy = p[1] - v.position[1];
                const float dz = p[2] - v.position[2];
                const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
                // The gap shrinks with the entity's radius and grows with the viewer's. At or
                // below zero the entity is fully seen, which also keeps the division below from
                // meeting a zero.
                const float g = dist - (radius - v.radius - 1.0f);
                if (g < 0.000001f) {
                    f = 1.0f;
                } else {
                    const float a = radius / g;
                    const float s = v.sight / c;
                    // a / (a + 1) equals radius / (radius + g). With radius 10 and g 90 it is 0.1:
                    // s of 0.25 gives 0.00625, fully seen, and s of 0.2 gives 0.004, not seen.
                    // Between the bounds sight rises evenly, so 0.00525 gives 0.5.
                    const float q = a / (a + 1.0f) * s * s;
                    f = q >= SIGHT_HIGH ? 1.0f : q <= SIGHT_LOW ? 0.0f : (q - SIGHT_LOW) / 0.0005f;
                }
            }
            sightTarget[viewer] = std::max(sightTarget[viewer], f);
            if (sightTarget[viewer] >= 1.0f)
                ++seeingFully;
            return seeingFully < numActiveParties;
        };
        // Beyond reach a viewer's strength a / (a + 1) x s x s stays below
        // the lower bound: it sees nothing, as no viewer at all.
        const float sMax = grid.maxSight / c;
        // Taken from the strongest viewer, so it holds for the weaker ones too. Radius 10 and sMax
        // 0.25 give 125 x 1.001 + 11, about 136. The factor 1.001 leaves room for rounding.
        const float reach = radius * sMax * sMax / SIGHT_LOW * 1.001f + radius + 1.0f;
        if (sightByGrid && grid.worthIt(p, reach)) {
            // friends and the owner see it from anywhere
            for (int n = 0; n < numActiveParties; ++n) {
                const int party = activeParties[n];
                // A party without viewers gets nothing here, just as it would from the whole list.
                if (viewersOf[party] > 0 &&
                    (party == owner || (ownerValid && players[party].attitude[owner] == Player::FRIENDLY))) {
                    sightTarget[party] = 1.0f;
                    ++seeingFully;
                }
            }
            if (seeingFully < numActiveParties)
                grid.forNear(p, reach, consider);
        } else {
            for (std::size_t k = 0; k < numViewers && consider(k); ++k) {
            }
        }
        for (int n = 0; n < numActiveParties; ++n) {
            const int party = activeParties[n];
            // Both sides of a pair take the better sight, so it is enough that one of them counts
            // the other as friendly. Values are raised in place, and later pairs work with the
            // raised ones.
            for (int k = 0; k < allyCount[party]; ++k) {
                const int ally = allies[party][k];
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
            // Nobody looked, so the entity fades towards 0 for this party.
            if (target == -1.0f) {
                next = std::max(0.0f, prev - dt);
            } else {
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
    world->closeIterator(it);
}
