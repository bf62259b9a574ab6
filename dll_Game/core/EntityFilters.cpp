/*
 * Implements the tests of the entity filters. Those that look at an entity itself reject a null
 * one, while the combining filters pass it on to their members.
 */
#include "core/EntityFilters.h"

#include "world/Entity.h"

namespace {

// A missing filter counts as failed, so AnyOfFilter can ignore an absent third.
bool passes(Filter* filter, Entity* entity) {
    return filter && filter->applyTo(entity);
}

} // namespace

bool EntityHandleFilter::test(Entity* entity) {
    return entity && entity->getHandle().equalTo(handle.getIndex(), handle.getId());
}

bool PartyFilter::test(Entity* entity) {
    return entity && entity->getPlayer() == party;
}

bool VisibleToPartyFilter::test(Entity* entity) {
    return entity && entity->getVisibility(party) > 0;
}

bool AnyOfFilter::test(Entity* entity) {
    return passes(first, entity) || passes(second, entity) || passes(third, entity);
}

// Here an absent third counts as passed, but a null first or second fails the whole.
bool AllOfFilter::test(Entity* entity) {
    return passes(first, entity) && passes(second, entity) && (!third || third->applyTo(entity));
}

bool EntityTypeFilter::test(Entity* entity) {
    return entity && (entity->getType() & mask) != 0;
}

bool DrawableFilter::test(Entity* entity) {
    return entity && entity->isDrawable();
}
