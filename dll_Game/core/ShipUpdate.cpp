// The ship's genetics update every tick, its order panels and the gene
// transfers that the update advances first.
#include "foundation/Field.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "platform/MessageBox.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/DNA.h"
#include "core/DefiniteOrder.h"
#include "core/ModifierState.h"
#include "core/Order.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The length falls to 0 while there is no framework, so timers, cooldowns and heat stand still.
float tickLength() {
    return Framework::framework ? Framework::framework->getTickLength() : 0.0f;
}

float value(const Weapon& w, int field) {
    return w.value(field);
}

// A dummy handle, a missing world and an entity the world no longer has give the caller one answer
// to test for.
Entity* find(Handle h) {
    World* world = World::current();
    return world && !h.isDummy() ? world->getEntity(h) : nullptr;
}

// Stricter than find: a ship marked isDead counts as absent, so a gene on its way there turns
// back.
Ship* liveShip(Handle h) {
    Ship* s = Ship::of(find(h));
    return s && !s->isDead ? s : nullptr;
}

// Hands f every button of the first count panels that fires a weapon (weapons
// true) or every one that gives an order (weapons false).
template <class F> void forEachButton(OrderPanel* panels, int count, bool weapons, F f) {
    for (int p = 0; p < count; ++p) {
        OrderPanel& panel = panels[p];
        for (int b = 0; b < panel.buttonCount && b < OrderPanel::MAX_BUTTONS; ++b) {
            OrderButton& button = panel.buttons[b];
            // A weapon index inside the table marks a weapon button; -1 or an index past the end
            // makes it an order button. Each button belongs to exactly one kind, and f may index
            // weaponRecords with button.weapon unchecked when weapons is true.
            if ((button.weapon >= 0 && button.weapon < Attribute::MAX_WEAPONS) == weapons)
                f(button);
        }
    }
}

Player* ownerOf(Entity* e) {
    GameState* match = GameState::current();
    return match && e ? match->GetPlayer(e->getPlayer()) : nullptr;
}

// The level stays and only the changes of one tick go. Setting enabled back to 1 also lifts the
// block that updateWeapons puts on a weapon whose blood price could not be paid.
void resetChanges(Attribute& a) {
    a.percentChange = 0;
    a.additiveChange = 0;
    a.enabled = 1;
}

// The percentage works on the level alone, not on the additive part: level 4 with percentChange 50
// and additiveChange 1 gives 4 + 2 + 1 = 7. A disabled attribute is 0 whatever its level.
float effective(const Attribute& a) {
    return a.enabled ? a.level + a.level * float(a.percentChange) / 100.0f + float(a.additiveChange) : 0.0f;
}

// The cached result of the lookup by name. The count starts at -1, which no real table has, so the
// first call looks the weapon up.
const WeaponTable* healTable = nullptr;
int healTableCount = -1;
int healIndex = -1;

} // namespace

int Ship::healWeaponIndex() {
    // Pointer and count are both compared, so a table replaced at the same address with another
    // size is noticed too. The lookup and its message then happen once per table and not once per
    // tick.
    if (healTable != Attribute::getWeaponTable() || healTableCount != Attribute::numWeapons) {
        healTable = Attribute::getWeaponTable();
        healTableCount = Attribute::numWeapons;
        healIndex = Attribute::getWeaponIndex("heal");
        if (healIndex < 0 && healTable)
            std::fprintf(stderr, "The weapon table has no \"heal\": reservoirs heal nothing.\n");
    }
    return healIndex;
}

// Takes over the condition of another ship without its weapon blocks. A weapon record of this ship
// that was running is pointed at this ship's own block of the same index.
void Ship::copyInstanceState(const Ship& o) {
    isDead = o.isDead;
    wreckageStays = o.wreckageStays;
    wreckageTime = o.wreckageTime;
    stays = o.stays;
    hitPoints = o.hitPoints;
    hitPointReserve = o.hitPointReserve;
    bloodCapacity = o.bloodCapacity;
    heat = o.heat;
    trade = o.trade;
    shipments = o.shipments;
    flightModel = o.flightModel;
    lifeState = o.lifeState;
    additionalBlood = o.additionalBlood;
    canCarryGoods = o.canCarryGoods;
    blood = o.blood;
    // the weapon blocks stay the fresh ones of the constructor
    for (int i = 0; i < Attribute::MAX_WEAPONS; ++i)
        if (weaponRecords[i].runningWeapon != -1)
            weaponRecords[i].runningWeapon = i;
    int now = Framework::framework ? Framework::framework->getTickCount() : 0;
    for (int i = 0; i < Attribute::MAX_MODIFIERS; ++i) {
        modifierStates[i] = o.modifierStates[i];
        if (modifierStates[i].active) {
            // A modifier active on the source starts anew here: applied now, no time elapsed and
            // still to be activated. With the old tick it would count its life from the source's
            // start.
            modifierStates[i].applicationTick = now;
            modifierStates[i].runState = ModifierState::TO_ACTIVATE;
            modifierStates[i].elapsedTime = 0.0f;
        }
    }
}

