// A ship's instance lines (set files and saved games) and its small rules:
// hit points shown, blood, safety, ignored damage, armour and trade.
#include "foundation/NamedValueLine.h"
#include "foundation/IntConvert.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "core/Solid.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Message.h"
#include "world/SpecificParams.h"
#include "world/World.h"
#include "foundation/math/Transcendental.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

int tickNow() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}

float tickLength() {
    return Framework::framework ? Framework::framework->getTickLength() : 0.0f;
}

void put(TextBuffer* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void put(TextBuffer* out, const char* fmt, ...) {
    char* line = out->allocateLine();
    if (!line)
        return;
    // A null from allocateLine drops the line without a report, so a caller never learns that its
    // text was not written. Text longer than LINE_CHARS is cut by vsnprintf, which counts the
    // closing zero in that size.
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, std::size_t(TextBuffer::LINE_CHARS), fmt, args);
    va_end(args);
}

bool isMultiplayer() {
    GameFlow* flow = Framework::framework ? Framework::framework->gameFlow : nullptr;
    return flow && flow->IsMultiplayer();
}

const char* yesNo(bool b) {
    return b ? "yes" : "no";
}

// A "name N" block of at most 20 gene lines into dna; false (dna untouched,
// *next the offending line) when the count is out of range, the lines end
// first or a gene line does not read. Else *next is the line after the block.
bool readGeneBlock(const TextBuffer* in, int line, const char* name, DNA* dna, int* next) {
    // line is passed by value, so a caller may hand the same variable as line and as next, as
    // Ship::initInstance does with its cursor.
    int count = 0;
    *next = line;
    if (line >= in->getNumLines() || !loadInt(in->getLine(line), name, count, false))
        return false;
    // The count is checked before it is added to line. The last gene sits at index line + count: a
    // header at index 10 with 3 genes needs index 13, so the buffer must hold at least 14 lines.
    if (count < 0 || count > Ship::MAX_BLOCK_GENES || line + count >= in->getNumLines())
        return false;
    // Genes gather here first, because dna must stay as it was when a later line fails; it is
    // cleared only after the whole block has read.
    std::vector<MCore::MSmartPtr<Gene>> read;
    for (int i = 1; i <= count; ++i) {
        MCore::MSmartPtr<Gene> gene(new Gene);
        if (!gene->load(in->getLine(line + i))) {
            *next = line + i;
            return false;
        }
        read.push_back(gene);
    }
    dna->clear();
    for (const MCore::MSmartPtr<Gene>& g : read)
        dna->addGene(g.get());
    *next = line + count + 1;
    return true;
}

// Writes the block that readGeneBlock reads. The count is capped at the reader's own limit, since
// a larger one would make the whole instance fail to load; genes past the cap are left out. A null
// dna gives a block of 0 genes.
void writeGeneBlock(TextBuffer* out, const char* name, const DNA* dna) {
    int count = dna ? dna->getSize() : 0;
    if (count > Ship::MAX_BLOCK_GENES)
        count = Ship::MAX_BLOCK_GENES;
    put(out, "%s %d", name, count);
    for (int i = 0; i < count; ++i) {
        char text[Gene::TEXT_SIZE];
        dna->getGene(i)->save(text);
        put(out, "%s", text);
    }
}

// The word may stand anywhere in the body path, folder names included. No entity or no path counts
// as not a carcass.
bool isCarcassBody(Entity* e) {
    if (!e)
        return false;
    const char* path = e->getBodyPath();
    return path && std::strstr(path, "carcass") != nullptr;
}

} // namespace

