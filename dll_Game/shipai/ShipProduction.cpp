// Production, upgrades and cargo: producers make units in their slots and
// buy upgrades, the order buttons show what can be used, a dead ship's
// items stay in a cargo container.
#include "shipai/FlightModels.h"
#include "shipai/ShipLife.h"
#include "shipai/ShipScript.h"

#include "drivers/ISystem.h"
#include "foundation/math/Quaternion.h"
#include "flow/EngineLuaFunctions.h"
#include "framework/Framework.h"
#include "graphics/body/Tag.h"
#include "core/DNA.h"
#include "core/DefiniteOrder.h"
#include "core/Gene.h"
#include "core/Order.h"
#include "core/Ship.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

using namespace shiplife;

namespace {

// These codes are compared both with a button's templateOrder and with the code of the order now
// running, so one number has to mean the same order in both places. Template codes that
// updateOrderPanels has no case for take its default branch.
enum {
    T_MOVE_TO_ENTITY = 3,
    T_MOVE_TO_LOCATION = 5,
    T_FOLLOW = 10,
    T_STORE = 20,
    T_HEAL = 21,
    T_HOLD_FIRE = 23,
    T_CREATE_UNIT = 24,
    T_CLONE = 25,
    T_INVADE = 26,
    T_CREATE_UNIT_FROM_TARGET = 31,
    T_SWITCH_PANEL = 47
};

// One upgrade that can be bought. The type is a bit that gets or-ed into upgradeFlags, and price
// is an index into production.upgradePrices, not an amount. The two order names are what the
// button is switched between, and finished is the message told to the party at the end.
struct UpgradeKind {
    int32_t type;
    int32_t price;
    float duration;
    const char* order;
    const char* abortOrder;
    int32_t finished;
};
const UpgradeKind UPGRADES[3] = {
    {Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM, 0, 60.0f, "upg_mother_produce", "abort_upg_mother_produce",
     GM_UPGRADE_COMPLETE_MEDIUM_PRODUCTION},
    {Ship::UPGRADE_LAB_HARVEST, 1, 60.0f, "upg_lab_harvest", "abort_upg_lab_harvest",
     GM_UPGRADE_COMPLETE_LAB_STORAGE},
    {Ship::UPGRADE_PRODUCE_HEAVY, 2, 120.0f, "upg_lab_produce", "abort_upg_lab_produce",
     GM_UPGRADE_COMPLETE_HEAVY_PRODUCTION},
};

// Gives null for a type not in the table, including the 0 an UpgradeOffer starts with, so callers
// test the result before using it.
const UpgradeKind* upgradeKind(int type) {
    for (const UpgradeKind& k : UPGRADES)
        if (k.type == type)
            return &k;
    return nullptr;
}

// The type and abort flag an Upgrade button carries.
bool upgradeArguments(const DefiniteOrder* order, int& type, bool& abort) {
    // On false, type and abort keep the values the caller gave them, so callers set defaults
    // first.
    if (!order || order->templateOrder != UPGRADE_ORDER || !order->fixedValues[0])
        return false;
    type = *static_cast<const int32_t*>(order->fixedValues[0]);
    // Only the low byte decides the abort flag: 0x100 counts as no abort, 0x101 as abort. A button
    // without a second value is a normal, non-abort one.
    abort = order->fixedValues[1] && (*static_cast<const int32_t*>(order->fixedValues[1]) & 0xff) != 0;
    return true;
}

// What an Upgrade button's state and its tooltip both weigh: the upgrade
// it names, its price and what the party can pay.
struct UpgradeOffer {
    int type = 0;
    bool abort = false;
    float price = 0.0f;
    float blood = 0.0f;
    bool motherUpgrade = false;
};

// Shared by updateOrderPanels and orderTooltip so that both judge by the same numbers. Without a
// player the blood is 0, which makes any upgrade with a positive price too dear. The mothership
// upgrade is read from the player's flags, not from the ship's, because a laboratory or station
// asks for it too.
UpgradeOffer upgradeOffer(const DefiniteOrder* order, const float* prices, const Player* player) {
    UpgradeOffer o;
    upgradeArguments(order, o.type, o.abort);
    const UpgradeKind* kind = upgradeKind(o.type);
    o.price = kind ? prices[kind->price] : 0.0f;
    o.blood = player ? player->bloodAmount : 0.0f;
    o.motherUpgrade = player && (player->upgradeFlags & Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM);
    return o;
}

// A text the texts folders lack shows its name.
const char* text(const char* name) {
    // Callers build std::string from the result, which must not be null, so a missing or empty
    // text falls back to the name.
    const char* t = GetGlobalText(name);
    return t && *t ? t : name;
}

} // namespace

