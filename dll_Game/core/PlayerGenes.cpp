/*
 * Manages a party's genes in two lists: blueprints, the kinds it can make, and the pool, the genes
 * it has. Production pays blood and puts a copy of a blueprint into the pool, where the tick
 * counts its time down until it is stable. A sale takes a gene out of the pool for blood, except
 * for a ghost, which stands for a gene on another ship and passes the request on to that one. Both
 * lists are made with the record and must exist before any other method runs.
 */
#include "core/Player.h"

#include "framework/Framework.h"
#include "flow/EngineLuaFunctions.h"
#include "sound/SoundManager.h"
#include "core/GameState.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cstdio>

// The party's genes: pool, blueprints, production and quick-sale.

namespace {

bool isLocalUser(const Player* p) {
    GameState* match = GameState::current();
    return match && match->GetActivePlayer() == p;
}

// Same attribute, higher level: the comparison of weapons of one category
// comes with the weapon table.
bool beats(const Gene* a, const Gene* b) {
    return a->type == b->type && a->index == b->index && a->level > b->level;
}

} // namespace

void Player::makeGeneLists() {
    genePool = new DNA(-1);
    blueprints = new DNA(-1);
}

void Player::deleteGeneLists() {
    delete genePool;
    delete blueprints;
    genePool = nullptr;
    blueprints = nullptr;
}

void Player::clearGeneLists() {
    genePool->clear();
    blueprints->clear();
}

bool Player::addBlueprint(Gene* gene) {
    if (!gene || gene->isItem() || blueprints->contains(gene))
        return false;
    // Read before the new gene goes in, which would otherwise count toward the maximum and never
    // exceed it.
    const int before = blueprints->findMaxLevel(gene->type, gene->index);
    blueprints->addGene(new Gene(*gene));
    // Only a new highest level is announced: with level 3 held, a level 2 gene is added silently.
    // Attribute modifiers are never announced.
    if (isLocalUser(this) && gene->level > float(before) && gene->type != ATTRIBUTE_MODIFIER) {
        const char* attribute = gene->type == ATTRIBUTE_ABILITY
                                    ? Attribute::getBeautifiedAbilityName(gene->index)
                                    : Attribute::getWeaponName(gene->index);
        const char* title = GetGlobalText("TXT_GAME_ACQUIRE_NEW_BLUEPRINT");
        char text[512];
        std::snprintf(text, sizeof text, "%s %s %d", title ? title : "", attribute ? attribute : "",
                      int(gene->level));
        // The attribute icons come with the attribute tables.
        if (GameState* match = GameState::current())
            match->announce(text, partyIndex, ResourceHandle<ITexture>());
    }
    return true;
}

// Adds copies, so dna keeps its own genes, and tells the user nothing. A gene that dna holds twice
// is added once, as the second is already contained. Null adds none and returns 0.
int Player::addBlueprints(DNA* dna) {
    int added = 0;
    for (int i = 0; dna && i < dna->getSize(); ++i) {
        Gene* g = dna->getGene(i);
        if (g->isItem() || blueprints->contains(g))
            continue;
        blueprints->addGene(new Gene(*g));
        ++added;
    }
    return added;
}

Gene* Player::findStrongestGeneInBlueprints(Gene* gene) {
    // Yields the first blueprint that beats the gene, which need not be the highest: against level
    // 1, a list of levels 2 and 4 in that order gives 2.
    return gene ? blueprints->getFirst([gene](const Gene& g) { return beats(&g, gene); }) : nullptr;
}

void Player::spyBlueprints(Player& enemy) {
    // Blueprints added on the way are visited too.
    for (int i = 0; i < blueprints->getSize(); ++i)
        if (Gene* stronger = enemy.findStrongestGeneInBlueprints(blueprints->getGene(i)))
            addBlueprint(stronger);
}

void Player::updateGenePool() {
    World* w = World::current();
    const float dt = Framework::framework ? Framework::framework->getTickLength() : 0.0f;
    // The index moves on only when the gene stays; after a removal the next gene has taken its
    // place.
    for (int i = 0; i < genePool->getSize();) {
        Gene* g = genePool->getGene(i);
        if (g->state == Gene::PRODUCED) {
            // Tested before the subtraction, so a gene turns stable one tick after its time runs
            // out: 0.1 left with a tick of 0.25 gives -0.15 now and STABLE on the next tick.
            if (g->productionTimeLeft <= 0.0f)
                g->state = Gene::STABLE;
            else
                g->productionTimeLeft -= dt;
        } else if (g->state == Gene::GHOST && g->ghostKeep == 0) {
            // A ghost goes when its sender no longer exists in the world, unless ghostKeep holds
            // it.
            Handle sender = g->ghostSender;
            if (!w || !w->getEntity(sender)) {
                genePool->removeGene(i);
                continue;
            }
        }
        ++i;
    }
}

void Player::produceGene(int blueprintId) {
    Gene* blueprint = blueprints->getGeneById(blueprintId);
    // Needs a finished, living laboratory, as counted from the last ship listing.
    if (!blueprint || getNumShips(Ship::LABORATORY) < 1)
        return;
    // Computed once, so that the amount tested, paid and booked is the same.
    const int value = blueprint->calcValueInBlood();
    if (bloodAmount < float(value))
        return;
    bloodAmount -= float(value);
    Gene* made = new Gene(*blueprint);
    made->state = Gene::PRODUCED;
    made->productionTimeLeft = Gene::PRODUCTION_TIME;
    genePool->addGene(made);
    if (isLocalUser(this) && Framework::framework && Framework::framework->soundManager &&
        GameState::morphingSound >= 0)
        Framework::framework->soundManager->play(GameState::morphingSound);
    IncStatField(MSTAT_GENES_PRODUCED, 1);
    IncStatField(MSTAT_BLOOD_ON_GENES, value);
}

void Player::quickSell(int geneId) {
    Gene* g = genePool->getGeneById(geneId);
    if (!g)
        return;
    if (g->state != Gene::GHOST) {
        sellGene(geneId);
        return;
    }
    World* w = World::current();
    Handle sender = g->ghostSender;
    Ship* ship = w ? Ship::of(w->getEntity(sender)) : nullptr;
    // The ghost carries the id of the real gene, which is looked up among the genes of the
    // sender's ship. If ship or gene is gone, nothing changes.
    Gene* real = ship && ship->genes ? ship->genes->getGeneById(g->ghostOf) : nullptr;
    if (!real)
        return;
    // The real gene is only marked here and the ghost dropped; this party books no blood in this
    // call.
    real->transferKind = 2;
    genePool->removeGeneById(geneId);
}

void Player::sellGene(int geneId) {
    Gene* g = genePool->getGeneById(geneId);
    if (!g)
        return;
    // Valued before the removal, after which g must not be used.
    const float value = float(g->calcValueInBlood());
    genePool->removeGeneById(geneId);
    const float f = bestTrader == -1 ? 1.0f : getPriceFactor(bestTrader);
    bloodAmount += value * f;
    IncStatField(MSTAT_GENES_SOLD, 1);
    // The counter takes whole blood: a value of 33 at factor 0.8 adds 26.4 to bloodAmount but 26
    // here.
    IncStatField(MSTAT_BLOOD_FOR_GENES_SOLD, int(value * f));
}