// With fromGenes the records are filled from the genes first; without it the levels stand and only
// the maximum hit points are summed again. Either way the current hit points are fitted to the new
// maximum at the end.
void Ship::updateAttributes(bool fromGenes) {
    if (fromGenes)
        genes->toAttributes(abilityRecords, weaponRecords, modifierStates);
    float hp = baseHitPoints;
    for (const Attribute& a : abilityRecords)
        if (a.level > 0.0f)
            hp += a.level * float(Gene::HP_WEIGHT);
    // A reservoir has its heal weapon at level 1 whatever its genes say. This must come after the
    // genes are read and before the weapon sum, so that it counts towards the maximum as well.
    if (category == RESERVOIR) {
        int heal = healWeaponIndex();
        if (heal >= 0) {
            weaponRecords[heal].level = 1.0f;
            weaponRecords[heal].present = 1;
            weaponRecords[heal].enabled = 1;
        }
    }
    int weapons = Attribute::getNumWeapons();
    for (int i = 0; i < weapons; ++i)
        if (weaponRecords[i].level > 0.0f)
            hp += weaponRecords[i].level * float(Gene::HP_WEIGHT);
    int modifiers = Attribute::getNumModifiers();
    for (int i = 0; i < modifiers; ++i) {
        const ModifierState& m = modifierStates[i];
        // Modifiers from other origins may be active here, but they add no hit points.
        if (m.active && m.origin == ModifierState::FROM_GENES && m.level > 0.0f)
            hp += m.level * float(Gene::HP_WEIGHT);
    }
    maxHitPoints = hp;
    // Hit points above a falling maximum are set aside and come back when it rises. At 500 hit
    // points a fall to 400 leaves 400 and a reserve of 100; a later rise to 450 takes back 50 and
    // leaves 50 in reserve.
    if (hitPoints > maxHitPoints) {
        hitPointReserve += hitPoints - maxHitPoints;
        hitPoints = maxHitPoints;
    } else if (hitPoints < maxHitPoints && hitPointReserve > 0.0f) {
        float back = std::fmin(hitPointReserve, maxHitPoints - hitPoints);
        hitPointReserve -= back;
        hitPoints += back;
    }
}

// Only tests and takes nothing; fireWeapon does the paying. Half the base hit points can't be
// spent: with a base of 200 and 130 left, 30 are available, and in case 3 an additionalBlood of 20
// raises that to 50. Any other cost type is free.
bool Ship::canPayBlood(const Weapon& block) const {
    float cost = value(block, Weapon::BLOOD_COST);
    float half = 0.5f * baseHitPoints;
    switch (int(value(block, Weapon::BLOOD_COST_TYPE))) {
    case 1:
        return additionalBlood >= cost;
    case 2:
        return hitPoints - half >= cost;
    case 3:
        return hitPoints - half + additionalBlood >= cost;
    default:
        return true;
    }
}