// Passes a dummy target, so a stone producer places the unit beside itself. The waiter id travels
// through createUnit into the production started event, while the return value only tells whether
// the unit was created.
bool ShipScript::requestProduction(const char* unitName, int waiterId) {
    return createUnit(unitName, Handle::dummy(), waiterId) != nullptr;
}

// Works in three stages: checks that change nothing, then payment and effects, then placing the
// unit. Before payment a refusal can simply return null; after it, each failure has to call undo
// first. A new check belongs in the first stage if it can be made there.
Entity* ShipScript::createUnit(const char* prototypeName, const Handle& targetHandle, int productionId) {
    World* world = World::current();
    Ship& s = *ship;
    const int party = entity->getPlayer();
    Player* player = playerOf(party);
    Entity* proto = world && prototypeName ? world->getPrototype(prototypeName, false) : nullptr;
    Ship* protoShip = Ship::of(proto);
    if (!protoShip)
        return nullptr;
    // Reaching the limit exactly is allowed: with 18 in use and a limit of 20, a ship of 2 passes
    // and one of 3 is refused.
    if (player && player->maintenance + protoShip->maintenance > player->maintenanceLimit) {
        tell(party, GM_CANNOT_PRODUCE_SHIP_LACK_MAINTENANCE);
        return nullptr;
    }
    if (production.queue.size() >= MAX_PRODUCTION) {
        tell(party, GM_CANNOT_PRODUCE_SHIP_PRODUCTION_LINE_FULL);
        return nullptr;
    }
    // A laboratory counts as a producer only once it has the heavy production upgrade, the same
    // flag updateOrderPanels looks at when it enables the laboratory's create buttons.
    const bool producer = s.category == Ship::STATION || s.category == Ship::MOTHERSHIP ||
                          s.category == Ship::BUILDER ||
                          (s.category == Ship::LABORATORY && (s.upgradeFlags & Ship::UPGRADE_PRODUCE_HEAVY));
    if (!producer)
        return nullptr;
    // The price is cut to a whole number before it is compared, paid and stored, so a value of
    // 137.8 costs 137. Refunds use the same number.
    const float price = float(int32_t(protoShip->calcValueInBlood()));
    // The technology decides who pays: metal and ice ships use their own energy pool, organid
    // ships the player's blood, and stone ships pay nothing here and need no docking slot.
    const bool energyPaid = s.technology == Ship::METAL || s.technology == Ship::ICE;
    const bool stone = s.technology == Ship::STONE;
    if (energyPaid && price > s.pool) {
        tell(party, GM_CANNOT_PRODUCE_SHIP_LACK_ENERGY);
        return nullptr;
    }
    if (!energyPaid && !stone && (!player || player->bloodAmount < price)) {
        tell(party, GM_CANNOT_PRODUCE_SHIP_LACK_BLOOD);
        return nullptr;
    }
    // The earlier state is kept because another unit may already be in production; undo must then
    // leave producing set.
    const bool wasProducing = s.producing;
    s.producing = true;
    bool effectsHere = false;
    // The effects are shared by all units in production, so they start only if they are not
    // running yet. effectsHere remembers that this call started them, and undo stops them only in
    // that case.
    if (!production.effectStarted && !stone) {
        s.startTagEffects(9, nullptr, Handle::dummy(), 0.0f, nullptr);
        production.effectStarted = effectsHere = true;
    }
    float paid = 0.0f;
    if (s.technology == Ship::ORGANID && player) {
        player->bloodAmount -= price;
        paid = price;
    } else if (energyPaid) {
        s.pool -= price;
        paid = price;
    }
    // A failure after payment gives back what this call took and started.
    auto undo = [&] {
        if (paid > 0.0f) {
            if (energyPaid)
                s.pool += paid;
            else if (player)
                player->bloodAmount += paid;
        }
        s.producing = wasProducing;
        if (effectsHere) {
            s.stopTagEffects(9);
            production.effectStarted = false;
        }
    };
    float at[3] = {};
    float velocity[3] = {};
    Quaternion turn;
    int slot = -1;
    Tag* slotTag = nullptr;
    // Takes the first inner docking tag with nextIn at -1. If tags 0 and 1 are taken and 2 is
    // free, slot becomes 2. Having none is reported in a message box, and the payment is returned.
    if (!stone) {
        for (int i = 0; i < s.numDockingTags; ++i)
            if (s.dockingTags[i].location == DockingTag::INNER && s.dockingTags[i].nextIn == -1) {
                slot = i;
                break;
            }
        if (slot < 0) {
            char message[512];
            std::snprintf(message, sizeof message, "%s: %s has no appropriate tags for unit production.",
                          entity->getProtoName(), prototypeName);
            ISystem::showMsgBox(message, "Error!", 16);
            undo();
            return nullptr;
        }
        entity->getPosition(at, 1);
        if (const Quaternion* q = entity->getOrientation(1))
            turn = *q;
        slotTag = s.dockingTags[slot].tag;
        if (slotTag)
            slotTag->transform(at, &turn, 1);
        entity->getVelocity(velocity, 1);
    } else {
        // A stone producer puts the unit at its target. If the handle no longer resolves, or is
        // the dummy from requestProduction, the unit goes 50 units away from the producer on the
        // first and third axes.
        Entity* t = resolve(targetHandle);
        if (t) {
            t->getPosition(at, 1);
        } else {
            at[0] = flight.ownPosition[0] + 50.0f;
            at[1] = flight.ownPosition[1];
            at[2] = flight.ownPosition[2] + 50.0f;
        }
        at[0] += 0.3f;
    }
    Entity* unit = world->createEntity(prototypeName, -1, party, at, &turn, velocity, nullptr, 1.0f, nullptr,
                                       nullptr, nullptr);
    Ship* u = Ship::of(unit);
    if (!u) {
        // Something was created but it is not a ship, so it is set to DEAD rather than left behind
        // in the world.
        if (unit)
            unit->setState(Entity::DEAD);
        ISystem::showMsgBox("unit creation failed!", "Error!", 16);
        undo();
        return nullptr;
    }
    if (!targetHandle.isDummy())
        u->setPartner(targetHandle);
    // A unit made in a slot starts hidden and without collision, attached to the slot's tag and
    // marked as docked and in production. Its queue entry keeps slot, handle and price together. A
    // stone producer's unit skips all of this and adds no entry to the queue.
    if (!stone) {
        unit->setDrawable(false);
        unit->setCollidable(false);
        u->setFlightModel(1);
        if (ShipScript* us = ShipScript::of(unit))
            us->flightModel = nullptr;
        if (Attached_Detached* held = Attached_Detached::of(unit->getPhysicsScript())) {
            held->attach(entity->getHandle(), slotTag);
            const Quaternion identity;
            held->setLocalOrientation(&identity);
        }
        u->docking.docked = true;
        u->docking.dockedIn = entity->getHandle().getId();
        if (Messenger* ms = messenger())
            ms->send(unit->getHandle(), entity->getHandle(), MSG_DOCKED, 1, nullptr, -1);
        u->parent = entity->getHandle();
        u->inProduction = true;
        u->mayClone = false;
        ProductionEntry entry;
        entry.slot = slot;
        entry.unit = unit->getHandle();
        entry.price = price;
        production.queue.push_back(entry);
    }
    // The unit has full hit points from the start; it is the life state that marks it as
    // unfinished. The limit is three times the creation time, so a duration of 20 gives a limit of
    // 60.
    u->hitPoints = u->maxHitPoints;
    u->lifeState = Ship::BEING_CREATED;
    u->creation.duration = u->calcCloningDuration();
    u->creation.limit = 3.0f * u->creation.duration;
    u->creation.timeLeft = u->creation.duration;
    const int panel = u->findPanel("creation");
    if (panel >= 0) {
        u->currentPanel = panel;
        OrderPanel& p = u->orderPanels[panel];
        // Both bounds are needed: buttonCount comes from the panel's data, and MAX_BUTTONS keeps a
        // larger count from running past the array. Buttons without a known order are enabled
        // here, and only invading is blocked while the unit is being created.
        for (int b = 0; b < p.buttonCount && b < OrderPanel::MAX_BUTTONS; ++b) {
            const DefiniteOrder* order = Order::getDefiniteOrder(p.buttons[b].definiteOrder);
            p.buttons[b].enabled = !(order && order->templateOrder == T_INVADE);
        }
    }
    raise(EVENT_PRODUCTION_STARTED, {unit->getHandle(), entity->getHandle()}, {productionId});
    return unit;
}

