#include "strategist/Strategist.h"

#include "world/SpecificParams.h"

int32_t Strategist::instanceCounter = -1;

void* Strategist::create(void* aiScriptParams) {
    AIScriptParams* p = static_cast<AIScriptParams*>(aiScriptParams);
    return p && p->entity ? new Strategist(p->entity) : nullptr;
}

Strategist::Strategist(Entity* owner) : AIScript(owner) {
    ++instanceCounter;
}

AIScript* Strategist::clone(Entity* newEntity) {
    Strategist* copy = new Strategist(newEntity);
    copy->mode = mode;
    return copy;
}

void Strategist::releaseShips(Group* group) {
    if (!group)
        return;
    group->validate();
    for (int i = 0; i < group->getSize(); ++i)
        if (!awayShips.contains(group->getMember(i)))
            awayShips.add(group->getMember(i));
}

void Strategist::addShips(Group* group) {
    if (!group)
        return;
    group->validate();
    for (int i = 0; i < group->getSize(); ++i)
        awayShips.remove(group->getMember(i), true);
}