// Needs the modifiers of this tick to have run, since it turns their changes into effective
// values. It then ends shots of weapons that lost their power, runs the cooldowns, adds heat and
// counts the usable weapons from zero.
void Ship::updateWeapons(float tick) {
    usableWeapons = 0;
    usableByType[0] = usableByType[1] = usableByType[2] = 0;
    usableFirepowerByCarrier[0] = usableFirepowerByCarrier[1] = 0;
    float longest = 0.0f;
    int weapons = Attribute::getNumWeapons();
    for (int i = 0; i < weapons; ++i) {
        Attribute& a = weaponRecords[i];
        // Changes can push a weapon below zero; it is held at 0 so that the comparison with 0
        // further down catches it.
        a.effectiveValue = a.present && a.enabled ? std::fmax(effective(a), 0.0f) : 0.0f;
        if (a.level > 0.0f && a.runningWeapon == -1)
            a.runningWeapon = i;
        // A block never changed has no shot to end.
        if (a.level <= 0.0f) {
            if (weaponBlocks.copied(i))
                endShot(weaponBlocks.edit(i));
            a.runningWeapon = -1;
            continue;
        }
        // A weapon that still has a level but is switched off or pressed down to 0 loses its shot,
        // yet keeps its runningWeapon. Its cooldown therefore goes on below.
        if (a.effectiveValue == 0.0f && weaponBlocks.copied(i))
            endShot(weaponBlocks.edit(i));
        if (!weaponBlocks[i].valid)
            continue;
        Weapon& block = weaponBlocks.edit(i);
        // The values read from here on depend on this call, because update has reset the levels of
        // running blocks earlier in the tick.
        block.levelAndModify(a.effectiveValue);
        float cooldown = value(block, Weapon::COOLDOWN);
        if (cooldown > 0.0f) {
            // The remaining wait is capped by the present cooldown, so a weapon that became faster
            // profits at once: 8 left with a cooldown now at 5 and a tick of 0.1 gives 4.9.
            block.workTime = std::fmin(block.workTime, cooldown) - tick;
            if (block.workTime < 0.0f)
                block.workTime = 0.0f;
        } else {
            block.workTime = 0.0f;
        }
        float heating = value(block, Weapon::HEATING);
        // A shot still in work heats the ship in proportion to time. The single portion of heat at
        // firing is added in fireWeapon.
        if (!block.workTarget.isDummy() && heating > 0.0f)
            heat += heating * tick;
        float bloodCost = value(block, Weapon::BLOOD_COST);
        // A weapon priced in blood leaves the loop here whether it can pay or not, so the counts
        // and the range below cover the other weapons only. The cleared flag lasts until update
        // resets it in the next tick.
        if (bloodCost > 0.0f && int(value(block, Weapon::BLOOD_COST_TYPE)) != 0) {
            if (!canPayBlood(block))
                a.enabled = 0;
            continue;
        }
        int type = int(value(block, Weapon::WEAPON_TYPE));
        ++usableWeapons;
        if (type >= 0 && type < 3)
            ++usableByType[type];
        if (type == 0) {
            int carrier = int(value(block, Weapon::CARRIER_TYPE));
            // Carrier type 2 has a slot of its own; all the other carrier types share slot 0.
            ++usableFirepowerByCarrier[carrier == 2 ? 1 : 0];
            longest = std::fmax(longest, value(block, Weapon::MAX_RANGE));
        }
    }
    // With no weapon of type 0 the range keeps its former value instead of falling to 0.
    if (longest > 0.0f)
        weaponRange = longest;
}

// Readiness is worked out afresh from the block the weapon runs on. A button whose weapon has no
// valid running block stays not ready.
void Ship::updateWeaponButtons() {
    forEachButton(orderPanels, std::min(numOrderPanels, int(MAX_PANELS)), true, [&](OrderButton& button) {
        button.ready = false;
        int running = weaponRecords[button.weapon].runningWeapon;
        if (running >= 0 && weaponBlocks[running].valid) {
            const Weapon& block = weaponBlocks[running];
            float cooldown = value(block, Weapon::COOLDOWN);
            // The shot must fit under 100: heating 30 fits at heat 65 but not at 75. A ship with
            // no heat at all passes even if the heating alone is above 100.
            bool cool = value(block, Weapon::HEATING) + heat <= 100.0f || heat == 0.0f;
            button.ready = int(value(block, Weapon::WEAPON_TYPE)) == 2 && cool && block.workTime <= 0.0f;
            button.cooldownFraction = cooldown > 0.0f ? block.workTime / cooldown : 0.0f;
        }
    });
}

// Touches order buttons of template 29 only, and nothing while the ship has no owner.
void Ship::updateUpgradeButtons() {
    GameState* match = GameState::current();
    Player* owner = match && entity ? match->GetPlayer(entity->getPlayer()) : nullptr;
    if (!owner)
        return;
    forEachButton(orderPanels, std::min(numOrderPanels, int(MAX_PANELS)), false, [&](OrderButton& button) {
        const DefiniteOrder* order = Order::getDefiniteOrder(button.definiteOrder);
        if (!order || order->templateOrder != 29)
            return;
        const int32_t* upgrade = static_cast<const int32_t*>(order->fixedValues[0]);
        int type = upgrade ? *upgrade : 0;
        // The upgrade type is mapped to a bit in upgradeFlags, with types 2 and 4 crossed over: 2
        // needs bit 4 and 4 needs bit 2. With flags 5, types 1 and 2 are enabled and type 4 is
        // not. A type without a bit is open to everyone.
        int need = type == 1 ? 1 : type == 2 ? 4 : type == 4 ? 2 : 0;
        button.enabled = need == 0 || (owner->upgradeFlags & need) != 0;
    });
}

