#pragma once

// What every built-in handler shares: the three steps with which a statement
// hands control to its successors, the layout of its argument block, late
// argument evaluation, and the engine services it reaches.

#include <cstdint>
#include <cstring>

class Action;
class Entity;
class Handle;
class Messenger;
class VCollection;
class World;

namespace steps {

// Deactivates the action and starts its thenAction.
void finish(Action* a);
// Starts thenAction; the action stays active.
void trigger(Action* a);
// End of every instant or latent call: nothing in a shut-down call, an
// instant finishes, and the first call starts nextAction.
void closing(Action* a);

// The argument block of a statement's call: the evaluated block during
// start-up, the action's copy on the stack later.
unsigned char* block(void* params);
// Where parameter i of the function starts in its block.
int paramOffset(int funcId, int i);
// The parameter of that name, or -1.
int paramIndex(int funcId, const char* name);
// Where late field j of late parameter i starts.
int lateFieldOffset(int funcId, int i, int j);
// Evaluates late parameter i into its own slot of the block.
void evalLate(Action* a, int funcId, unsigned char* block, int i);

World* world();
Messenger* messenger();
// The entity of the handle stored at value, or null.
Entity* entityAt(const void* value);

// Appends a copy of the value (of the collection's element type) to c; a
// refused duplicate is freed again.
bool addCopy(VCollection* c, const void* value);

// A float truncated toward zero; out of range the nearest end, 0 for not
// a number, so no conversion is undefined.
int32_t truncate(float v);

// A handler and the name of the function it serves.
struct Binding {
    const char* name;
    void (*handler)(Action* action, void* result, void* params);
};
void bindAll(const Binding* bindings, int count);

template <class T> T get(const void* base, int offset) {
    T v;
    std::memcpy(&v, static_cast<const char*>(base) + offset, sizeof v);
    return v;
}

template <class T> void put(void* to, T v) {
    std::memcpy(to, &v, sizeof v);
}

} // namespace steps
