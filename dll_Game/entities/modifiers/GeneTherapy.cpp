/*
 * Heals a ship by having it use up its genes. While the state is active, update() looks at the
 * gene in first position and orders its extraction with the TO_HEAL_SHIP kind. The state ends when
 * the ship has no genes or is no longer below its maximum hit points; update() itself applies no
 * time limit.
 */
#include "entities/modifiers/GeneTherapy.h"

#include "core/DNA.h"
#include "core/Gene.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"

void* GeneTherapy::create(void*) {
    return static_cast<Modifier*>(new GeneTherapy);
}

GeneTherapy::GeneTherapy() : FieldedModifier({}) {}

const char* const* GeneTherapy::getFieldNames() {
    static const char* const names[] = {"RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void GeneTherapy::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                        int origin) {
    applyNew(target, caster, casterParty, modifier, level, origin);
}

void GeneTherapy::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 0);
}

int GeneTherapy::canApply(Handle target, int modifier, Handle, char* reason) {
    // A target that doesn't exist is refused without a reason text, before anything looks up its
    // ship.
    if (!exists(target))
        return REFUSED;
    if (int refusal = basicRefusal(target, modifier, reason, false, true))
        return refusal;
    Ship* ship = shipOf(target);
    if (stateOf(ship, modifier)->active)
        return refuse(reason, "TXT_GAME_TARGET_ALREADY_HAS_GENETHERAPY");
    if (ship->hitPoints == ship->maxHitPoints)
        return refuse(reason, "TXT_GAME_SHIP_HAS_MAXIMUM_HEALTH");
    if (!ship->genes || ship->genes->getSize() == 0)
        return refuse(reason, "TXT_GAME_SHIP_HAS_NO_GENES");
    return 1;
}

void GeneTherapy::activate(Ship* ship, int modifier) {
    standardActivation(ship, modifier);
}

void GeneTherapy::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s || !ship->getEntity())
        return;
    levelAndModify(s->level);
    Gene* first = ship->genes && ship->genes->getSize() > 0 ? ship->genes->getGene(0) : nullptr;
    // Genes and hit points are tested again on each update, since both can change after canApply()
    // accepted the ship.
    if (!first || !(ship->maxHitPoints - ship->hitPoints > 0.0f)) {
        fireEffects(DEATH, ship->getEntity()->getHandle(), s, "none", nullptr);
        stopEffects(BIRTH, s->runningEffects);
        s->finish();
        return;
    }
    // asked again every tick until the gene is on its way
    if (first->state != Gene::LEAVING && first->transferKind != Gene::TO_HEAL_SHIP)
        sendOrder(ship, ORDER_EXTRACT_GENE, {first->id, Gene::TO_HEAL_SHIP});
}
