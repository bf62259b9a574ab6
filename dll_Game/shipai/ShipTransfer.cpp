// Gene and blood transfer: the four gene orders that start, redirect and
// cancel a gene's travel, and the blood flowing from a source into a
// harvesting ship and from a ship into a store, with the genes a carcass
// gives up on the way.
#include "shipai/ShipScript.h"

#include "foundation/MSmartPtr.h"
#include "framework/Framework.h"
#include "flow/EngineLuaFunctions.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "core/AIRequest.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "core/ShipLooks.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <climits>
#include <cmath>

namespace {

enum { TRANSFER_GENE_ORDER = 39, EXTRACT_GENE_ORDER = 40, ABORT_GENE_ORDER = 41, RECEIVE_GENE_ORDER = 42 };
// Order arguments start at parameter 2: the gene id is parameter 2, the next word parameter 3, and
// a transfer's receiver takes parameters 3 and 4.
enum { FIRST_ARGUMENT = 2 };
enum { EVENT_GENE_OBTAINED = 28, EVENT_GENE_HARVESTED = 29 };
enum { BLOOD_TRANSFER_SOUND = 8 };
// Compared with a timer that grows by tickLength() per call, so at 15 ticks a second the wait is
// about 30 ticks.
const float BAY_TIME = 2.0f;

using GenePtr = MCore::MSmartPtr<Gene>;

// Null stands for a dummy handle, an entity that is gone or no current world; callers treat these
// alike.
Entity* resolve(Handle h) {
    World* w = World::current();
    return w && !h.isDummy() ? w->getEntity(h) : nullptr;
}

Ship* shipAt(const Handle& h) {
    return Ship::of(resolve(h));
}

// Without a framework a tick counts as a fifteenth of a second.
float tickLength() {
    return Framework::framework ? Framework::framework->tickLength : 1.0f / 15.0f;
}

// A count already at zero stays there, so the transfer counters do not turn negative.
void dropOne(int32_t& counter) {
    if (counter > 0)
        --counter;
}

// A ghost standing in the receiver for a gene that travels.
GenePtr ghostOf(Gene* g, const Handle& owner) {
    // The ghost is a full copy tied to the real gene by id and by the ship that holds it. Through
    // these two links a later order given to the ghost's holder finds the gene that is really
    // travelling.
    GenePtr ghost(new Gene(*g));
    ghost->state = Gene::GHOST;
    ghost->ghostOf = g->id;
    ghost->ghostSender = owner;
    ghost->transferTime = 0.0f;
    ghost->currentLevel = g->level;
    return ghost;
}

// The gene leaves for the receiver, which holds its ghost meanwhile.
void sendToShip(Gene* g, GenePtr ghost, Ship* to, const Handle& receiver) {
    // Gene and ghost must name each other, so both links are set together. The gene's transferTime
    // and the sender's transit count are left alone, since a redirected gene is already under way;
    // only a stable gene needs them set, and the caller does that.
    g->otherShip = receiver;
    g->state = Gene::LEAVING;
    g->transferKind = Gene::TO_ENTITY;
    g->ghostOf = ghost->id;
    ++to->geneTransfer.incoming;
    to->genes->addGene(ghost.get());
}

void raise(int event, std::initializer_list<int32_t> words) {
    Messenger* m = Framework::framework ? Framework::framework->messenger : nullptr;
    // With nobody listening the record is not even built.
    if (!m || !m->hasListeners(event))
        return;
    // The record has room for four words, so callers may pass at most four; unused ones stay zero.
    int32_t record[4] = {};
    int n = 0;
    for (int32_t w : words)
        record[n++] = w;
    m->generateEvent(event, record, false);
}

} // namespace

// ---- the gene orders ----