// Works out enabled and checked again from the ship's present state on each call, so changes made
// elsewhere to an upgrade or create button last only until the next pass if they disagree with the
// rules here. The tooltip function repeats several of these conditions, so change the two
// together.
void ShipScript::updateOrderPanels() {
    Ship* s = ship;
    if (!s)
        return;
    Player* player = playerOf(entity->getPlayer());
    // With no current order the code is -1.
    const int current = orders.current ? orders.current->code : -1;
    const bool upgradeRunning = isActionRunning(UPGRADING);
    for (int p = 0; p < s->numOrderPanels && p < Ship::MAX_PANELS; ++p) {
        OrderPanel& panel = s->orderPanels[p];
        for (int b = 0; b < panel.buttonCount && b < OrderPanel::MAX_BUTTONS; ++b) {
            OrderButton& button = panel.buttons[b];
            const DefiniteOrder* order = Order::getDefiniteOrder(button.definiteOrder);
            if (!order)
                continue;
            switch (order->templateOrder) {
            // One move button stands for three kinds of movement, so it stays checked when the
            // ship was sent to an entity or is following one.
            case T_MOVE_TO_LOCATION:
                button.checked = button.enabled && (current == T_MOVE_TO_ENTITY ||
                                                    current == T_MOVE_TO_LOCATION || current == T_FOLLOW);
                break;
            case T_STORE:
                button.enabled = s->additionalBlood > 0.0f;
                button.checked = current == T_STORE;
                break;
            case T_HEAL:
                button.checked = isActionRunning(HEAL) || isActionRunning(TECHNO_HEAL);
                break;
            case T_CREATE_UNIT_FROM_TARGET:
                button.checked = false;
                break;
            case T_HOLD_FIRE:
                button.checked = s->holdFire;
                break;
            case T_CREATE_UNIT:
                // what is decided here the presentation's permissions leave
                if (upgradeRunning || s->category == Ship::LABORATORY || s->category == Ship::STATION ||
                    s->category == Ship::MOTHERSHIP)
                    button.decidedTick = SimClock::tickCount();
                // A running upgrade blocks production whatever the category. After that,
                // laboratories and stations need the heavy upgrade, and a mothership needs its own
                // upgrade only for orders whose name contains "medium". For other categories the
                // button is left as it was.
                if (upgradeRunning) {
                    button.enabled = button.checked = false;
                } else if (s->category == Ship::LABORATORY || s->category == Ship::STATION) {
                    button.enabled = (s->upgradeFlags & Ship::UPGRADE_PRODUCE_HEAVY) != 0;
                } else if (s->category == Ship::MOTHERSHIP) {
                    button.enabled = !(std::strstr(order->name, "medium") &&
                                       !(s->upgradeFlags & Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM));
                }
                break;
            case T_CLONE:
                // Cloning needs a complete ship with no gene transfer under way in either
                // direction. The result is also copied to mayClone, so the flag on the ship
                // follows the button.
                button.enabled = s->geneTransfer.transit == 0 && s->geneTransfer.incoming == 0 &&
                                 !s->cloning && s->lifeState == Ship::COMPLETE;
                s->mayClone = button.enabled;
                button.checked = s->cloning;
                break;
            case T_INVADE:
                button.enabled = s->getAbility(Attribute::INVASION) > 0.0f;
                button.checked = current == T_INVADE;
                break;
            case UPGRADE_ORDER: {
                const auto [type, abort, price, blood, motherUpgrade] =
                    upgradeOffer(order, production.upgradePrices, player);
                // The order of the tests matters: production blocks everything, then an upgrade of
                // another type at the front of the queue, then an upgrade the ship already has.
                // Only after those do price and the mothership upgrade count.
                if (s->producing) {
                    button.checked = button.enabled = false;
                    break;
                }
                if (!s->upgradeQueue.empty() && s->upgradeQueue.front().type != type) {
                    button.enabled = false;
                } else if (!abort && (s->upgradeFlags & type)) {
                    // The ship has this upgrade, so the button loses its order and later passes
                    // have nothing left to offer on it.
                    button.definiteOrder = -1;
                    break;
                } else if (type == Ship::UPGRADE_PRODUCE_HEAVY) {
                    // Aborting costs nothing and is open whatever the blood. For buying, blood
                    // equal to the price is enough: at a price of 300, 300 passes and 299 does
                    // not. Heavy production also needs the player to have the mothership upgrade.
                    button.enabled = abort || (blood >= price && motherUpgrade);
                } else {
                    button.enabled = abort || blood >= price;
                }
                bool queued = false;
                for (const Ship::UpgradeEntry& e : s->upgradeQueue)
                    queued = e.type == type;
                button.checked = queued && !abort;
                break;
            }
            case T_SWITCH_PANEL: {
                const bool lockedLab =
                    s->category == Ship::LABORATORY && !(s->upgradeFlags & Ship::UPGRADE_PRODUCE_HEAVY);
                // A running upgrade locks panel switching on the first panel only, while a
                // laboratory without heavy production has it locked on every panel.
                if ((upgradeRunning && p == 0) || lockedLab) {
                    button.enabled = button.checked = false;
                } else {
                    button.enabled = true;
                }
                break;
            }
            default:
                button.checked = button.enabled && order->templateOrder == current;
                break;
            }
        }
    }
}