// Enables the order buttons of templates 24 and 31 by what their product is and what the owner's
// productionFlags allow. It is called from present, not from update.
void Ship::updateButtons() {
    GameState* match = GameState::current();
    Player* owner = match && entity ? match->GetPlayer(entity->getPlayer()) : nullptr;
    if (!owner)
        return;
    World* world = World::current();
    const int now = Framework::framework ? Framework::framework->getTickCount() : 0;
    forEachButton(orderPanels, std::min(numOrderPanels, int(MAX_PANELS)), false, [&](OrderButton& button) {
        const DefiniteOrder* order = Order::getDefiniteOrder(button.definiteOrder);
        if (!order || (order->templateOrder != 24 && order->templateOrder != 31))
            return;
        // What the panel update of this tick decided stands.
        if (button.decidedTick == now)
            return;
        const char* product = static_cast<const char*>(order->fixedValues[0]);
        // The search by name runs only for a button without a known product or one that was given
        // another order; productOrder remembers which order the index belongs to.
        if ((button.product < 0 || button.productOrder != button.definiteOrder) && world && product) {
            button.product = world->findPrototypeIndex(product);
            button.productOrder = button.definiteOrder;
        }
        Entity* proto = world && button.product >= 0 ? world->getPrototypeAt(button.product, false) : nullptr;
        // A product the world doesn't know disables the button, whereas a prototype that is no
        // ship leaves the button as it was.
        if (!proto) {
            button.enabled = false;
            return;
        }
        Ship* ship = Ship::of(proto);
        if (!ship)
            return;
        int need = 0;
        switch (ship->category) {
        case FIGHTER:
            if (ship->weightClass == 0)
                return;
            // Fighters are released by weight class, each with its own bit. Flags of 24 (8 + 16)
            // allow light and medium fighters but no heavy ones. Weight class 0 has left already
            // with its button unchanged.
            need = ship->weightClass == LIGHT    ? 8
                   : ship->weightClass == MEDIUM ? 16
                   : ship->weightClass == HEAVY  ? 32
                                                 : 0;
            break;
        case LABORATORY:
            need = 1;
            break;
        case RESERVOIR:
            need = 2;
            break;
        case BUILDER:
            need = 4;
            break;
        default:
            break;
        }
        button.enabled = need == 0 || (owner->productionFlags & need) != 0;
    });
}