void ShipScript::handleGeneTransferOrder(int code, const Message& m) {
    if (!ship)
        return;
    const int32_t id = m.parameters[FIRST_ARGUMENT].getInt();
    // This word has two meanings: for a transfer it is the first half of the receiver's handle,
    // for extracting and receiving it is a location. That is why the range test is applied only to
    // the latter two.
    const int32_t second = m.parameters[FIRST_ARGUMENT + 1].getInt();
    // Locations outside the four kinds name no place.
    const bool place = second >= Gene::TO_ENTITY && second <= Gene::TO_HEAL_SHIP;
    switch (code) {
    case TRANSFER_GENE_ORDER:
        transferGeneToShip(id, Handle(second, m.parameters[FIRST_ARGUMENT + 2].getInt()));
        break;
    case EXTRACT_GENE_ORDER:
        if (place)
            extractGene(id, second);
        break;
    case ABORT_GENE_ORDER:
        abortGeneExtraction(id);
        break;
    case RECEIVE_GENE_ORDER:
        if (place)
            receiveGene(id, second);
        break;
    default:
        break;
    }
}

namespace {

Player* ownerOf(Entity* e) {
    GameState* g = GameState::current();
    return g && e ? g->GetPlayer(e->getPlayer()) : nullptr;
}

// An invasion gene never goes to a mothership; the owner is told.
bool mothershipRefuses(const Gene* g, const Ship* receiver, Entity* self) {
    // A missing gene or receiver is not a refusal; callers check for those themselves. On true the
    // caller must stop before changing any state.
    if (!g || !receiver || g->type != ATTRIBUTE_ABILITY || g->index != Attribute::INVASION ||
        receiver->category != Ship::MOTHERSHIP)
        return false;
    if (GameState* gs = GameState::current())
        gs->announce(GetGlobalText("TXT_GAME_THE_MOTHERSHIP_CANNOT_INVADE"), self->getPlayer());
    return true;
}

} // namespace

// What happens depends on the gene's state: a stable gene sets off, a travelling one is
// redirected, and a ghost passes the order on to the real gene in its source ship. A receiver
// without room leaves everything as it was.
void ShipScript::transferGeneToShip(int geneId, const Handle& receiver) {
    Ship* to = shipAt(receiver);
    Gene* found = ship ? ship->genes->getGeneById(geneId) : nullptr;
    if (!to || !found)
        return;
    // This reference keeps the gene alive while it is taken out of one gene set and put into
    // another.
    GenePtr g(found);
    if (mothershipRefuses(g.get(), to, entity))
        return;
    const Handle self = entity->getHandle();
    Player* owner = ownerOf(entity);
    switch (g->state) {
    case Gene::STABLE: {
        if (!to->genes->hasRoom())
            return;
        // Items do not travel and have no ghost; they change ships at once.
        if (g->isItem()) {
            to->genes->addGene(g.get());
            ship->genes->removeGeneById(geneId);
            return;
        }
        // transit counts this ship's own genes on the move. It rises only when a stable gene sets
        // off, because leaving and arriving genes are already counted.
        ++ship->geneTransfer.transit;
        g->transferTime = 0.0f;
        sendToShip(g.get(), ghostOf(g.get(), self), to, receiver);
        return;
    }
    case Gene::LEAVING: {
        if (!to->genes->hasRoom())
            return;
        // A repeated order for the same receiver changes nothing.
        if (g->transferKind == Gene::TO_ENTITY && g->otherShip == receiver)
            return;
        // The ghost moves along with the destination. It is fetched before it is removed from its
        // old place, so that this pointer keeps it alive. Redirecting a gene from ship A to ship B
        // takes A's incoming from 1 to 0 and B's from 0 to 1, while the sender's transit stays the
        // same.
        GenePtr ghost;
        if (g->transferKind == Gene::TO_ENTITY) {
            if (Ship* other = shipAt(g->otherShip)) {
                ghost = other->genes->getGhostOfGene(geneId);
                dropOne(other->geneTransfer.incoming);
                other->genes->removeGhostOfGene(geneId);
            }
        } else if (g->transferKind == Gene::TO_GENE_POOL && owner) {
            ghost = owner->genePool->getGhostOfGene(geneId);
            owner->genePool->removeGhostOfGene(geneId);
        }
        // A gene bound for the sell basket or for healing has no ghost to reuse, so a new one is
        // made.
        sendToShip(g.get(), ghost.get() ? ghost : ghostOf(g.get(), self), to, receiver);
        return;
    }
    case Gene::GHOST: {
        // This ship holds only the ghost; the real gene is looked up in the source ship and must
        // still be there.
        Ship* source = shipAt(g->ghostSender);
        Gene* travelling = source ? source->genes->getGeneById(g->ghostOf) : nullptr;
        if (!travelling)
            return;
        if (source == to) {
            // Back to where it comes from.
            travelling->state = Gene::ARRIVING;
            ship->genes->removeGeneById(geneId);
            dropOne(ship->geneTransfer.incoming);
            return;
        }
        if (!to->genes->hasRoom())
            return;
        // The real gene gets the new receiver and the ghost changes ships, with one incoming count
        // raised and the other dropped. The travel time reached so far is kept.
        travelling->otherShip = receiver;
        ++to->geneTransfer.incoming;
        to->genes->addGene(g.get());
        ship->genes->removeGeneById(geneId);
        dropOne(ship->geneTransfer.incoming);
        return;
    }
    case Gene::ARRIVING: {
        if (!to->genes->hasRoom())
            return;
        // An arriving gene is already counted in transit, so it turns round without raising the
        // count.
        sendToShip(g.get(), ghostOf(g.get(), self), to, receiver);
        return;
    }
    default:
        return;
    }
}