// Explains a button by going through the same conditions as updateOrderPanels, without changing
// anything. An empty string means there is nothing to tell, which also covers an index out of
// range and a button without an order.
std::string ShipScript::orderTooltip(int p, int b) const {
    const Ship* s = ship;
    if (!s || p < 0 || p >= s->numOrderPanels || p >= Ship::MAX_PANELS)
        return "";
    const OrderPanel& panel = s->orderPanels[p];
    if (b < 0 || b >= panel.buttonCount || b >= OrderPanel::MAX_BUTTONS)
        return "";
    const DefiniteOrder* order = Order::getDefiniteOrder(panel.buttons[b].definiteOrder);
    if (!order)
        return "";
    const bool upgradeRunning = isActionRunning(UPGRADING);
    switch (order->templateOrder) {
    case T_CREATE_UNIT:
        if (upgradeRunning)
            return "";
        if (s->category == Ship::LABORATORY || s->category == Ship::STATION)
            return s->upgradeFlags & Ship::UPGRADE_PRODUCE_HEAVY
                       ? ""
                       : text(s->category == Ship::LABORATORY ? "TXT_GAME_UPGRADE_THE_LAB_TO_ENABLE_PROD"
                                                              : "TXT_GAME_UPGRADE_THE_STATION_TO_ENBL_PR");
        if (s->category == Ship::MOTHERSHIP && std::strstr(order->name, "medium") &&
            !(s->upgradeFlags & Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM))
            return text("TXT_GAME_UPGRADE_MOTHERSHIP_TO_ENBL_PR");
        return "";
    case UPGRADE_ORDER: {
        const auto [type, abort, price, blood, motherUpgrade] =
            upgradeOffer(order, production.upgradePrices, playerOf(entity->getPlayer()));
        char priceText[96];
        std::snprintf(priceText, sizeof priceText, "%s %.0f", text("TXT_GAME_UPGRADE_PRICE"), price);
        // The first reason that applies wins, in the order in which the button is disabled. For
        // heavy production a missing mothership upgrade is named ahead of missing blood. With a
        // price of 300 the result is the reason, a line break and the price text ending in 300;
        // without a reason the price stands alone.
        const char* why = nullptr;
        if (s->producing)
            why = "TXT_GAME_IS_NOT_AVAILABLE_BECAUSE_PROD";
        else if (!s->upgradeQueue.empty() && s->upgradeQueue.front().type != type)
            why = "TXT_GAME_UPGRADING_IS_IN_PROGRESS";
        else if (!abort && (s->upgradeFlags & type))
            return "";
        else if (type == Ship::UPGRADE_PRODUCE_HEAVY && !abort && !(blood >= price && motherUpgrade))
            why = motherUpgrade ? "TXT_GAME_NOT_ENOUGH_BLOOD_FOR_THIS_UPG"
                                : "TXT_GAME_REQUIRES_MOTHERSHIP_PRDCTN_UPG";
        else if (type != Ship::UPGRADE_PRODUCE_HEAVY && !abort && !(blood >= price))
            why = "TXT_GAME_NOT_ENOUGH_BLOOD_FOR_THIS_UPG";
        return why ? std::string(text(why)) + "\n" + priceText : std::string(priceText);
    }
    case T_SWITCH_PANEL: {
        const bool lockedLab =
            s->category == Ship::LABORATORY && !(s->upgradeFlags & Ship::UPGRADE_PRODUCE_HEAVY);
        if (lockedLab)
            return text("TXT_GAME_UPGRADE_LAB_TO_ENBL_PROD");
        return upgradeRunning && p == 0 ? text("TXT_GAME_UPGRADING_IN_PROGRESS") : "";
    }
    default:
        return "";
    }
}