// The order of the steps carries the result: genes set the levels, the reset clears last tick's
// changes, modifiers write new ones, and only then are effective values read by weapons, heat,
// blood capacity and stealth. A step moved forward would work with values of the tick before.
void Ship::update() {
    float tick = tickLength();
    GameState* match = GameState::current();
    // 1: transfers, then the sum
    if (isOrganic) {
        // Transfers go first so that the sum holds the levels of this tick. Comparing the count as
        // well catches genes added or removed outside a transfer, which would otherwise leave the
        // records out of date.
        bool changed = advanceGeneTransfers();
        int count = genes->getSize();
        updateAttributes(changed || count != lastGeneCount);
        lastGeneCount = count;
        int now = Framework::framework ? Framework::framework->getTickCount() : 0;
        // The test for exactly the previous tick is true once per change of owner, so the new
        // owner gets the blueprints one time.
        if (entity && entity->getLastOwnerChangeTick() == now - 1 && !isDead && category != 64)
            if (Player* owner = ownerOf(entity))
                owner->addBlueprints(genes);
    }
    // 2: neutral values
    for (Attribute& a : abilityRecords)
        resetChanges(a);
    int weapons = Attribute::getNumWeapons();
    for (int i = 0; i < weapons; ++i) {
        resetChanges(weaponRecords[i]);
        // Only blocks in use are opened for editing; a weapon that isn't running keeps its block
        // untouched.
        if (weaponRecords[i].runningWeapon >= 0)
            weaponBlocks.edit(i).resetLevels();
    }
    // These results are cleared before the modifiers run, so an effect that should last has to be
    // set again in every tick.
    disabled = false;
    modifierMarks.balance = 0;
    modifierMarks.flags = 0;
    lastingDamage = LastingDamage{};
    // 3: modifiers
    int modifiers = Attribute::getNumModifiers();
    for (int i = 0; i < modifiers; ++i)
        if (modifierStates[i].active)
            Attribute::executeModifier(this, i);
    // 4: abilities
    for (Attribute& a : abilityRecords) {
        // Unlike a weapon, an ability may keep a negative effective value; it then counts as not
        // present.
        a.effectiveValue = effective(a);
        a.present = a.effectiveValue > 0.0f;
    }
    // 5, 6: weapons and heat
    updateWeapons(tick);
    // Cooling comes after this tick's heating and stops at 0. Without fire, heat 20 is gone after
    // 40 units of time.
    heat = std::fmax(heat - 0.5f * tick, 0.0f);
    // 7: overheating, lost shots, ready flag
    weaponReady = false;
    bool shotAlive = false;
    for (int i = 0; i < weapons; ++i) {
        if (weaponRecords[i].runningWeapon < 0 || !weaponBlocks[i].valid)
            continue;
        Weapon& block = weaponBlocks.edit(i);
        // Heat is held at exactly 100, so the condition stays true for the rest of the loop and
        // all running weapons lose their shots, not just the first one.
        if (heat >= 100.0f) {
            heat = 100.0f;
            endShot(block);
        }
        // A shot whose entity is gone has to be forgotten, because fireWeapon refuses a block that
        // still has a workTarget.
        if (!block.workTarget.isDummy() && !find(block.workTarget))
            block.workTarget = Handle();
        if ((int(value(block, Weapon::WEAPON_TYPE)) == 2 && value(block, Weapon::HEATING) + heat <= 100.0f) ||
            heat == 0.0f)
            weaponReady = true;
        if (!block.workTarget.isDummy())
            shotAlive = true;
    }
    // 8: weapon tags whose user is gone
    for (int i = 0; i < int(weaponTags.size()) && i < MAX_WEAPON_TAGS; ++i)
        if (!weaponTags[i].user.isDummy() && !find(weaponTags[i].user))
            weaponTags[i].user = Handle();
    // 9: gene-given modifiers on and off
    for (int i = 0; i < modifiers; ++i) {
        ModifierState& m = modifierStates[i];
        // Modifiers of other origins are left alone here; with a level of 0 they would be taken
        // off at once.
        if (m.origin != ModifierState::FROM_DEFINITION && m.origin != ModifierState::FROM_GENES)
            continue;
        // The loop that executes modifiers has already run, so one switched on here first passes
        // through it in the next tick.
        if (!m.active && m.level > 0.0f)
            Attribute::addModifier(this, entity ? entity->getHandle() : Handle(),
                                   entity ? entity->getPlayer() : -1, i, m.level, ModifierState::FROM_GENES);
        else if (m.active && m.level == 0.0f)
            Attribute::removeModifier(this, i);
    }
    // 10: creation timers
    if (lifeState == COMPLETE) {
        // Taken down only while the ship is complete; in the other life states the last figures
        // stay in force. The limit is three times the duration, so 20 gives 60.
        creation.duration = calcCloningDuration();
        creation.limit = 3.0f * creation.duration;
        recordedMaxHitPoints = maxHitPoints;
    }
    // 11: blood capacity
    bloodCapacity = (abilityRecords[Attribute::HARVESTING].effectiveValue + 1.0f) * baseBloodCapacity;
    // 12: safety entries
    for (SafetyEntry& e : safety)
        if (e.set && e.amount != 0.0f) {
            // An entry that runs out is marked with -1 and is no longer set. One that is set with
            // an amount of 0 has no end and is passed over.
            e.amount -= tick;
            if (e.amount <= 0.0f) {
                e.amount = -1.0f;
                e.set = false;
            }
        }
    // 13: a remembered threat
    if (threatTimer >= 0.0f) {
        // A negative timer means no threat is remembered. Once started at 0 it runs past 20 and
        // then drops back to -1.
        threatTimer += tick;
        if (threatTimer > 20.0f)
            threatTimer = -1.0f;
    }
    // 14: near an own station
    nearOwnStation = category == STATION;
    // A station counts as near itself and skips the search. Other ships stop at the first station
    // within range, compared by squared distances to save the root.
    if (!nearOwnStation && entity)
        if (Player* owner = ownerOf(entity)) {
            float pos[3];
            entity->getPosition(pos, 1);
            for (const std::array<float, 3>& s : owner->stationPositions) {
                float dx = pos[0] - s[0], dy = pos[1] - s[1], dz = pos[2] - s[2];
                if (dx * dx + dy * dy + dz * dz < NEAR_STATION_DISTANCE * NEAR_STATION_DISTANCE) {
                    nearOwnStation = true;
                    break;
                }
            }
        }
    // 15: the upgrade buttons, which an upgrade order reads (the production
    // buttons are the presentation's: Ship::present)
    updateUpgradeButtons();
    // 16: stealth
    Attribute& ability = abilityRecords[Attribute::STEALTH];
    // A shot in work keeps setting the timer back, so the wait for stealth starts only when the
    // last shot is over.
    if (shotAlive)
        stealth.timer = 0.0f;
    if (ability.effectiveValue > 0.0f) {
        stealth.timer += tick;
        // Stealth is worth 0 until the timer has passed the delay. The second condition can
        // stretch this to ten times the delay: with a delay of 5, up to 50. It overwrites the
        // value of step 4, so it has to come after it.
        if (stealth.timer <= stealth.delay)
            ability.effectiveValue = 0.0f;
        else if (stealth.attackBlock == 0 && stealth.lastEventTime > stealth.timer &&
                 stealth.timer < 10.0f * stealth.delay)
            ability.effectiveValue = 0.0f;
    }
    (void)match;
}