void ShipScript::extractGene(int geneId, int destination) {
    Gene* found = ship ? ship->genes->getGeneById(geneId) : nullptr;
    // TO_ENTITY is turned away here; travel to another ship goes through transferGeneToShip, which
    // has the receiver's handle.
    if (!found || destination < Gene::TO_GENE_POOL || destination > Gene::TO_HEAL_SHIP)
        return;
    GenePtr g(found);
    Player* owner = ownerOf(entity);
    const Handle self = entity->getHandle();
    if (g->state == Gene::LEAVING) {
        if (g->transferKind == Gene::TO_ENTITY) {
            Ship* to = shipAt(g->otherShip);
            if (!to)
                return;
            // The ghost is held before the receiver drops it, so it can move on to the gene pool.
            // The other destinations keep no ghost.
            GenePtr ghost(to->genes->getGhostOfGene(geneId));
            dropOne(to->geneTransfer.incoming);
            to->genes->removeGhostOfGene(geneId);
            if (destination == Gene::TO_GENE_POOL && owner) {
                if (!ghost.get())
                    ghost = ghostOf(g.get(), self);
                owner->genePool->addGene(ghost.get());
            }
            g->transferKind = destination;
            g->otherShip.setDummy();
        } else if (g->transferKind == Gene::TO_GENE_POOL) {
            // The sell basket holds no ghost, so the pool's one goes as the gene changes course.
            if (owner)
                owner->genePool->removeGhostOfGene(geneId);
            g->transferKind = Gene::TO_SELL_BASKET;
        }
        return;
    }
    if (g->state == Gene::ARRIVING || g->state == Gene::STABLE) {
        // Items take effect at once, without travel or a transit count.
        const bool item = g->isItem();
        if (item) {
            // The item leaves the ship first; g still holds it for whichever destination follows.
            ship->genes->removeGeneById(geneId);
            if (destination == Gene::TO_GENE_POOL && owner) {
                owner->genePool->addGene(g.get());
            } else if (destination == Gene::TO_SELL_BASKET && owner) {
                // The item goes into the pool before it is sold, since sellGene is given nothing
                // but its id.
                owner->genePool->addGene(g.get());
                owner->sellGene(geneId);
            } else if (destination == Gene::TO_HEAL_SHIP) {
                // Healing stops at the maximum: with 950 of 1000 hit points, an item worth 80
                // gives 1000.
                ship->hitPoints =
                    std::fmin(ship->hitPoints + float(g->calcValueInBlood()), ship->maxHitPoints);
            }
            return;
        }
        if (destination == Gene::TO_GENE_POOL) {
            if (!owner)
                return;
            // Only the pool shows a ghost of a gene on its way. For the other destinations ghostOf
            // is set to 0, which clears a link left from an earlier transfer.
            GenePtr ghost = ghostOf(g.get(), self);
            owner->genePool->addGene(ghost.get());
            g->ghostOf = ghost->id;
        } else {
            g->ghostOf = 0;
        }
        g->transferKind = destination;
        // This test needs the old state, so it must come before the state changes to LEAVING. An
        // arriving gene is already in transit and keeps its transferTime.
        if (g->state == Gene::STABLE) {
            g->transferTime = 0.0f;
            ++ship->geneTransfer.transit;
        }
        g->state = Gene::LEAVING;
        g->otherShip.setDummy();
        return;
    }
    if (g->state == Gene::GHOST) {
        // If the source ship is gone, the ghost stays and nothing changes.
        Ship* source = shipAt(g->ghostSender);
        if (!source)
            return;
        dropOne(ship->geneTransfer.incoming);
        ship->genes->removeGeneById(geneId);
        // The real gene in the source ship takes the new destination. For the pool the same ghost
        // is reused, kept alive by g after its removal here.
        if (Gene* travelling = source->genes->getGeneById(g->ghostOf)) {
            travelling->transferKind = destination;
            travelling->otherShip.setDummy();
            if (destination == Gene::TO_GENE_POOL && owner)
                owner->genePool->addGene(g.get());
        }
    }
}

