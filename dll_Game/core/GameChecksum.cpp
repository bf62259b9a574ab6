/*
 * Adds up the state of the world's entities, field by field, in 32-bit words and folds them, with
 * the random generator's seed and usage and the exact state's digest, into one total. A record can
 * be computed from the world, added to another, or carried as bytes or as text. Whatever changes
 * the words must finish with updateTotal, which also sets value, the number shown when a mismatch
 * is reported; read instead takes the total it was sent.
 */
#include "core/GameChecksum.h"
#include "core/ExactState.h"

#include "foundation/Log.h"
#include "foundation/Random.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "core/DNA.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Float to integer toward zero, saturated at the ends (not a number gives 0).
int32_t saturate(float f) {
    // Tested first because comparisons with not a number are false, which would let it reach the
    // cast, where the result is undefined.
    if (std::isnan(f))
        return 0;
    // This is 2 to the power 31; INT32_MAX itself has no exact float, so the test is for the first
    // float too large to cast.
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

// The twelve words at offsets 4 to 48, in record order.
uint32_t* words(GameChecksum::Record& r) {
    // Lets loops treat the fields from entities onward as an array, so those must stay adjacent
    // 32-bit words. Their order is also the order of the text form.
    return &r.entities;
}
const uint32_t* words(const GameChecksum::Record& r) {
    return &r.entities;
}

// Lowest byte first whatever the machine's own order: 0x11223344 is stored as 44 33 22 11.
void put32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* in) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

} // namespace

void GameChecksum::reset() {
    std::memset(&rec, 0, sizeof rec);
    value = 0;
}

// Unsigned sums wrap, so overflow is harmless. The old total is not part of the sum, and calling
// this twice gives the same result.
void GameChecksum::updateTotal() {
    uint32_t sum = 0;
    for (int i = 0; i < NUM_WORDS; ++i)
        sum += words(rec)[i];
    rec.total = sum + rec.seedLow + rec.usage + rec.exact;
    value = rec.total;
}

// The argument is not used; the dump goes by the framework's own tick count. Without a world the
// entity words stay 0, but the random generator still counts.
void GameChecksum::computeFromWorld(int) {
    reset();
    Framework* fw = Framework::framework;
    World* world = fw ? fw->world : nullptr;
    if (world) {
        std::vector<Entity*> all;
        world->entitiesInHandleOrder(all);
        for (Entity* e : all) {
            ++rec.entities;
            // Entities without a body, or still new, are counted in entities but add nothing to
            // the other words.
            if (!e->hasBody() || e->getState() == Entity::NEW)
                continue;
            float v[3];
            e->getPosition(v, 1);
            // The bit patterns are added, not the values: 1.0 adds 0x3F800000. A difference in the
            // last bit therefore still shows, and no rounding depends on the order of the
            // entities.
            rec.position += FloatBits::of(v[0]) + FloatBits::of(v[1]) + FloatBits::of(v[2]);
            const uint32_t type = e->getType();
            if (type != 16 && type != 32)
                if (const Quaternion* q = e->getOrientation(1))
                    rec.orientation +=
                        FloatBits::of(q->w) + FloatBits::of(q->x) + FloatBits::of(q->y) + FloatBits::of(q->z);
            e->getVelocity(v, 1);
            rec.velocity += FloatBits::of(v[0]) + FloatBits::of(v[1]) + FloatBits::of(v[2]);
            rec.handles += uint32_t(e->getHandle().getIndex()) + uint32_t(e->getHandle().getId());
            rec.radius += FloatBits::of(e->getRadius());
            rec.state += uint32_t(e->getState());
            rec.type += type;
            rec.owner += uint32_t(e->getPlayer());
            rec.collision += uint32_t(e->getCollisionType());
            // Blood is cut to a whole number after every ship, so fractions do not build up:
            // starting from 0, two ships with 0.6 each leave 0, not 1.
            if (type == 1)
                if (Ship* ship = Ship::of(e)) {
                    // Float first, then truncated: the walk's order matters.
                    rec.blood = saturate(static_cast<float>(rec.blood) + ship->additionalBlood);
                    if (ship->genes)
                        rec.genes += uint32_t(ship->genes->getSize());
                }
        }
        // A world without entities has nothing a save restores.
        if (!all.empty())
            rec.exact = uint32_t(ExactState::digest());
        if (fw->tickCount == ExactState::dumpTick)
            ExactState::dumped = ExactState::dump();
    }
    if (fw && fw->random) {
        setSeed(fw->random->getSeed());
        rec.usage = uint32_t(fw->random->getUsage());
    }
    updateTotal();
}

