#include "strategist/Squad.h"

#include "ships/Ship.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"

void Squad::returnShips(Strategist* strategist) {
    if (strategist)
        for (Group* g : {&units, &disabled, &focused, &notFocused, &injured})
            strategist->registerShips(g);
    for (int i = 0; i < NUM_GROUPS; ++i)
        group(i).clear();
    dirty = true;
}

void Squad::update(bool force) {
    if (!dirty && !force)
        return;
    memberCategories = 0;
    squadStrength = 0.0f;
    for (Group* g : {&units, &disabled}) {
        g->validate();
        for (int i = 0; i < g->getSize(); ++i)
            if (Ship* s = strategist::shipOf(g->getMember(i))) {
                memberCategories |= s->category;
                if (g == &units)
                    squadStrength += s->getStrength();
            }
    }
    lastUpdateTick = strategist::tick();
    dirty = false;
}

void Squad::setArea(const float* point, float r) {
    for (int i = 0; i < 3; ++i)
        centre[i] = point ? point[i] : 0.0f;
    radius = r;
    areaValid = true;
}

Group& Squad::group(int i) {
    Group* all[NUM_GROUPS] = {&rallyGroup,    &stragglers,      &units,       &disabled,
                              &focused,       &notFocused,      &enemies,     &dead,
                              &injured,       &orderedThisTick, &healTargets, &behaviourTargets,
                              &weaponTargets, &supportTargets};
    return *all[i >= 0 && i < NUM_GROUPS ? i : 2];
}