// The gene stays in motion, now homeward, so transit is not lowered here.
void ShipScript::abortGeneExtraction(int geneId) {
    Gene* g = ship ? ship->genes->getGeneById(geneId) : nullptr;
    if (!g || g->state != Gene::LEAVING)
        return;
    g->state = Gene::ARRIVING;
    // The time is mirrored within the duration: 3 of 10 becomes 7 of 10, and a gene that has only
    // just left gets the full 10.
    g->transferTime = g->cloningDuration - g->transferTime;
    if (g->transferKind == Gene::TO_ENTITY) {
        // The receiver's incoming count drops only if a ghost was really removed there, which
        // keeps the two in step.
        if (Ship* to = shipAt(g->otherShip))
            if (to->genes->removeGhostOfGene(geneId))
                dropOne(to->geneTransfer.incoming);
    } else if (g->transferKind == Gene::TO_GENE_POOL) {
        if (Player* owner = ownerOf(entity))
            owner->genePool->removeGhostOfGene(geneId);
    }
}

// Only the gene pool can be a source. A positive id names a gene in the pool, a negative one a
// blueprint to be bought.
void ShipScript::receiveGene(int geneId, int source) {
    if (!ship || source != Gene::TO_GENE_POOL || !ship->genes->hasRoom())
        return;
    Player* owner = ownerOf(entity);
    if (!owner)
        return;
    if (geneId < 0) {
        // A blueprint, bought; the smallest id has no blueprint.
        if (geneId == INT32_MIN)
            return;
        // Id -7 means blueprint 7. INT32_MIN was turned away above because its negation does not
        // fit in 32 bits.
        Gene* blueprint = owner->blueprints->getGeneById(-geneId);
        if (!blueprint || mothershipRefuses(blueprint, ship, entity))
            return;
        const int price = blueprint->calcValueInBlood();
        // Blood equal to the price is enough; with less, the player is told and nothing is taken.
        if (owner->bloodAmount < float(price)) {
            if (GameState* g = GameState::current())
                g->announce(gGlobalMessages[GM_CANNOT_PRODUCE_GENE_LACK_RESOURCES], nullptr,
                            entity->getPlayer());
            return;
        }
        owner->bloodAmount -= float(price);
        // The ship gets its own copy, and the blueprint stays with the owner for further
        // purchases.
        GenePtr copy(new Gene(*blueprint));
        copy->transferTime = 0.0f;
        copy->state = Gene::ARRIVING;
        copy->currentLevel = 0.0f;
        copy->transferKind = Gene::TO_GENE_POOL;
        if (!ship->genes->addGene(copy.get()))
            return;
        ++ship->geneTransfer.transit;
        ship->strikeOffRequested(copy.get());
        owner->IncStatField(Player::MSTAT_GENES_PRODUCED, 1);
        owner->IncStatField(Player::MSTAT_BLOOD_ON_GENES, price);
        return;
    }
    Gene* found = owner->genePool->getGeneById(geneId);
    if (!found)
        return;
    GenePtr g(found);
    if (mothershipRefuses(g.get(), ship, entity))
        return;
    // Items skip the states of travel and go straight to the move at the end.
    if (!g->isItem()) {
        if (g->state == Gene::STABLE) {
            ++ship->geneTransfer.transit;
            g->transferTime = 0.0f;
            g->state = Gene::ARRIVING;
            g->currentLevel = 0.0f;
            g->transferKind = Gene::TO_GENE_POOL;
        } else if (g->state == Gene::GHOST) {
            Ship* from = shipAt(g->ghostSender);
            if (!from)
                return;
            Gene* travelling = from->genes->getGeneById(g->ghostOf);
            // The ghost belongs to this ship's own gene, so the real gene is turned back and only
            // the ghost is removed.
            if (from == ship) {
                if (travelling)
                    travelling->state = Gene::ARRIVING;
                owner->genePool->removeGeneById(geneId);
                return;
            }
            if (travelling) {
                // The gene was bound for the pool and now heads for this ship, so the receiver's
                // handle and the kind of transfer change together.
                travelling->otherShip = entity->getHandle();
                travelling->transferKind = Gene::TO_ENTITY;
            }
            // The ship now holds the ghost of a gene travelling to it.
            ++ship->geneTransfer.incoming;
        }
    }
    // The same object moves from pool to ship, whether it is an item, a gene now arriving or a
    // ghost. g holds it across the removal from the pool.
    ship->genes->addGene(g.get());
    ship->strikeOffRequested(g.get());
    owner->genePool->removeGeneById(geneId);
}

