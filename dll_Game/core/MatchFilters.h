#pragma once

// The entity filters of the match rules: kinds of the engine's Filter, each
// with one parameter (unused by some), negated by it. "Unit" means an entity
// whose type bits are exactly 1; any other entity fails the unit filters.
// The visible-to-party filter is the ships' VisibleToPartyFilter.

#include "world/Filter.h"

#include <cstdint>

class MatchFilter : public Filter {
public:
    explicit MatchFilter(int32_t parameter = 0) : parameter(parameter) {}
    int32_t parameter;
};

// GameState::attitude(parameter party, entity) is friendly.
class FriendlyFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// The attitude is neutral.
class NeutralFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// The attitude is hostile: also an entity without an owner.
class HostileFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// An organic unit that is dead.
class CarcassFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// A dead unit.
class DeadFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// A unit whose life state shares a bit with the parameter.
class LifeStateFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// A unit of the parameter's material.
class MaterialFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// A unit whose category shares a bit with the parameter.
class CategoryFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// A unit that may be invaded.
class InvadableFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// A unit that is being invaded.
class BeingInvadedFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// A unit that is invading another.
class InvadingFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// A solid body of stone that is no planet.
class CarvableAsteroidFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};

// A unit that stores blood: a laboratory with its harvest upgrade, a
// station, a mothership or a reservoir.
class BloodStorageFilter : public MatchFilter {
public:
    using MatchFilter::MatchFilter;
    bool test(Entity* e) override;
};
