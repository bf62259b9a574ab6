#pragma once

#include "core/EffectId.h"
#include "foundation/Handle.h"
#include "foundation/FloatBits.h"

#include <cstdint>
#include <cstring>

// The running records a modifier state's effect firing started. Most states
// never fire one, so the twenty records are made at the first firing and
// until then read as fresh ones; a copy copies them (inactive ones too: what
// a record last held is still read).
class RunningEffects {
public:
    RunningEffects() = default;
    RunningEffects(const RunningEffects& other) : fired(other.fired ? new EffectId(*other.fired) : nullptr) {}
    RunningEffects& operator=(const RunningEffects& other) {
        if (!other.fired) {
            delete fired;
            fired = nullptr;
        } else if (fired) {
            *fired = *other.fired;
        } else {
            fired = new EffectId(*other.fired);
        }
        return *this;
    }
    ~RunningEffects() { delete fired; }

    // The records, fresh ones where none were made.
    const EffectId& get() const { return fired ? *fired : fresh(); }
    // The records to fire into or stop, made at the first.
    EffectId& edit() {
        if (!fired)
            fired = new EffectId;
        return *fired;
    }
    bool made() const { return fired != nullptr; }
    // Every record inactive.
    void clear() {
        if (fired)
            fired->clear();
    }

private:
    static const EffectId& fresh() {
        static const EffectId none;
        return none;
    }
    EffectId* fired = nullptr;
};

// One modifier's state on one entity (arrays of 45, index = modifier
// number). Ships and shots copy whole arrays: the record is plain words but
// for its running effects, which a copy copies.
struct ModifierState {
    // Who put the modifier on.
    enum Origin { FROM_DEFINITION = 0, FROM_EFFECT = 1, FROM_GENES = 2, FROM_CREATOR = 3 };
    enum RunState { IDLE = -1, TO_ACTIVATE = 1, RUNNING = 2 };
    enum { NUM_EXTRA_WORDS = 10 };

    ModifierState() { reset(); }

    // Idle and off; the ten extra words keep what they hold.
    void reset() {
        runState = IDLE;
        active = false;
        origin = 0;
        level = 0;
        elapsedTime = 0;
        work1 = 0;
        work2 = 0;
        workByte = 0;
        work3 = 0;
        applicationTick = 0;
        caster = Handle();
        casterParty = -1;
        runningEffects.clear();
    }
    // The modifier has ended.
    void finish() {
        runState = IDLE;
        active = false;
        origin = 0;
        level = 0;
        elapsedTime = 0;
    }

    // The working words hold what each class puts there: a float, an
    // integer, a byte or a handle (two words), copied by bytes so that the
    // record stays plain words.
    static float getFloat(const int32_t& word) { return FloatBits::toFloat(word); }
    static void setFloat(int32_t& word, float value) { word = FloatBits::signedOf(value); }
    static uint8_t getByte(const int32_t& word) {
        uint8_t b;
        std::memcpy(&b, &word, sizeof b);
        return b;
    }
    static void setByte(int32_t& word, uint8_t value) { std::memcpy(&word, &value, sizeof value); }
    // Extra words first and first + 1; an index past the last pair answers
    // an empty handle and stores nothing.
    Handle getHandle(int first) const {
        if (first < 0 || first + 1 >= NUM_EXTRA_WORDS)
            return Handle();
        return Handle(extra[first], extra[first + 1]);
    }
    void setHandle(int first, const Handle& h) {
        if (first < 0 || first + 1 >= NUM_EXTRA_WORDS)
            return;
        extra[first] = h.getIndex();
        extra[first + 1] = h.getId();
    }
    // Extra words are numbered from 1.
    int32_t& extraWord(int n) { return extra[n >= 1 && n <= NUM_EXTRA_WORDS ? n - 1 : 0]; }

    bool active = false;
    uint8_t workByte = 0;
    int32_t origin = 0;
    float level = 0;
    float elapsedTime = 0;
    int32_t work1 = 0;
    int32_t work2 = 0;
    int32_t work3 = 0;
    int32_t runState = IDLE;
    int32_t applicationTick = 0;
    Handle caster;
    int32_t casterParty = -1;
    int32_t extra[NUM_EXTRA_WORDS] = {};
    RunningEffects runningEffects;
};

static_assert(sizeof(ModifierState) <= 96, "a modifier state is 22 words and its running effects");
