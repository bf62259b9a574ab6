#pragma once

// What the game's script functions share: reading a call's parameter block
// by parameter number, evaluating its late conditions, the party rule and
// the result writers.

#include "foundation/Handle.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/VCollection.h"
#include "script/builtins/BuiltinSteps.h"
#include "core/GameState.h"

#include <cstdint>

class Entity;

namespace scriptargs {

// The parameter block of one call of the function with that engine id.
struct Args {
    Args(int funcId, void* params) : id(funcId), block(steps::block(params)) {}

    unsigned char* at(int i) const { return block + steps::paramOffset(id, i); }
    int32_t integer(int i) const { return steps::get<int32_t>(at(i), 0); }
    float real(int i) const { return steps::get<float>(at(i), 0); }
    // A truth value is its low byte.
    bool flag(int i) const { return (uint32_t(integer(i)) & 0xffu) != 0; }
    Handle handle(int i) const { return Handle(integer(i), steps::get<int32_t>(at(i), 4)); }
    Entity* entity(int i) const { return steps::entityAt(at(i)); }
    VCollection* list(int i) const { return reinterpret_cast<VCollection*>(at(i)); }
    // Field j of late parameter i, where the condition reads it.
    unsigned char* lateField(int i, int j) const { return block + steps::lateFieldOffset(id, i, j); }
    // Evaluates late parameter i and reads its value as a truth or a number.
    bool test(Action* a, int i) const {
        steps::evalLate(a, id, block, i);
        return flag(i);
    }
    float measure(Action* a, int i) const {
        steps::evalLate(a, id, block, i);
        return real(i);
    }
    void setHandle(unsigned char* to, const Handle& h) const {
        steps::put<int32_t>(to, h.getIndex());
        steps::put<int32_t>(to + 4, h.getId());
    }

    int id;
    unsigned char* block;
};

inline void putBool(void* r, bool v) {
    steps::put<int32_t>(r, v ? 1 : 0);
}

inline void putHandle(void* r, const Handle& h) {
    steps::put<int32_t>(r, h.getIndex());
    steps::put<int32_t>(static_cast<char*>(r) + 4, h.getId());
}

// The party record of a party that takes part (state human or computer),
// else null.
inline Player* party(int32_t index) {
    GameState* s = GameState::current();
    return s && s->takesPart(index) ? &s->players[index] : nullptr;
}

// The party record, or null after error 4 is reported for the function.
inline Player* partyOrError(Action* a, int funcId, int32_t index) {
    Player* p = party(index);
    if (!p)
        a->reportError(funcId, Func::NONEXISTANT_PARTY);
    return p;
}

} // namespace scriptargs