// ---- panels ----

int Ship::findPanel(const char* name) const {
    if (!name)
        return -1;
    // Letter case doesn't matter, and the first panel with the name wins.
    for (int i = 0; i < numOrderPanels && i < MAX_PANELS; ++i)
        if (LineTokens::sameNoCase(orderPanels[i].name, name))
            return i;
    return -1;
}

// Panel -1 stands for the current one. A disabled button gives null just as a missing one does, so
// an order the ship may not give now can't be fetched.
DefiniteOrder* Ship::getPanelOrder(int button, int panel) const {
    if (panel == -1)
        panel = currentPanel;
    if (panel < 0 || panel >= numOrderPanels || panel >= MAX_PANELS)
        return nullptr;
    const OrderPanel& p = orderPanels[panel];
    if (button < 0 || button >= p.buttonCount || button >= OrderPanel::MAX_BUTTONS ||
        !p.buttons[button].enabled)
        return nullptr;
    return const_cast<DefiniteOrder*>(Order::getDefiniteOrder(p.buttons[button].definiteOrder));
}

// Searches all panels, not only the current one. Since disabled buttons don't count, the answer
// changes with what the button updates have decided.
bool Ship::acceptsOrder(int templateOrder) const {
    for (int p = 0; p < numOrderPanels && p < MAX_PANELS; ++p)
        for (int b = 0; b < orderPanels[p].buttonCount && b < OrderPanel::MAX_BUTTONS; ++b) {
            const OrderButton& button = orderPanels[p].buttons[b];
            const DefiniteOrder* order = Order::getDefiniteOrder(button.definiteOrder);
            if (button.enabled && order && order->templateOrder == templateOrder)
                return true;
        }
    return false;
}

bool Ship::canProduce(const char* prototypeName) const {
    int panel = findPanel("production");
    if (panel < 0 || !prototypeName)
        return false;
    // The order is found by a composed name: the prototype "scout" asks for "produce_scout". A
    // name too long for the buffer is cut off.
    char name[DefiniteOrder::NAME_SIZE];
    std::snprintf(name, sizeof name, "produce_%s", prototypeName);
    int order = Order::getDefiniteOrderIndex(name);
    if (order < 0)
        return false;
    const OrderPanel& p = orderPanels[panel];
    // The first button with this order settles the matter through its ready flag; enabled isn't
    // looked at.
    for (int b = 0; b < p.buttonCount && b < OrderPanel::MAX_BUTTONS; ++b)
        if (p.buttons[b].definiteOrder == order)
            return p.buttons[b].ready;
    return false;
}

// ---- gene transfers ----