// Returns -1 when the instance was taken, else the index of the line that did not read. Null or
// empty input means a fresh ship: defaults are set here and the hit points start full. Otherwise
// the lines must come in the order formInstanceParams writes them, because a single cursor walks
// forward and never looks back.
int Ship::initInstance(const TextBuffer* in) {
    if (!in || in->getNumLines() == 0) {
        docking.docked = false;
        docking.dockedIn = -1;
        isDead = isCarcassBody(entity);
        additionalBlood = 0.0f;
        wreckageStays = false;
        stays = true;
        genes->clear();
        if (inventory)
            inventory->clear();
        requestedGenes->clear();
        shipments.clear();
        canCarryGoods = false;
        upgradeFlags = 0;
    } else {
        // Everything is read into these first and applied only when every line read.
        bool dead = false, staysValue = true, sale = false, goods = false;
        int percent = 0, carrier = -1, upgrades = 0;
        float blood = 0.0f, tradeBlood = -1.0f;
        int tradeGenes = 0, tradeItems = 0, tradeShips = 0;
        bool yes = false;
        DNA readGenes(-1), readInventory(-1), readRequested(-1);
        bool haveInventory = false;
        std::vector<Shipment> readShipments;
        int n = in->getNumLines();
        int i = 0;
        // Past the last line this gives an empty text instead of asking the buffer, so each read
        // below can run without its own length check.
        auto line = [&](int k) { return k < n ? in->getLine(k) : ""; };
        if (!loadBool(line(i), "isDead", dead, false))
            return i;
        ++i;
        // The name expected depends on the isDead line just read, but a dead ship may also carry
        // the plain "stays" line; both land in staysValue and isDead decides later which field
        // gets it.
        if (!loadBool(line(i), dead ? "wreckageStays" : "stays", staysValue, false) &&
            !loadBool(line(i), "stays", staysValue, false))
            return i;
        ++i;
        if (!loadInt(line(i), "currentHP", percent, false))
            return i;
        ++i;
        if (!loadInt(line(i), "dockedIn", carrier, false))
            return i;
        ++i;
        if (!loadBool(line(i), "forSale", sale, false))
            return i;
        ++i;
        if (!loadBool(line(i), "canCarryGoods", goods, false))
            return i;
        ++i;
        if (!loadFloat(line(i), "additionalBlood", blood, false))
            return i;
        ++i;
        upgrades = 0;
        // The upgrade lines are optional: the cursor moves only when one was there. Two names, for
        // stations and for laboratories, set the same UPGRADE_PRODUCE_HEAVY bit, and since bits
        // are only added, a "no" does not take back an earlier "yes".
        if (loadBool(line(i), "upgradedMotherProduceMedium", yes, false)) {
            upgrades = yes ? UPGRADE_MOTHER_PRODUCE_MEDIUM : 0;
            ++i;
        }
        if (loadBool(line(i), "upgradedProduceHeavy", yes, false)) {
            upgrades |= yes ? UPGRADE_PRODUCE_HEAVY : 0;
            ++i;
        }
        if (loadBool(line(i), "upgradedLabProduceHeavy", yes, false)) {
            upgrades |= yes ? UPGRADE_PRODUCE_HEAVY : 0;
            ++i;
        }
        if (loadBool(line(i), "upgradedLabHarvest", yes, false)) {
            upgrades |= yes ? UPGRADE_LAB_HARVEST : 0;
            ++i;
        }
        if (!readGeneBlock(in, i, "numGenes", &readGenes, &i))
            return i;
        // The four trade limits are optional too. A missing one keeps its starting value, -1 for
        // blood and 0 for the others.
        if (loadFloat(line(i), "maxTradeBlood", tradeBlood, false))
            ++i;
        if (loadInt(line(i), "maxTradeGenes", tradeGenes, false))
            ++i;
        if (loadInt(line(i), "maxTradeItems", tradeItems, false))
            ++i;
        if (loadInt(line(i), "maxTradeShips", tradeShips, false))
            ++i;
        int numShipments = 0;
        if (loadInt(line(i), "numShipments", numShipments, false)) {
            // A shipment takes four lines, so the count is held against the lines left, this one
            // included: with 9 left at most 2 pass. That keeps a wild number from driving the
            // loop; a block that is still a line short fails on the read that runs past the end.
            if (numShipments < 0 || numShipments > (n - i) / 4)
                return i;
            ++i;
            for (int s = 0; s < numShipments; ++s) {
                Shipment sh;
                if (!loadString(line(i), "name", sh.name, false))
                    return i;
                ++i;
                if (!loadFloat(line(i), "startTime", sh.startTime, false))
                    return i;
                ++i;
                if (!loadFloat(line(i), "cycle", sh.cycle, false))
                    return i;
                ++i;
                if (!loadInt(line(i), "numCycles", sh.numCycles, false))
                    return i;
                ++i;
                // A negative start time stands for "one cycle from the start": with a cycle of 90
                // it becomes 90. formInstanceParams does the same for -1 when it writes.
                if (sh.startTime < 0.0f)
                    sh.startTime = sh.cycle;
                readShipments.push_back(sh);
            }
        }
        // Only the 17 letters of the name are compared, as the count follows on the same line.
        // Once the name is there, a bad block is an error and not a missing option.
        if (i < n && std::strncmp(line(i), "numInventoryGenes", 17) == 0) {
            if (!readGeneBlock(in, i, "numInventoryGenes", &readInventory, &i))
                return i;
            haveInventory = true;
        }
        if (i < n && std::strncmp(line(i), "numRequestedGenes", 17) == 0) {
            if (!readGeneBlock(in, i, "numRequestedGenes", &readRequested, &i))
                return i;
        }
        // A line left over is an unknown name or one out of order, and it refuses the whole
        // instance before any field has changed.
        if (i < n)
            return i;

        // every line read: apply
        GameState* match = GameState::current();
        // A ship of the active player is loaded undocked, whatever carrier its line named; other
        // ships keep theirs. docked is then derived from dockedIn, so the two agree.
        bool local = match && entity && entity->getPlayer() == match->activePlayer;
        isDead = dead;
        loadedDead = dead;
        if (dead)
            wreckageStays = staysValue;
        else
            stays = staysValue;
        docking.dockedIn = local ? -1 : carrier;
        docking.docked = docking.dockedIn != -1;
        trade.forSale = sale;
        canCarryGoods = goods;
        additionalBlood = blood;
        // Upgrade lines are read for any ship but count only for these three categories; on others
        // the flags keep their value.
        if ((category == MOTHERSHIP || category == STATION || category == LABORATORY))
            upgradeFlags = upgrades;
        if (category == STATION) {
            trade.maxBlood = tradeBlood;
            trade.maxGenes = tradeGenes;
            trade.maxItems = tradeItems;
            trade.maxShips = tradeShips;
            shipments = readShipments;
        }
        *genes = readGenes;
        // Without an inventory block the ship keeps the inventory it had, while the requested
        // genes are replaced in either case and so end up empty when their block is absent.
        if (haveInventory) {
            if (!inventory)
                inventory = new DNA(-1);
            *inventory = readInventory;
        }
        *requestedGenes = readRequested;
        if (isOrganic)
            updateAttributes(true);
        // Comes last because the percentage is turned into points from isDead, baseHitPoints and
        // maxHitPoints, which must be settled by then.
        applyHitPoints(true, percent);
        return -1;
    }
    if (isOrganic)
        updateAttributes(true);
    applyHitPoints(false, 0);
    return -1;
}

