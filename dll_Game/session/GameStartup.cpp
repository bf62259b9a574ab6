/*
 * Lets lower layers reach classes above them: small adapter functions are stored as pointers in
 * the match observer and the match hooks, and code below calls through those. The adapters for
 * ships, controllers, shots and effects first turn the general object into its specific class, and
 * do nothing or return null when it is of another kind. The lobby adapters look up the running
 * game at the moment of the call.
 */
#include "session/GameStartup.h"

#include "core/MatchHooks.h"
#include "entities/SceneryState.h"
#include "core/MatchObserver.h"
#include "effects/ParticleBurst.h"
#include "entities/WeaponEntity.h"
#include "flow/GameFlow.h"
#include "framework/Framework.h"
#include "interface/MGuiInfoCollector.h"
#include "session/Game.h"
#include "shipai/ShipScript.h"
#include "strategist/Strategist.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/World.h"

namespace {

// Null without a framework, and also when its flow is not a Game, as dynamic_cast then yields
// null. Nothing is cached, because the hooks are installed at load, when no game need exist yet.
Game* game() {
    return Framework::framework ? dynamic_cast<Game*>(Framework::framework->gameFlow) : nullptr;
}

// ---- the match observer: the interface's info collector ----

void gamePlayAreaDefined(World* world) {
    MsGUI::MGuiInfoCollector::Instance()->SetGamePlayArea(world->GetGamePlayArea());
}

bool produceMenuOpen() {
    Handle producer;
    return MsGUI::MGuiInfoCollector::Instance()->GetProduceMenu(producer) != 0;
}

void incomingShot(const Handle& shot, int weapon) {
    MsGUI::MGuiInfoCollector::Instance()->AddProjectile(shot, weapon);
}

// ---- the ship's behaviour ----

void completeCreation(Entity* ship) {
    if (ShipScript* script = ShipScript::of(ship))
        script->completeCreation();
}

// ---- computer players ----

void setControllerMode(Entity* controller, int aiType) {
    // Type 0 gives PASSIVE and 2 gives TRADER; any other value, 1 or 7 alike, gives STRATEGIST.
    // The controller must not be null here.
    if (Strategist* s = Strategist::of(controller->getAIScript()))
        s->mode = aiType == 0   ? Strategist::PASSIVE
                  : aiType == 2 ? Strategist::TRADER
                                : Strategist::STRATEGIST;
}

void strategistTakesShip(Entity* controller, const Handle& ship, bool away) {
    Strategist* s = controller ? Strategist::of(controller->getAIScript()) : nullptr;
    // Only a controller in STRATEGIST mode manages ships, so for the passive and trader modes the
    // call has no effect.
    if (!s || s->mode != Strategist::STRATEGIST)
        return;
    Group group(ship);
    if (away)
        s->releaseShips(&group);
    else
        s->addShips(&group);
}

// The computer player's state in the exact state: its saved block's lines.
void controllerStateFields(StateFields& v, Entity& controller) {
    // every entity's walk asks: its kind bit, not a run-time type search
    if (Strategist* s = Strategist::of(controller.getAIScript()))
        s->stateFields(v);
}

// ---- shots ----

void collectShotModifiers(Entity* prototype, int* count, int* found, int capacity) {
    // With a null prototype, or one whose specific part is no WeaponEntity, count and found stay
    // as the caller set them.
    if (WeaponEntity* shot = prototype ? dynamic_cast<WeaponEntity*>(prototype->getSpecific()) : nullptr)
        shot->collectModifiers(count, found, capacity);
}

// ---- effects ----

Burst* burstOf(Effect* effect) {
    ParticleBurst* b = ParticleBurst::of(effect);
    // The result points inside the ParticleBurst, so it must not be used after that object is
    // gone.
    return b ? &b->burst : nullptr;
}

// ---- the lobby ----

const SlotInfo* lobbySlots() {
    Game* g = game();
    return g ? g->getSlotInfos() : nullptr;
}

void unlockWorld(const char* world) {
    if (Game* g = game())
        g->unLockWorld(world);
}

// Its constructor runs during this module's static initialization. The order against static
// objects of other source files is not fixed, so their constructors must not count on the hooks.
struct InstallAtLoad {
    InstallAtLoad() { installGameHooks(); }
} installAtLoad;

} // namespace

void installGameHooks() {
    MatchObserver& observer = matchObserver();
    observer.gamePlayAreaDefined = gamePlayAreaDefined;
    observer.produceMenuOpen = produceMenuOpen;
    observer.incomingShot = incomingShot;

    MatchHooks& hooks = matchHooks();
    hooks.completeCreation = completeCreation;
    hooks.shipStateFields = ShipScript::exactStateFields;
    hooks.shipListFields = ShipScript::matchStateFields;
    hooks.setControllerMode = setControllerMode;
    hooks.strategistTakesShip = strategistTakesShip;
    hooks.controllerStateFields = controllerStateFields;
    hooks.collectShotModifiers = collectShotModifiers;
    hooks.sceneryStateFields = sceneryStateFields;
    hooks.burstOf = burstOf;
    // The hook wants a pointer, so the lambda passes on the address; callers work on that very
    // object, not on a copy.
    hooks.burstRandom = [] { return &ParticleBurst::lifeRandom(); };
    hooks.lobbySlots = lobbySlots;
    hooks.unlockWorld = unlockWorld;
}