bool Ship::advanceGeneTransfers() {
    // While paused no gene moves, and false tells update that no level has changed.
    if (geneTransfer.pause > 0)
        return false;
    float tick = tickLength();
    bool changed = false;
    // The index moves on only when the gene stays. After a removal the next gene has slipped into
    // position i, and a step would skip it.
    for (int i = 0; i < genes->getSize();) {
        // This pointer keeps the gene alive after removeGene; the sell basket case below still
        // hands it to the pool afterwards.
        MCore::MSmartPtr<Gene> gene(genes->getGene(i));
        Gene* g = gene.get();
        if (g->state != Gene::LEAVING && g->state != Gene::ARRIVING) {
            ++i;
            continue;
        }
        changed = true;
        g->transferTime += tick;
        // A gene moves in equal parts of its level: level 4 with a duration of 10 and a tick of
        // 0.5 moves 0.2 per tick. Without a duration the whole level goes in one tick.
        float d = g->cloningDuration > 0.0f ? tick / g->cloningDuration * g->level : g->level;
        if (g->state == Gene::ARRIVING) {
            g->currentLevel += d;
            if (g->currentLevel >= g->level) {
                g->state = Gene::STABLE;
                g->currentLevel = g->level;
                g->transferTime = 0.0f;
                --geneTransfer.transit;
                // A gene arriving with the kind TO_GENE_POOL, as completeGeneTransfers sets it,
                // lowers transit but not incoming.
                if (g->transferKind != Gene::TO_GENE_POOL)
                    --geneTransfer.incoming;
            }
            ++i;
            continue;
        }
        g->currentLevel -= d;
        // Repeated subtraction can leave a tiny rest above 0, which would cost the gene one more
        // tick.
        if (std::fabs(g->currentLevel) < 0.000001f)
            g->currentLevel = 0.0f;
        Ship* destination = g->transferKind == Gene::TO_ENTITY ? liveShip(g->otherShip) : nullptr;
        if (g->transferKind == Gene::TO_ENTITY && !destination) {
            // The destination is gone or dead, so the gene comes home. It grows again from the
            // level it has left, and the time is mirrored: 3 of 10 spent on the way out leaves 7
            // on the clock.
            g->state = Gene::ARRIVING;
            g->transferTime = g->cloningDuration - g->transferTime;
            ++i;
            continue;
        }
        if (g->currentLevel > 0.0f) {
            ++i;
            continue;
        }
        g->transferTime = 0.0f;
        --geneTransfer.transit;
        Player* owner = ownerOf(entity);
        switch (g->transferKind) {
        case Gene::TO_ENTITY: {
            // The destination already holds a ghost with this gene's id. The ghost becomes the
            // arriving gene and starts from 0, while the original leaves this ship.
            Gene* ghost = destination->genes->getGhostOfGene(g->id);
            if (!ghost) {
                char text[512];
                char from[64], to[64];
                std::snprintf(from, sizeof from, "%s", entity ? entity->getHandle().toString() : "");
                std::snprintf(to, sizeof to, "%s",
                              destination->entity ? destination->entity->getHandle().toString() : "");
                std::snprintf(text, sizeof text,
                              "Could not fing ghost of gene: %s\nTraveling from %s %s to %s %s.\nTrying to "
                              "recover from error",
                              Attribute::getName(g->type, g->index), entity ? entity->getProtoName() : "",
                              from, destination->entity ? destination->entity->getProtoName() : "", to);
                platform::showMessageBox(text, "Error!", 0);
                // Without a ghost the gene itself moves over and takes the ghost's part, so it
                // isn't lost.
                ghost = g;
                destination->genes->addGene(g);
            }
            ghost->state = Gene::ARRIVING;
            ghost->transferTime = 0.0f;
            ghost->currentLevel = 0.0f;
            ++destination->geneTransfer.transit;
            genes->removeGene(i);
            break;
        }
        case Gene::TO_GENE_POOL:
            if (owner) {
                // In the pool the ghost is stable at its full level at once, with no time of
                // arrival. Without an owner the gene simply disappears.
                if (Gene* ghost = owner->genePool->getGhostOfGene(g->id)) {
                    ghost->state = Gene::STABLE;
                    ghost->currentLevel = ghost->level;
                    owner->addBlueprint(ghost);
                }
            }
            genes->removeGene(i);
            break;
        case Gene::TO_SELL_BASKET:
            genes->removeGene(i);
            if (owner) {
                // The gene enters the pool before the sale, because sellGene is given nothing but
                // its id.
                owner->genePool->addGene(g);
                owner->sellGene(g->id);
            }
            break;
        case Gene::TO_HEAL_SHIP:
            // Healing above the maximum is lost and doesn't go into the reserve.
            hitPoints = std::fmin(hitPoints + float(g->calcValueInBlood()), maxHitPoints);
            genes->removeGene(i);
            break;
        default:
            ++i;
            break;
        }
    }
    return changed;
}