// Turns the first panel's Upgrade buttons of a type: 0 to the normal order,
// 1 to the abort order, 2 hidden; and disables those of other types with 1.
void ShipScript::updateUpgradeButtons(int type, int change) {
    Ship& s = *ship;
    if (s.numOrderPanels < 1)
        return;
    const UpgradeKind* kind = upgradeKind(type);
    OrderPanel& panel = s.orderPanels[0];
    for (int b = 0; b < panel.buttonCount && b < OrderPanel::MAX_BUTTONS; ++b) {
        OrderButton& button = panel.buttons[b];
        int t = 0;
        bool abort = false;
        if (!upgradeArguments(Order::getDefiniteOrder(button.definiteOrder), t, abort))
            continue;
        if (t != type) {
            // Nothing in this method enables these buttons again; updateOrderPanels does that once
            // the queue allows it.
            if (change == 1)
                button.enabled = false;
            continue;
        }
        if (change == 2)
            button.definiteOrder = -1;
        else if (kind)
            button.definiteOrder = Order::getDefiniteOrderIndex(change == 1 ? kind->abortOrder : kind->order);
        // Going back to the normal order stops at the first matching button, while the other two
        // changes go through the whole panel.
        if (change == 0)
            return;
    }
}

void ShipScript::handleUpgradeOrder(OrderEntry* entry, const Message* m) {
    if (!entry)
        return;
    // From the queue, the order's end reports it.
    executeUpgrade(entry->intArg(0), (entry->intArg(1) & 0xff) != 0, m ? entry->waiterId : -1, entry);
}