// Half the base hit points divide the scale: a living ship lies between that half and its maximum,
// a dead one between 0 and the half. With a base of 1000 and a maximum of 1400, 50 percent gives
// 500 + 50 * 900 / 100 = 950 alive and 250 dead. Without a given percentage the ship gets the top
// of its range. The percentage is not limited here.
void Ship::applyHitPoints(bool given, int percent) {
    float half = 0.5f * baseHitPoints;
    if (isDead)
        hitPoints = given ? float(percent) * half / 100.0f : half;
    else
        hitPoints = given ? half + float(percent) * (maxHitPoints - half) / 100.0f : maxHitPoints;
}

void Ship::formInstanceParams(TextBuffer* out) {
    if (!out)
        return;
    // The percentage undoes applyHitPoints. With a base of 1000 and a maximum of 1400, 950 points
    // give 100 * 450 / 900 = 50. Fractions are cut, so 955 points are also written as 50 and come
    // back as 950.
    float h = float(int(0.5f * baseHitPoints));
    // A base of 0 or 1 leaves nothing to divide by: such a ship writes 0.
    int percent = 0;
    if (isDead)
        percent = h != 0.0f ? int(100.0f * hitPoints / h) : 0;
    else
        percent = maxHitPoints - h != 0.0f ? int(100.0f * (hitPoints - h) / (maxHitPoints - h)) : 0;
    // Names and order from here on must match what initInstance expects; a line it does not know
    // at that place makes it refuse the instance.
    put(out, "isDead %s", yesNo(isDead));
    put(out, isDead ? "wreckageStays %s" : "stays %s", yesNo(isDead ? wreckageStays : stays));
    // Despite its name the line carries a percentage of the ship's range, not points.
    put(out, "currentHP %d", percent);
    // dockedIn counts only while docked is set; a leftover carrier number is written as -1.
    put(out, "dockedIn %d", docking.docked ? docking.dockedIn : -1);
    put(out, "forSale %s", yesNo(trade.forSale));
    put(out, "canCarryGoods %s", yesNo(canCarryGoods));
    put(out, "additionalBlood %.2f", double(additionalBlood));
    // Each category writes only its own upgrade lines, which works because the reader treats all
    // of them as optional.
    if (category == MOTHERSHIP)
        put(out, "upgradedMotherProduceMedium %s", yesNo(upgradeFlags & UPGRADE_MOTHER_PRODUCE_MEDIUM));
    if (category == STATION)
        put(out, "upgradedProduceHeavy %s", yesNo(upgradeFlags & UPGRADE_PRODUCE_HEAVY));
    if (category == LABORATORY) {
        put(out, "upgradedLabProduceHeavy %s", yesNo(upgradeFlags & UPGRADE_PRODUCE_HEAVY));
        put(out, "upgradedLabHarvest %s", yesNo(upgradeFlags & UPGRADE_LAB_HARVEST));
    }
    writeGeneBlock(out, "numGenes", genes);
    if (category == STATION) {
        put(out, "maxTradeBlood %.2f%s", double(trade.maxBlood),
            trade.maxBlood == -1.0f ? " (infinite)" : "");
        put(out, "maxTradeGenes %d", trade.maxGenes);
        put(out, "maxTradeItems %d", trade.maxItems);
        put(out, "maxTradeShips %d", trade.maxShips);
        put(out, "numShipments %d", int(shipments.size()));
        for (const Shipment& s : shipments) {
            put(out, "\tname \"%s\"", s.name);
            put(out, "\tstartTime %.2f", double(s.startTime == -1.0f ? s.cycle : s.startTime));
            put(out, "\tcycle %.2f", double(s.cycle));
            put(out, "\tnumCycles %d", s.numCycles);
        }
    }
    // Empty blocks are left out. For the requested genes the reader takes that as an empty list.
    if (inventory && inventory->getSize() > 0)
        writeGeneBlock(out, "numInventoryGenes", inventory);
    if (requestedGenes->getSize() > 0)
        writeGeneBlock(out, "numRequestedGenes", requestedGenes);
}