void GameChecksum::add(const GameChecksum& other) {
    for (int i = 0; i < NUM_WORDS; ++i)
        words(rec)[i] += words(other.rec)[i];
    // The seeds are added as whole 64-bit numbers, so a carry out of the low half is kept.
    setSeed(seed() + other.seed());
    rec.usage += other.rec.usage;
    rec.exact += other.rec.exact;
    updateTotal();
}

// The buffer must have room for RECORD_SIZE bytes. The words go out from total onward, so the
// total travels with the record.
int GameChecksum::write(uint8_t* buffer) const {
    const uint32_t* all = &rec.total;
    for (int i = 0; i < RECORD_SIZE / 4; ++i)
        put32(buffer + 4 * i, all[i]);
    return RECORD_SIZE;
}

// A missing buffer or any other length leaves the checksum as it was.
void GameChecksum::read(const uint8_t* buffer, int length) {
    if (!buffer || length != RECORD_SIZE)
        return;
    uint32_t* all = &rec.total;
    for (int i = 0; i < RECORD_SIZE / 4; ++i)
        all[i] = get32(buffer + 4 * i);
    value = rec.total;
}

bool GameChecksum::parse(const char* text) {
    if (!text)
        return false;
    // Numbers go into a copy first, so text that breaks off before the usage changes nothing.
    Record r = rec;
    const char* p = text;
    char* end = nullptr;
    auto skip = [&p] {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
    };
    for (int i = 0; i < NUM_WORDS; ++i) {
        skip();
        long long v = std::strtoll(p, &end, 10);
        if (end == p)
            return false;
        // Read wide and then cut to 32 bits, so -1 and 4294967295 give the same word, which suits
        // the signed form that format prints.
        words(r)[i] = uint32_t(v);
        p = end;
    }
    skip();
    // A leading minus gives back the same 64 bits.
    uint64_t s = std::strtoull(p, &end, 10);
    if (end == p)
        return false;
    p = end;
    skip();
    long long usage = std::strtoll(p, &end, 10);
    if (end == p)
        return false;
    p = end;
    skip();
    // The exact state's word, written only when it is not 0.
    long long exact = *p ? std::strtoll(p, &end, 10) : 0;
    rec = r;
    setSeed(s);
    rec.usage = uint32_t(usage);
    rec.exact = uint32_t(exact);
    // The text carries no total, so it is worked out again from the words.
    updateTotal();
    return true;
}

void GameChecksum::format(char* out, std::size_t size) const {
    if (!out || !size)
        return;
    std::size_t used = 0;
    out[0] = 0;
    // snprintf returns the length it wanted, not what fitted, so used is held at size - 1. With
    // size 8 and 5 used, a piece of 4 leaves used at 7, and later pieces write only the
    // terminator.
    auto append = [&](const char* piece) {
        int n = std::snprintf(out + used, size - used, "%s", piece);
        if (n > 0)
            used = std::min(size - 1, used + std::size_t(n));
    };
    char piece[32];
    for (int i = 0; i < NUM_WORDS; ++i) {
        std::snprintf(piece, sizeof piece, "%d ", int32_t(words(rec)[i]));
        append(piece);
    }
    std::snprintf(piece, sizeof piece, "%" PRId64 " ", int64_t(seed()));
    append(piece);
    std::snprintf(piece, sizeof piece, "%d ", int32_t(rec.usage));
    append(piece);
    // Left out when 0, which parse gives back for a text that ends after the usage.
    if (rec.exact) {
        std::snprintf(piece, sizeof piece, "%d ", int32_t(rec.exact));
        append(piece);
    }
}

void GameChecksum::onMismatch(const GameChecksum*, int) {
    gEventReactor.postEvent("XXX_DISCONNECTED");
}

// The log line comes first and shows 0 for a null computed. The cast yields null for another kind
// of checksum, which onMismatch here accepts, since it reads neither argument.
void GameChecksum::reportMismatch(const IChecksum* computed, int tick) {
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("checksum mismatch at tick %d: %08x, computed %08x\n", tick, value,
                                          computed ? computed->value : 0u);
    onMismatch(dynamic_cast<const GameChecksum*>(computed), tick);
}