// Buys or aborts an upgrade; upgrading then carries it out tick by tick. Every way out goes
// through done, so a waiter with an id of 0 or more gets one answer. Blood is taken only after all
// checks have passed, which is why the failures need no refund.
void ShipScript::executeUpgrade(int type, bool abort, int waiterId, OrderEntry* entry) {
    Ship& s = *ship;
    const Handle issuer = entry ? entry->issuer : Handle::dummy();
    auto done = [&](int status) {
        if (waiterId >= 0)
            reportOrderDone(status, UPGRADE_ORDER, waiterId, issuer);
    };
    const UpgradeKind* kind = upgradeKind(type);
    Player* player = playerOf(entity->getPlayer());
    if (!kind || !player ||
        (s.category != Ship::STATION && s.category != Ship::MOTHERSHIP && s.category != Ship::LABORATORY)) {
        done(FAILED);
        return;
    }
    // A new upgrade needs an empty queue, so purchases made here run one at a time. An abort is
    // let through with a full queue, but production in progress refuses both.
    if ((!s.upgradeQueue.empty() && !abort) || s.producing) {
        done(FAILED);
        return;
    }
    if (s.numOrderPanels > 0) {
        const OrderPanel& panel = s.orderPanels[0];
        for (int b = 0; b < panel.buttonCount && b < OrderPanel::MAX_BUTTONS; ++b) {
            int t = 0;
            bool isAbort = false;
            // A disabled normal button refuses the order even if it did not come from the panel.
            // Once the upgrade is running the button carries the abort order, so this test does
            // not catch it.
            if (upgradeArguments(Order::getDefiniteOrder(panel.buttons[b].definiteOrder), t, isAbort) &&
                t == type && !isAbort && !panel.buttons[b].enabled) {
                done(FAILED);
                return;
            }
        }
    }
    if (abort) {
        // The refund is the price stored in the entry, so it matches what was paid even if
        // upgradePrices has changed since. After an erase the index stays, because the next entry
        // has moved into its place. If no entry matches, nothing changes and success is still
        // reported.
        for (std::size_t i = 0; i < s.upgradeQueue.size();) {
            if (s.upgradeQueue[i].type != type) {
                ++i;
                continue;
            }
            updateUpgradeButtons(type, 0);
            player->bloodAmount += s.upgradeQueue[i].price;
            s.upgradeQueue.erase(s.upgradeQueue.begin() + std::ptrdiff_t(i));
        }
        s.queuedUpgrades = int32_t(s.upgradeQueue.size());
        done(SUCCESS);
        return;
    }
    const float price = production.upgradePrices[kind->price];
    if (player->bloodAmount < price) {
        done(FAILED);
        return;
    }
    player->bloodAmount -= price;
    Ship::UpgradeEntry e;
    e.duration = kind->duration;
    e.type = type;
    e.price = price;
    s.upgradeQueue.push_back(e);
    s.queuedUpgrades = int32_t(s.upgradeQueue.size());
    // The entry must be in the queue before the action does its work, because upgrading switches
    // itself off when it finds the queue empty.
    switchOn(UPGRADING, true);
    updateUpgradeButtons(type, 1);
    done(SUCCESS);
}

