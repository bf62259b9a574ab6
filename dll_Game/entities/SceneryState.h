#pragma once

class Entity;
class StateFields;

// The exact state of the scenery kinds beyond their definitions: a jump
// gate's started effects, passage slots and passed ships, a quaker's growth
// and age, a solid's hit points, a speaker's poses, an effect carrier's and
// a prop's wait and what they fired, and a shot's flight (see
// WeaponEntity::stateFields). The match's exact state walks it for every
// entity through its hook (core/MatchHooks.h), in the same place of each
// entity's record.
void sceneryStateFields(StateFields& v, Entity& e);