// The request is the design less what deleteGenesByDnaDescription strikes out for the ship's own
// genes. The genes are copied, so striking them off later does not touch the design. A null design
// leaves the request empty.
void Ship::requestDesign(const DNA* design) {
    requestedGenes->clear();
    for (int i = 0; design && i < design->getSize(); ++i)
        requestedGenes->addGene(new Gene(*design->getGene(i)));
    requestedGenes->deleteGenesByDnaDescription(genes);
}

void Ship::strikeOffRequested(const Gene* gene) {
    if (!gene)
        return;
    // Levels are compared after conversion to whole numbers, so two that convert alike count as
    // the same gene. removeFirst takes one entry per call: a gene requested twice has to be struck
    // off twice.
    requestedGenes->removeFirst([gene](const Gene& g) {
        return g.type == gene->type && g.index == gene->index &&
               IntConvert::toInt(g.level) == IntConvert::toInt(gene->level);
    });
}

// A living ship shows only the points above half its base, the point where its range starts. With
// a base of 1000 and a maximum of 1400, 950 points show as 450 of 900; a wreck shows its points as
// they are, out of 500.
int Ship::getDisplayHP() const {
    return IntConvert::toInt(isDead ? hitPoints : hitPoints - 0.5f * baseHitPoints);
}

int Ship::getDisplayMaxHP() const {
    return IntConvert::toInt(isDead ? 0.5f * baseHitPoints : maxHitPoints - 0.5f * baseHitPoints);
}

bool Ship::isUnderAttack() const {
    // resetRuntimeState puts the last damage at tick -1000, so that a ship new at tick 0 does not
    // pass for one just hit: at a tick length of 0.1 that is 100 ago, far over 3.
    return float(tickNow() - lastDamageTick) * tickLength() < 3.0f;
}