// Runs once per tick while the action is on and turns the price paid into hit points over the
// upgrade's duration. The first call only clears the starting flag, and a disabled ship pauses
// without losing progress. After an abort has emptied the queue, the next working call ends the
// action.
void ShipScript::upgrading(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    if (a.starting) {
        a.starting = false;
        return;
    }
    Ship& s = *ship;
    if (s.disableCount > 0)
        return;
    if (s.upgradeQueue.empty()) {
        switchOff(id, true);
        return;
    }
    const float dt = tickLength();
    for (std::size_t i = 0; i < s.upgradeQueue.size();) {
        Ship::UpgradeEntry& e = s.upgradeQueue[i];
        // An elapsed time of exactly 0 marks an entry's first tick: the amount still to be added
        // is set and a laboratory starts the matching animation.
        if (e.elapsed == 0.0f) {
            e.remaining = e.price;
            if (s.category == Ship::LABORATORY)
                s.playGarageAnimation(e.type == Ship::UPGRADE_LAB_HARVEST ? 4 : 5, false, -1.0f);
        }
        e.elapsed += dt;
        // Each tick adds its share of the price: with a price of 600, a duration of 60 and a tick
        // of 0.5 that is 5 hit points, or 600 after 120 ticks. The share is capped at what
        // remains, so the sum does not exceed the price, and a duration of 0 adds everything at
        // once.
        float step = e.duration > 0.0f ? dt / e.duration * e.price : e.remaining;
        if (step > e.remaining)
            step = e.remaining;
        s.hitPoints += step;
        s.baseHitPoints += step;
        e.remaining -= step;
        if (e.elapsed < e.duration) {
            ++i;
            continue;
        }
        // Whatever rounding has left over is added at the end, so that the full price arrives.
        s.hitPoints += e.remaining;
        s.baseHitPoints += e.remaining;
        // The type is copied because e refers into the queue and is no longer valid after the
        // erase below, while the message still needs it.
        const int type = e.type;
        raise(EVENT_SHIP_UPGRADED, {entity->getHandle()}, {type});
        s.upgradeFlags |= type;
        // Switches on the docking tags and signal lights that wait for one particular kind of
        // part; those with another activatesOn value stay as they are.
        auto enableParts = [&](int32_t required) {
            for (int t = 0; t < s.numDockingTags; ++t)
                if (s.dockingTags[t].activatesOn == required)
                    s.dockingTags[t].active = true;
            for (int t = 0; t < int(s.signalLights.size()); ++t)
                if (s.signalLights[t].activatesOn == required)
                    s.signalLights[t].on = true;
        };
        if (type == Ship::UPGRADE_LAB_HARVEST) {
            s.storage = true;
            enableParts(DockingTag::STORAGE);
        }
        if (type == Ship::UPGRADE_PRODUCE_HEAVY && s.category == Ship::LABORATORY)
            enableParts(DockingTag::GARAGE);
        updateUpgradeButtons(type, 2);
        s.upgradeQueue.erase(s.upgradeQueue.begin() + std::ptrdiff_t(i));
        s.queuedUpgrades = int32_t(s.upgradeQueue.size());
        if (const UpgradeKind* kind = upgradeKind(type))
            tell(entity->getPlayer(), kind->finished, s.displayName);
        if (Player* p = playerOf(entity->getPlayer()))
            p->IncStatField(Player::MSTAT_FIELDS(4), 1);
    }
}