// ---- sounds, bays and the end of an interaction ----

void ShipScript::openBays(int kind, bool closing) {
    // With bay animation disabled neither the animation nor its record changes, so callers cannot
    // rely on the record being set.
    if (!dock.bayAnimationEnabled || !ship)
        return;
    dock.bayAnimation.kind = kind;
    dock.bayAnimation.closing = closing;
    dock.bayAnimation.started = true;
    ship->playGarageAnimation(kind, closing, -1.0f);
}

Handle ShipScript::playSound(int prototype) {
    return entity->playSound(prototype);
}

// The handle is cleared through the reference, so a second call stops nothing and a dummy handle
// always means no sound is held.
void ShipScript::stopSound(Handle& sound) {
    if (!sound.isDummy())
        entity->stopSound(sound);
    sound.setDummy();
}

void ShipScript::endPartnerInteraction() {
    PendingRequest& p = dock.pendingRequest;
    // Only a partner that was really sent a request and still exists is told; a request still
    // waiting to be sent is simply forgotten.
    if (p.type != -1 && p.sent && resolve(p.partner)) {
        // The farewell must match what was asked. Other request types map to -1 and need no
        // message.
        const int code = p.type == MSG_REQUEST_HARVESTING_PERMISSION ? MSG_DETACH_HARVESTER
                         : p.type == MSG_PARALIZE                    ? MSG_YOU_CAN_GO_THIS_TIME
                                                                     : -1;
        if (code != -1) {
            AIRequest request(entity->getHandle(), code);
            sendRequestTo(request, p.partner);
        }
    }
    p = PendingRequest();
}

// ---- blood transfer ----

