#pragma once

#include "foundation/Handle.h"

// The console's cheats that change the match, as orders the match applies.
//
// The console (interface/) reads a line and resolves what only this machine
// knows (the local party, the unit under the mouse or selected); in a network
// game the resolved line reaches every machine as one block, and each applies
// the same orders at the same tick. These read no screen: simulation only. A
// unit that is no ship, a party out of range or a missing word changes
// nothing.
namespace CheatOrders {

// The unit dies, or explodes.
void kill(const Handle& unit, bool explode);
// The unit takes the damage.
void damage(const Handle& unit, float amount);
// The ship's invasion goes on by percent (no word: a small step).
void invade(const Handle& unit, const char* percent);
// The unit goes to the party.
void setOwner(const Handle& unit, int owner);
// The party's blood, and its maintenance limit at the start.
void setBlood(int party, float amount);
void setMaintenance(int party, int limit);
// The helper party's computer player hears the caller party's call for
// help near the unit.
void helpNear(const Handle& unit, int caller, int helper);
// The ship's additional blood: a number or "max" (its capacity).
void additionalBlood(const Handle& unit, const char* amount);
// The first unit of the producer's line is ready in seconds (no word: one,
// "now": at once).
void produce(const Handle& producer, const char* seconds);

} // namespace CheatOrders
