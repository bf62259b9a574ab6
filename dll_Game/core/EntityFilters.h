#pragma once

// The entity filters of the interface, the computer player, the area
// modifiers, regions and script functions: kinds of the engine's Filter,
// negated by it.

#include "foundation/Handle.h"
#include "world/Filter.h"

#include <cstdint>

// The entity of one handle.
class EntityHandleFilter : public Filter {
public:
    explicit EntityHandleFilter(const Handle& handle) : handle(handle) {}
    bool test(Entity* entity) override;
    Handle handle;
};

// Entities owned by one player.
class PartyFilter : public Filter {
public:
    explicit PartyFilter(int party) : party(party) {}
    bool test(Entity* entity) override;
    int32_t party;
};

// Entities the player sees.
class VisibleToPartyFilter : public Filter {
public:
    explicit VisibleToPartyFilter(int party) : party(party) {}
    bool test(Entity* entity) override;
    int32_t party;
};

// The first or the second passes, or the optional third.
class AnyOfFilter : public Filter {
public:
    AnyOfFilter(Filter* first, Filter* second, Filter* third = nullptr)
        : first(first), second(second), third(third) {}
    bool test(Entity* entity) override;
    Filter* first;
    Filter* second;
    Filter* third;
};

// The first and the second pass, and the third when there is one.
class AllOfFilter : public Filter {
public:
    AllOfFilter(Filter* first, Filter* second, Filter* third = nullptr)
        : first(first), second(second), third(third) {}
    bool test(Entity* entity) override;
    Filter* first;
    Filter* second;
    Filter* third;
};

// Entities whose type bits share a bit with the mask.
class EntityTypeFilter : public Filter {
public:
    explicit EntityTypeFilter(uint32_t mask) : mask(mask) {}
    bool test(Entity* entity) override;
    uint32_t mask;
};

// Entities that are drawn.
class DrawableFilter : public Filter {
public:
    bool test(Entity* entity) override;
};