// Takes up to amount and returns what the caller really gets. A living mothership, or a living
// laboratory with the harvest upgrade, pays from its owner's common blood; every other ship,
// wrecks included, pays from its own additionalBlood.
float Ship::drainBlood(float amount) {
    if (amount <= 0.0f)
        return 0.0f;
    GameState* match = GameState::current();
    Player* owner = match && entity ? match->GetPlayer(entity->getPlayer()) : nullptr;
    bool fromParty = !isDead && (category == MOTHERSHIP ||
                                 (category == LABORATORY && (upgradeFlags & UPGRADE_LAB_HARVEST)));
    if (fromParty) {
        // Without an owner there is no common store to take from, so nothing is handed out.
        if (!owner)
            return 0.0f;
        float got = owner->bloodAmount >= amount ? amount : owner->bloodAmount;
        owner->bloodAmount -= got;
        if (owner->bloodAmount < 0.0f)
            owner->bloodAmount = 0.0f;
        return got;
    }
    float before = additionalBlood;
    float charge = amount;
    // Here the station is charged half of what it gives: asked for 100 while holding 60, it loses
    // 50, keeps 10 and hands out the full 100.
    if (!isDead && category == STATION && owner && owner->state == 3 && isMultiplayer())
        charge *= 0.5f;
    float got;
    if (additionalBlood >= charge) {
        additionalBlood -= charge;
        // A wreck that does not stay is used up along with its blood: its hit points fall by the
        // same charge, and go to 0 once the blood is gone.
        if (isDead && !wreckageStays)
            hitPoints -= charge;
        got = amount;
    } else {
        got = additionalBlood;
        additionalBlood = 0.0f;
        if (isDead && !wreckageStays)
            hitPoints = 0.0f;
    }
    if (hitPoints < 0.0f)
        hitPoints = 0.0f;
    // Must follow the change, as the announcement compares the level before with the one now in
    // additionalBlood.
    if (!isDead && category == STATION)
        announceStationBlood(before);
    return got < 0.0f ? 0.0f : got;
}

void Ship::announceStationBlood(float before) {
    GameState* match = GameState::current();
    if (!match || !entity)
        return;
    // Both messages depend on crossing a level, so a station that stays low does not repeat them
    // at each drain. Emptiness is tested first: a drain from above the warning level straight to 0
    // announces only that the blood has run out.
    if (before > 0.0f && additionalBlood == 0.0f)
        match->announce("A station has run out of blood.", entity->getPlayer());
    else if (before >= STATION_BLOOD_WARNING && additionalBlood < STATION_BLOOD_WARNING)
        match->announce("A station's blood is running low.", entity->getPlayer());
}

// Returns the room left. Ships that feed the common store answer with a fixed 20000, as no
// capacity is consulted there. Others add to additionalBlood without a limit, so the answer can be
// negative: a capacity of 100 holding 90 and given 20 returns -10.
float Ship::storeBlood(float amount) {
    if (category == MOTHERSHIP || (category == LABORATORY && (upgradeFlags & UPGRADE_LAB_HARVEST))) {
        GameState* match = GameState::current();
        if (Player* owner = match && entity ? match->GetPlayer(entity->getPlayer()) : nullptr) {
            owner->bloodAmount += amount;
            owner->IncStatField(Player::MSTAT_FIELDS(15), int(amount));
        }
        return 20000.0f;
    }
    additionalBlood += amount;
    return bloodCapacity - additionalBlood;
}

// A negative amount wipes the party's entry, 0 sets one with the flag forced on, and a positive
// amount sets one or tightens it.
void Ship::setSafety(float amount, bool flag, int party, bool spread) {
    if (party < 0 || party >= MAX_PARTIES)
        return;
    SafetyEntry& e = safety[party];
    if (amount < 0.0f) {
        e = SafetyEntry();
    } else if (amount == 0.0f) {
        e.set = true;
        e.flag = true;
        e.amount = 0.0f;
    } else {
        e.flag = flag;
        // The smallest amount wins, and 0 stands below all: 50 then 80 keeps 50, a following 30
        // gives 30, and after a 0 no positive amount changes it. The flag, by contrast, follows
        // the latest call.
        if (!e.set)
            e.amount = amount;
        else if (e.amount != 0.0f && amount < e.amount)
            e.amount = amount;
        e.set = true;
    }
    if (!spread)
        return;
    // the parties friendly toward that party get the same entry
    GameState* match = GameState::current();
    if (!match)
        return;
    // What counts is how the other party regards this one, not the reverse. Its entry is
    // overwritten as a whole, so a wipe spreads as well and a lower amount it held is lost.
    for (int p = 0; p < MAX_PARTIES; ++p) {
        const Player& other = match->players[p];
        if (p != party && (other.state == Player::HUMAN || other.state == Player::COMPUTER) &&
            other.attitude[party] == Player::FRIENDLY)
            safety[p] = e;
    }
}

bool Ship::isSafeFrom(int party) const {
    return party >= 0 && party < MAX_PARTIES && safety[party].set;
}

