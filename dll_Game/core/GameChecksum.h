#pragma once

#include "flow/IChecksum.h"

#include <cstddef>
#include <cstdint>

// The multiplayer sync checksum of a tick: chosen fields of every entity,
// the units' blood and genes and the shared random generator's state, in one
// 68-byte record that travels between machines and into replays. The
// engine's operations (clear, compute, reportMismatch and value, the
// record's total) stand beside the game's own.
class GameChecksum : public IChecksum {
public:
    enum { RECORD_SIZE = 68, NUM_WORDS = 12, TEXT_SIZE = 320 };

    // Little-endian on the wire; every field is fixed width.
    struct Record {
        uint32_t total;
        uint32_t entities;
        uint32_t position;
        uint32_t orientation;
        uint32_t velocity;
        uint32_t handles;
        uint32_t radius;
        uint32_t state;
        uint32_t type;
        uint32_t owner;
        uint32_t collision;
        int32_t blood;
        uint32_t genes;
        // The seed's 64 bits as two words: the record keeps 4-byte alignment.
        uint32_t seedLow;
        uint32_t seedHigh;
        uint32_t usage;
        // The low word of the digest of what a save restores beyond the
        // fields above (ExactState): a value a load would lose shows here.
        uint32_t exact;
    };

    GameChecksum() { reset(); }

    void reset();
    // Fills the record from the current world; the mode is not used.
    void computeFromWorld(int mode);
    // Field by field, the seed with its carry.
    void add(const GameChecksum& other);
    // The record's 68 bytes; returns 68.
    int write(uint8_t* buffer) const override;
    // Only exactly 68 bytes replace the record.
    void read(const uint8_t* buffer, int length) override;
    // Fourteen numbers; false (record unchanged) with fewer.
    bool parse(const char* text);
    // The text form into out (at least TEXT_SIZE bytes).
    void format(char* out, std::size_t size) const;
    // Posts "XXX_DISCONNECTED"; the arguments are not used.
    void onMismatch(const GameChecksum* other, int tick);

    uint64_t seed() const { return uint64_t(rec.seedHigh) << 32 | rec.seedLow; }
    void setSeed(uint64_t seed) {
        rec.seedLow = uint32_t(seed);
        rec.seedHigh = uint32_t(seed >> 32);
    }
    const Record& record() const { return rec; }
    Record& record() { return rec; }

    // ---- the engine's operations ----
    void clear() override { reset(); }
    void compute(bool) override { computeFromWorld(0); }
    // Logs the difference and reports it as onMismatch does.
    void reportMismatch(const IChecksum* computed, int tick) override;

private:
    void updateTotal();

    Record rec;
};

static_assert(sizeof(GameChecksum::Record) == GameChecksum::RECORD_SIZE, "the checksum record is 68 bytes");
static_assert(int(GameChecksum::RECORD_SIZE) <= int(IChecksum::RECORD_BYTES),
              "an END_TURN holds the whole record");
static_assert(
    offsetof(GameChecksum::Record, total) == 0 && offsetof(GameChecksum::Record, entities) == 4 &&
        offsetof(GameChecksum::Record, position) == 8 && offsetof(GameChecksum::Record, orientation) == 12 &&
        offsetof(GameChecksum::Record, velocity) == 16 && offsetof(GameChecksum::Record, handles) == 20 &&
        offsetof(GameChecksum::Record, radius) == 24 && offsetof(GameChecksum::Record, state) == 28 &&
        offsetof(GameChecksum::Record, type) == 32 && offsetof(GameChecksum::Record, owner) == 36 &&
        offsetof(GameChecksum::Record, collision) == 40 && offsetof(GameChecksum::Record, blood) == 44 &&
        offsetof(GameChecksum::Record, genes) == 48 && offsetof(GameChecksum::Record, seedLow) == 52 &&
        offsetof(GameChecksum::Record, seedHigh) == 56 && offsetof(GameChecksum::Record, usage) == 60 &&
        offsetof(GameChecksum::Record, exact) == 64,
    "checksum record offsets");