// Brings no gene to its goal: outgoing ones are turned round with the gene pool as their kind, and
// ghosts waiting here are dropped. The way back still takes ticks of advanceGeneTransfers. A dead
// destination is included, as find is used and not liveShip.
void Ship::completeGeneTransfers() {
    Player* owner = ownerOf(entity);
    for (int i = 0; i < genes->getSize();) {
        MCore::MSmartPtr<Gene> gene(genes->getGene(i));
        Gene* g = gene.get();
        if (g->state == Gene::LEAVING) {
            if (g->transferKind == Gene::TO_ENTITY) {
                if (Ship* destination = Ship::of(find(g->otherShip)))
                    if (destination->genes->removeGhostOfGene(g->id))
                        --destination->geneTransfer.incoming;
            } else if (g->transferKind == Gene::TO_GENE_POOL && owner) {
                owner->genePool->removeGhostOfGene(g->id);
            }
            g->state = Gene::ARRIVING;
            // Must follow the branch above, which reads the old kind to learn who holds the ghost.
            g->transferKind = Gene::TO_GENE_POOL;
            g->transferTime = g->cloningDuration - g->transferTime;
            ++i;
        } else if (g->state == Gene::GHOST) {
            // A ghost stands for a gene on its way from another ship, so that original is sent
            // home before the ghost goes. If the sender or the gene no longer exists, only the
            // ghost is removed.
            if (Ship* sender = Ship::of(find(g->ghostSender)))
                if (Gene* original = sender->genes->getGeneById(g->ghostOf)) {
                    original->state = Gene::ARRIVING;
                    original->transferKind = Gene::TO_GENE_POOL;
                    original->transferTime = original->cloningDuration - original->transferTime;
                }
            --geneTransfer.incoming;
            genes->removeGene(i);
        } else {
            ++i;
        }
    }
}

// Turns transfers round like completeGeneTransfers, but each gene keeps its transferKind, and a
// ghost on a destination is removed only if that ship is alive.
void Ship::cancelGeneTransfers() {
    Player* owner = ownerOf(entity);
    for (int i = 0; i < genes->getSize();) {
        MCore::MSmartPtr<Gene> gene(genes->getGene(i));
        Gene* g = gene.get();
        if (g->state == Gene::LEAVING) {
            g->state = Gene::ARRIVING;
            g->transferTime = g->cloningDuration - g->transferTime;
            if (g->transferKind == Gene::TO_ENTITY) {
                if (Ship* destination = liveShip(g->otherShip))
                    destination->genes->removeGhostOfGene(g->id);
            } else if (g->transferKind == Gene::TO_GENE_POOL && owner) {
                owner->genePool->removeGhostOfGene(g->id);
            }
            ++i;
        } else if (g->state == Gene::GHOST) {
            if (Ship* sender = Ship::of(find(g->ghostSender)))
                if (Gene* original = sender->genes->getGeneById(g->ghostOf)) {
                    original->state = Gene::ARRIVING;
                    original->transferTime = original->cloningDuration - original->transferTime;
                }
            genes->removeGene(i);
        } else {
            ++i;
        }
    }
}

// Lets a dead ship give up its genes one by one. 0 means the ship is alive or empty, and gene is
// left as it was; 1 means waiting, with gene set to null; 2 means gene holds the one just taken
// out.
int Ship::releaseNextGene(MCore::MSmartPtr<Gene>& gene) {
    // The inventory is opened only after the ship's own genes have run out.
    DNA* from = genes->getSize() > 0 ? genes : inventory && inventory->getSize() > 0 ? inventory : nullptr;
    if (!isDead || !from) {
        geneTransfer.releaseTimer = 0.0f;
        return 0;
    }
    geneTransfer.releaseTimer += tickLength();
    gene = from->getGene(0);
    // Each gene takes a tenth of its own cloning duration, so one with 30 comes free after 3. The
    // timer starts from 0 again for the next.
    if (geneTransfer.releaseTimer >= 0.1f * gene->cloningDuration) {
        geneTransfer.releaseTimer = 0.0f;
        from->removeGene(0);
        return 2;
    }
    gene = nullptr;
    return 1;
}