const Ship::SafetyEntry& Ship::safetyFrom(int party) const {
    // A party out of range gets this default entry, so the returned reference is valid for any
    // number.
    static const SafetyEntry fresh;
    return party >= 0 && party < MAX_PARTIES ? safety[party] : fresh;
}

bool Ship::setPartner(Handle partnerEntity) {
    World* world = World::current();
    Entity* e = world ? world->getEntity(partnerEntity) : nullptr;
    if (!e) {
        partner = Handle();
        return false;
    }
    // The link has two ends: this ship keeps the partner's handle, and a partner that is a Solid
    // keeps the ship's in carvingShip. clearPartner relies on the second end.
    partner = e->getHandle();
    if (Solid* solid = Solid::of(e))
        solid->carvingShip = entity ? entity->getHandle() : Handle();
    return true;
}

void Ship::clearPartner() {
    World* world = World::current();
    Solid* solid = world && !partner.isDummy() ? Solid::of(world->getEntity(partner)) : nullptr;
    // The solid is released only while it still names this ship; if another has since taken it
    // over, its carving must not be disturbed.
    if (solid && entity && solid->carvingShip == entity->getHandle()) {
        solid->carvingShip = Handle();
        // The size reached is folded into the base scale before the factor returns to 1, so their
        // product does not jump: 2.0 with a factor of 0.7 becomes 1.4 with 1.
        solid->baseScale *= solid->sizeFactor;
        solid->sizeFactor = 1.0f;
    }
    partner = Handle();
}

void Ship::ignoreDamageFromParty(int party) {
    // One bit per party in 32-bit words: party 37 is bit 5 of word 1. The range check keeps the
    // index inside the array.
    if (party >= 0 && party < MAX_PARTIES)
        ignoreDamage[party / 32] |= 1u << (party % 32);
}

void Ship::stopIgnoreDamageFromParty(int party) {
    if (party >= 0 && party < MAX_PARTIES)
        ignoreDamage[party / 32] &= ~(1u << (party % 32));
}

bool Ship::ignoresDamageFrom(int party) const {
    return party >= 0 && party < MAX_PARTIES && (ignoreDamage[party / 32] >> (party % 32)) & 1u;
}

void Ship::stopAllIgnoreDamage() {
    for (uint32_t& bits : ignoreDamage)
        bits = 0;
}

void Ship::setFlightModel(int model) {
    // The model number is the index into these names, so their order is part of the meaning of
    // flightModel.
    static const char* const names[] = {"Thrust_Heading", "Attached_Detached", "Speed_Heading"};
    // Stored even when the number is out of range or there is no entity; only the change of
    // physics script is skipped then.
    flightModel = model;
    if (model < 0 || model >= 3 || !entity)
        return;
    // A ship that flies by that model already keeps it and its state.
    if (entity->getPhysicsScript() && std::strcmp(entity->getPhysicsScriptClass(), names[model]) == 0)
        return;
    entity->setPhysicsScript(0, names[model], nullptr);
}

float Ship::getTimeUntilReady() const {
    // A readyTick of -1 means no waiting time is running: 9999 exceeds the 60 and the answer is 0.
    // Otherwise, 200 ticks of length 0.1 make 20 passed and 40 left.
    float since = readyTick == -1 ? 9999.0f : float(tickNow() - readyTick) * tickLength();
    float left = 60.0f - since;
    return left < 0.0f ? 0.0f : left;
}

// Falls from 1 for no armour towards 0.1 and never lower. The first stretch is linear and reaches
// 0.9 at 1, where the second takes over at the same value because log10(1) is 0; at 10 the factor
// is about 0.41. The logarithm keeps growing and would push the factor below 0 for large values,
// so from 34 on the arc tangent alone is used, which levels off.
float Ship::calcArmorFactor() const {
    float x = abilityRecords[Attribute::ARMOR].effectiveValue;
    if (x < 0.0f)
        return 1.0f;
    if (x < 1.0f)
        return 1.0f - 0.1f * x;
    if (x < 34.0f)
        return 1.0f - (MMath::atan(x) * MMath::log10(x) / 3.0f + 0.1f);
    return 1.0f - (MMath::atan(x - 1.0f) * 0.8f / (float(M_PI) / 2.0f) + 0.1f);
}

float Ship::calcCloningDuration() const {
    return genes->calcCloningDuration() + productionTime;
}