void ShipScript::preparingBloodTransfer(int id) {
    // Runs once per tick until the partner has granted permission, the ship is in place and the
    // bays have had time to open. Then it hands over to GIVING_BLOOD or RECEIVING_BLOOD, depending
    // on dock.storing.
    Action& a = actions[id];
    if (a.stopping) {
        dock.baysOpened = false;
        return;
    }
    if (!ship)
        return;
    if (a.starting) {
        a.starting = false;
        // Leftovers of an earlier transfer are cleared, since an old grant or a set baysOpened
        // would let this one skip its steps.
        ship->receiving = ship->giving = false;
        dock.transferDone = false;
        dock.pendingRequest = PendingRequest();
        dock.bayAnimation = BayAnimation();
        dock.baysOpened = false;
    }
    // A type of -1 means no request is pending. Together with the sent test this files the request
    // once instead of on every tick.
    if (combat.target.state == 4 && !dock.pendingRequest.sent && dock.pendingRequest.type == -1)
        setPendingRequest(dock.storing ? MSG_REQUEST_DOCKING_PERMISSION : MSG_REQUEST_HARVESTING_PERMISSION,
                          combat.target.handle);
    sendPendingRequest();
    // A ship bringing blood may already be inside its target, which counts as being in place just
    // as docking state 1 does.
    const bool inPartner =
        dock.storing && ship->docking.inside && ship->docking.dockedIn == combat.target.handle.getId();
    if (!dock.pendingRequest.granted || (ship->docking.state != 1 && !inPartner))
        return;
    // A ship already docked needs no bay opening and passes on without the wait.
    if (!ship->docking.docked) {
        // baysOpened lets the sound, the animation and the timer start only once; without it the
        // timer would go back to zero on each tick.
        if (!dock.baysOpened) {
            dock.baysOpened = true;
            openBays(ShipLooks::HARVEST, false);
            stopSound(dock.baySound);
            dock.baySound = playSound(soundPrototype(SOUND_HARVEST));
            dock.undockTimer = 0.0f;
        }
        dock.undockTimer += tickLength();
        if (dock.undockTimer < BAY_TIME)
            return;
    }
    switchOver(PREPARING_BLOOD_TRANSFER, dock.storing ? GIVING_BLOOD : RECEIVING_BLOOD);
}

void ShipScript::harvestGene() {
    Ship* sourceShip = shipAt(combat.target.handle);
    if (!sourceShip) {
        dock.harvestingGenes = false;
        return;
    }
    GenePtr gene;
    // A result of 2 with a gene means one was won and 0 means there are no more; on any other
    // result harvesting goes on with the next tick.
    const int released = sourceShip->releaseNextGene(gene);
    if (released == 2 && gene.get()) {
        // A harvested gene enters the pool at its full level, without the growth a bought one
        // starts from zero.
        gene->currentLevel = gene->level;
        if (Player* owner = ownerOf(entity)) {
            owner->genePool->addGene(gene.get());
            owner->addBlueprint(gene.get());
            owner->IncStatField(Player::MSTAT_FIELDS(10), 1);
        }
        raise(EVENT_GENE_OBTAINED, {});
        raise(EVENT_GENE_HARVESTED, {combat.target.handle.getIndex(), combat.target.handle.getId()});
    } else if (released == 0) {
        dock.harvestingGenes = false;
    }
}

// What both transfer actions do on their stopping and first calls: false
// when the call has nothing more to do.
bool ShipScript::transferStep(Action& a, bool Ship::*flag, bool& first) {
    // The flag argument selects receiving or giving, so both actions share one start and one stop.
    first = false;
    // Stopping is handled before the ship is checked, so the sound ends even if there is no ship.
    if (a.stopping) {
        if (ship)
            ship->*flag = false;
        stopSound(dock.transferSound);
        return false;
    }
    if (!ship)
        return false;
    if (a.starting) {
        a.starting = false;
        first = true;
        ship->*flag = true;
        dock.transferDone = false;
        dock.transferSound = playSound(soundPrototype(BLOOD_TRANSFER_SOUND));
    }
    // After transferDone is set, further calls do nothing until the action is started again.
    return !dock.transferDone;
}

