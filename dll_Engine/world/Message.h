#pragma once

#include "foundation/Handle.h"
#include "foundation/TRecycled.h"
#include "foundation/FloatBits.h"

#include <cstdint>
#include <cstring>

// One tick-stamped message: an order or notice for an entity, or a game
// event (type = the event id, null sender). It carries 150 four-byte words
// whose meaning its type defines; floats sit in them as bit patterns.
// Messages are pooled ("World.Message"): orders, collisions and events come
// and go every tick. A message has exactly one owner: a receiver's list, an
// event queue, or the messenger's poll result.
class Message : public TRecycled<Message> {
public:
    static constexpr int NUM_PARAMETERS = 150;
    static constexpr int PARAMETER_BYTES = NUM_PARAMETERS * 4;
    // Types with a name; the game module uses further numbers.
    static constexpr int NUM_NAMED_TYPES = 50;

    // One data word.
    struct Parameter {
        int32_t bits;
        int32_t getInt() const { return bits; }
        void setInt(int32_t v) { bits = v; }
        float getFloat() const { return FloatBits::toFloat(bits); }
        void setFloat(float f) { bits = FloatBits::signedOf(f); }
    };
    static_assert(sizeof(Parameter) == 4, "a message word is 4 bytes");

    // Copies size bytes of params (all 600 when size is 0 or less, at most
    // 600); nothing when params is null. Words not copied are 0.
    Message(const Handle& sender, int type, int tickNo, const void* params, int size);
    // The one-line text form that save writes; the sender is (-1, id).
    explicit Message(const char* line);
    Message(const Message& other);
    // Keeps this message's list link.
    Message& operator=(const Message& other);
    ~Message();

    // "(sender (%d, %d), type %s, tickNo %d, tag %d)" in one static buffer
    // that the next call overwrites.
    const char* toString() const;
    // The one-line text form into out (at least SAVE_SIZE characters).
    static constexpr int SAVE_SIZE = 2048;
    void save(char* out) const;

    // The name of a message type; "MSG_%d" style names are not given: a
    // number without a name answers null.
    static const char* getTypeName(int type);
    // The type of a name (case ignored), -1 when none matches.
    static int findType(const char* name);

    static const char* getClassName() { return "World.Message"; }

    Handle sender;
    int32_t tickNo;
    int32_t type;
    Parameter parameters[NUM_PARAMETERS];
    int32_t tag;
    // The party whose machine sent it over the network; -1 for a message
    // made on this machine. Receivers of orders check it against the owner.
    int32_t party = -1;
    Message* next;
};