bool Ship::isTradable() const {
    if (category == STATION || category == MOTHERSHIP || isUnderAttack())
        return false;
    if (technology == STONE && lifeState != COMPLETE)
        return false;
    GameState* match = GameState::current();
    Player* owner = match && entity ? match->GetPlayer(entity->getPlayer()) : nullptr;
    World* world = World::current();
    // forSale has a say only when the owner's controller has an AI script and the controllerMode
    // hook answers 1 for it. In all other cases a ship that got this far can be traded.
    if (owner && world && !owner->controller.isDummy()) {
        Handle h = owner->controller;
        if (Entity* controller = world->getEntity(h))
            if (controller->getAIScript() && controllerMode && controllerMode(controller) == 1)
                return trade.forSale;
    }
    return true;
}

// A hook for other code to fill in; while it is null, isTradable skips the question.
int (*Ship::controllerMode)(Entity* controller) = nullptr;

// Reads productionTime and category, so both must be set before the call.
void Ship::resetRuntimeState() {
    lastDamageTick = -1000;
    lastFireTick = 10000;
    readyTick = -1;
    heat = 0.0f;
    lifeState = COMPLETE;
    isAvailable = true;
    creation.aborted = false;
    disabled = false;
    weaponReady = false;
    modifierMarks.balance = 0;
    modifierMarks.flags = 0;
    usableWeapons = 0;
    usableByType[0] = usableByType[1] = usableByType[2] = 0;
    usableFirepowerByCarrier[0] = usableFirepowerByCarrier[1] = 0;
    modifierMarks.accepted = -1;
    creation.duration = productionTime;
    // Growth time starts at its limit, so the ship counts as fully grown, in step with COMPLETE: a
    // production time of 30 gives a duration of 30 and 60 for both others.
    creation.growthTime = 2.0f * productionTime;
    creation.limit = 2.0f * productionTime;
    recordedMaxHitPoints = 1000.0f;
    stealth.timer = STEALTH_DELAY;
    stealth.delay = STEALTH_DELAY;
    invasion.invadable = category != MOTHERSHIP;
    partner = Handle();
    threatTimer = -1.0f;
    stealth.attackBlock = 0;
    for (uint32_t& bits : ignoreDamage)
        bits = 0;
}

void Ship::endShot(Weapon& block) {
    endShotOf(block, entity ? entity->getHandle() : Handle());
}

void Ship::endShotOf(Weapon& block, Handle sender) {
    // The handle is cleared at the end even when the shot no longer exists, so a second call stops
    // here and sends no second message.
    if (block.workTarget.isDummy())
        return;
    // kind 1 (die), a tick later, no parameters, kept local
    if (World* world = World::current())
        if (Entity* shot = world->getEntity(block.workTarget))
            shot->receiveMessage(new Message(sender, 1, tickNow() + 1, nullptr, -1));
    block.workTarget = Handle();
}

// Unlike endShot, the caller names the sender. A weapon number out of range, or a block for which
// copied() is false, is passed over, and edit() is not called for it.
void Ship::sendOrderToTarget(int weapon, Handle sender) {
    if (weapon >= 0 && weapon < Attribute::MAX_WEAPONS)
        if (weaponBlocks.copied(weapon))
            endShotOf(weaponBlocks.edit(weapon), sender);
}

// Places a short-lived ghost of the same player where the ship is and at its velocity, carrying a
// single gene: the ship's effective perception, cut to a whole number.
Entity* Ship::createSentinel() {
    World* world = World::current();
    if (!world || !entity)
        return nullptr;
    SentinelParams sentinel;
    sentinel.dna = new DNA(-1);
    sentinel.dna->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::PERCEPTION,
                                   int(abilityRecords[Attribute::PERCEPTION].effectiveValue)));
    sentinel.lifetime = 2.0f;
    SpecificParams kind;
    // kind and params only point at sentinel, position and velocity, which are locals here, so
    // these must live until createEntity has returned.
    kind.extra = &sentinel;
    float position[3], velocity[3];
    entity->getPosition(position, 1);
    entity->getVelocity(velocity, 1);
    EntityParams params;
    params.type = EntityType::GHOST;
    params.acceptsMessages = true;
    params.aiScriptClass = "GhostScript";
    params.bodyPath = "../data/resources/bodies/default/default";
    params.player = entity->getPlayer();
    params.position = position;
    params.velocity = velocity;
    Entity* made = world->createEntity(&params, &kind);
    // the sentinel's ship takes the genes over; a failed one leaves them here
    delete sentinel.dna;
    return made;
}
