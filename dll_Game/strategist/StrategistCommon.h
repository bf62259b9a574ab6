#pragma once

// Small helpers the computer player's files share.
#include "foundation/Handle.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

class Entity;
class Group;
class Messenger;
class Ship;

namespace strategist {

Messenger* messenger();
int tick();
// The entity of a handle, null when it is gone or the handle is null.
Entity* resolve(Handle h);
// The ship kind of a handle's entity, null when there is none.
Ship* shipOf(Handle h);
// Ship::getStrength of an entity's ship, 0 for anything else.
float strengthOf(Entity* e);
// The strength of every existing ship of a party's list.
float partyFleetStrength(int party);
float distance(const float* a, const float* b);
// Drops from `from` every member whose id one of the groups holds (and the
// members that no longer exist); the others keep their order. The groups'
// own removal compares every pair, which a turn over thousands of ships
// cannot afford.
void removeMembers(Group& from, std::initializer_list<const Group*> groups);
// Groups keep duplicates: a member is added only when it is not there yet.
void addOnce(Group& to, const Handle& h);
void addOnce(Group& to, const Group& from);

} // namespace strategist