// Refills the energy pool that metal and ice producers pay from. One step may take it slightly
// above capacity; the next call cuts it back.
void ShipScript::collectEnergy(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    a.starting = false;
    Ship& s = *ship;
    if (s.pool >= s.poolCapacity) {
        s.pool = s.poolCapacity;
        return;
    }
    const int now = SimClock::tickCount();
    // Quiet means more than 1 unit of time since the last shot: with a tick of 0.25, 4 ticks are
    // not enough and 5 are. A last shot later than the present tick also counts as quiet, so such
    // a value cannot block the refill. The subtraction is done in 64 bits so it cannot overflow.
    const bool quiet = float(int64_t(now) - s.lastFireTick) * tickLength() > 1.0f || s.lastFireTick > now;
    // The ship must stand still, produce nothing and have a current order entry whose code is -1;
    // a null entry gives no refill.
    if (flight.halted && !s.producing && orders.current && orders.current->code == -1 && quiet)
        s.pool += s.poolRefill * tickLength();
}

// Gathers the dead ship's items in its inventory and hands them to a new cargo entity. The
// inventory is filled before the entity is made, so if creation fails the items are still held by
// the ship.
void ShipScript::dropCargo() {
    Ship& s = *ship;
    if (!s.inventory)
        s.inventory = new DNA(-1);
    // Each item is copied into the inventory before the genes are cleared, so the inventory does
    // not depend on the old objects. Genes that are not items are lost with the clear.
    for (int i = 0; i < s.genes->getSize(); ++i)
        if (Gene* g = s.genes->getGene(i))
            if (g->isItem())
                s.inventory->addGene(new Gene(*g));
    s.genes->clear();
    if (s.inventory->getSize() == 0)
        return;
    static const char* const MATERIALS[] = {"", "organid", "metal", "stone", "ice", "head"};
    // A technology outside 1 to 5 is treated as 1, so the empty first name is not used and the
    // index stays inside the table. A technology of 2 gives "metal_cargo".
    const int t = s.technology >= 1 && s.technology <= 5 ? s.technology : 1;
    const std::string name = std::string(MATERIALS[t]) + "_cargo";
    World* world = World::current();
    Quaternion turn;
    if (const Quaternion* q = entity->getOrientation(1))
        turn = *q;
    // The container takes over the ship's position, turn and velocity, so it carries on along the
    // path of the wreck.
    Entity* cargo =
        world ? world->createEntity(name.c_str(), -1, entity->getPlayer(), flight.ownPosition, &turn,
                                    flight.ownVelocity, nullptr, 1.0f, nullptr, nullptr, nullptr)
              : nullptr;
    Ship* c = Ship::of(cargo);
    if (!c)
        return;
    // The handle is kept so that the ship's life data can find its container. The container itself
    // is marked as dead, as cargo and as a carcass, and starts with half of its base hit points:
    // 200 gives 100.
    life.cargo = cargo->getHandle();
    c->isDead = true;
    c->isCargo = true;
    c->isCarcass = true;
    c->hitPoints = 0.5f * c->baseHitPoints;
    c->genes->set(s.inventory);
}