void ShipScript::receivingBlood(int id) {
    bool first = false;
    const bool go = transferStep(actions[id], &Ship::receiving, first);
    if (first) {
        // Zero would read as a source run dry and could end the transfer before it began, so the
        // first value is 1.
        dock.lastTransfer = 1.0f;
        dock.harvestingGenes = true;
        dock.bayAnimation = BayAnimation();
        dock.undockTimer = 0.0f;
    }
    if (!go)
        return;
    // Blood goes to the store set in dock if there is one, otherwise to the ship's own
    // additionalBlood; the capacity is chosen the same way.
    float* store = dock.bloodStore ? dock.bloodStore : &ship->additionalBlood;
    float* capacity = dock.bloodCapacity ? dock.bloodCapacity : &ship->bloodCapacity;
    const bool full = *store >= *capacity;
    // A dry source or a full store ends the transfer only after the genes are done, so a full ship
    // still goes on collecting genes.
    if ((dock.lastTransfer == 0.0f || full) && !dock.harvestingGenes) {
        ship->receiving = false;
        AIRequest release(entity->getHandle(), MSG_DETACH_HARVESTER);
        // A docked ship releases its source at once. Otherwise the bays close first and the
        // release goes out after BAY_TIME.
        if (ship->docking.docked) {
            sendRequestTo(release, combat.target.handle);
            dock.transferDone = true;
            return;
        }
        if (!dock.bayAnimation.started || !dock.bayAnimation.closing) {
            openBays(ShipLooks::HARVEST, true);
            // openBays leaves the record untouched when animation is disabled. Without these two
            // lines this block would run on every tick, reset the timer and keep the release from
            // being sent.
            dock.bayAnimation.started = true;
            dock.bayAnimation.closing = true;
            dock.undockTimer = 0.0f;
            if (dock.baySound.isDummy())
                dock.baySound = playSound(soundPrototype(SOUND_HARVEST));
        }
        dock.undockTimer += tickLength();
        if (dock.undockTimer >= BAY_TIME) {
            sendRequestTo(release, combat.target.handle);
            dock.transferDone = true;
        }
        return;
    }
    Ship* source = shipAt(combat.target.handle);
    // The amount is a whole number per tick: a rate of 100 at 15 ticks a second gives 6.67,
    // rounded to 7. With 98 of 100 stored it is then cut to 2.
    float amount = std::round(ship->bloodTransferRate * tickLength());
    if (amount > *capacity - *store)
        amount = *capacity - *store;
    float given = 0.0f;
    if (source && amount > 0.0f) {
        // A living mothership, or a living laboratory with the harvest upgrade, gives blood
        // whether or not genes are still being released.
        const bool fromParty =
            !source->isDead &&
            (source->category == Ship::MOTHERSHIP ||
             (source->category == Ship::LABORATORY && (source->upgradeFlags & Ship::UPGRADE_LAB_HARVEST)));
        // While genes are still being released, other sources give only if they hold more than
        // this tick's amount: at 7 per tick, a source with 7 left gives nothing.
        if (fromParty || source->additionalBlood > amount || !dock.harvestingGenes)
            given = source->drainBlood(amount);
    }
    dock.lastTransfer = given;
    *store = std::fmin(*store + given, *capacity);
    harvestGene();
    // As long as genes are being harvested, a tick without blood must not count as the end.
    // harvestGene() may just have cleared the flag, and then the real amount stands.
    if (dock.harvestingGenes)
        dock.lastTransfer = 1.0f;
}

void ShipScript::givingBlood(int id) {
    bool first = false;
    if (!transferStep(actions[id], &Ship::giving, first))
        return;
    Ship* receiver = shipAt(combat.target.handle);
    // Storing zero changes no amount and reads back the room left. A receiver that is gone counts
    // as having none, which ends the transfer.
    const float room = receiver ? receiver->storeBlood(0.0f) : 0.0f;
    if (ship->additionalBlood > 0.0f && room > 0.0f) {
        float amount = std::round(ship->bloodTransferRate * tickLength());
        // The smallest of rate, own blood and room decides: 7 wanted, 5 left and room for 3 moves
        // 3, so neither side passes its limit.
        amount = std::fmin(amount, std::fmin(ship->additionalBlood, room));
        receiver->storeBlood(amount);
        ship->additionalBlood = std::fmax(0.0f, ship->additionalBlood - amount);
        return;
    }
    // Reached when the ship is empty or the receiver is full or gone, possibly on the first call.
    ship->giving = false;
    dock.transferDone = true;
    if (!ship->docking.docked) {
        openBays(ShipLooks::HARVEST, true);
        // The sound begun while preparing may still be held; a new one starts only if there is
        // none, so that its handle is not lost.
        if (dock.baySound.isDummy())
            dock.baySound = playSound(soundPrototype(SOUND_HARVEST));
    }
}
