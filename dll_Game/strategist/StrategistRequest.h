#pragma once

#include <cstdint>

// The requests a party's computer player takes from the mission scripts: one
// code for each of the computer player's script functions, in the order the
// script engine registers them (its function id less 245). The first ten
// are objectives, which answer the serial of the goal they made; the rest
// are directives. A new script function of the computer player takes the
// next code here, its name in `REQUEST_NAMES` and a case in
// `Strategist::handleRequest`.
namespace strategist {

enum Request : int32_t {
    // objectives
    DESTROY_OBJECT = 0,
    DEFEND_OBJECT,
    DEFEND_REGION,
    DEFEND_BASE,
    GET_DEFEND_BASE_BASED_ON_REGION,
    GET_DEFEND_BASE_BASED_ON_STATION,
    PATROL_REGIONS,
    GROUP_PATROL_REGIONS,
    MOVE_GROUP_TO,
    DESTROY_PARTY,
    // directives
    REMOVE_AI_OBJECTIVE,
    OBJECTIVE_MIN_RESOURCES,
    OBJECTIVE_PRIORITY,
    OBJECTIVE_UNIT_ENDURANCE,
    OBJECTIVE_ENGAGEMENT,
    OBJECTIVE_ALWAYS_ENGAGED,
    OBJECTIVE_FOCUS,
    DESTROY_PARTY_ACTIVITY,
    DESTROY_PARTY_ATTACK_IN_WAVES,
    DESTROY_PARTY_LOOK_FOR_ENEMIES_NOW,
    COLLECT_RESOURCES,
    PRODUCE_UNITS,
    UPGRADE_FLEET,
    SALVAGE_REMAINS,
    EXPAND,
    HELP_ALLIES,
    HELP_PARTY,
    LIMIT_ABSOLUTE_STRENGTH,
    LIMIT_RELATIVE_STRENGTH,
    UNLIMIT_STRENGTH,
    HEAL_FLEET,
    GENETIC_ENGINEER,
    POLICY_MIN_RESOURCES,
    POLICY_PRIORITY,
    POLICY_UNIT_ENDURANCE,
    POLICY_ENGAGEMENT,
    POLICY_FOCUS,
    FORBID_MOVING_AREAS,
    FORBID_FIRING_AREAS,
    FORBID_TARGETING_AREAS,
    HEALING_AREAS,
    RETREAT_AREAS,
    RESOURCE_AREAS,
    STRATEGIC_AREAS,
    ASSIGN_GROUP,
    EXEMPT_GROUP,
    DISPOSE_GROUP,
    USE_DEFAULT_STRATEGIC_AREAS,
    HELP,
    DISMISS_HELP,
    USE_RESOURCES_OUTSIDE_RESOURCE_AREAS,
    STOP_PRODUCING_PROTOTYPE,
    RESPOND_TO_LONG_RANGE_ATTACKS,
    REQUEST_COUNT
};

// The script engine's id of the first request's function.
constexpr int32_t FIRST_FUNCTION_ID = 245;

// The first directive: requests below it are objectives.
constexpr int32_t FIRST_DIRECTIVE = REMOVE_AI_OBJECTIVE;

// The script functions' names, by request code.
extern const char* const REQUEST_NAMES[REQUEST_COUNT];

} // namespace strategist
