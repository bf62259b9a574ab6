// The behaviour's lines of a saved ship, between the block's two lines
// that the engine writes: a key, then values; floats as bit patterns,
// handles as (index, id), the order arguments as hexadecimal bytes. A block
// without them starts fresh; a line that does not read is skipped.
#include "shipai/ShipScript.h"

#include "shipai/BehaviourLines.h"
#include "shipai/FlightModels.h"

#include "core/StateFields.h"
#include "foundation/File.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Bounds what a file can make the load allocate: queued orders, garage visitors, healing group
// members and the members of each group in the "shipLinks" line.
enum { MAX_QUEUE = 4096 };
// These values are written into the "entry" and "current" lines, so renumbering them changes the
// meaning of existing saves.
enum EntryKind { INSTANT = 0, SPARE = 1, HELD = 2, QUEUED = 3 };

struct Line {
    std::string key;
    std::vector<std::string> tokens;
    // The whole token must be a decimal number. errno catches what overflows 64 bits, the range
    // test what overflows 32: "12x" and "3000000000" both fail. On failure out keeps its old
    // value.
    bool number(std::size_t i, int32_t& out) const {
        if (i >= tokens.size())
            return false;
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(tokens[i].c_str(), &end, 10);
        if (errno || !end || *end || v < INT32_MIN || v > INT32_MAX)
            return false;
        out = int32_t(v);
        return true;
    }
    // The first n tokens as numbers; false when any does not read.
    bool numbers(std::size_t n, std::vector<int32_t>& out) const {
        // Asks for at least n tokens and ignores further ones. This lets an "entry" line carry its
        // hexadecimal text behind nine numbers. After a failure the vector may be partly filled,
        // so it must not be used.
        out = std::vector<int32_t>(n, 0);
        for (std::size_t i = 0; i < n; ++i)
            if (!number(i, out[i]))
                return false;
        return true;
    }
};

Line split(const char* text) {
    Line l;
    std::string word;
    // The loop also handles the terminating zero before it stops, so a last word with no blank
    // after it is still stored. A blank line gives an empty key and no tokens.
    for (const char* p = text;; ++p) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0) {
            if (!word.empty()) {
                if (l.key.empty())
                    l.key = word;
                else
                    l.tokens.push_back(word);
                word.clear();
            }
            if (c == 0)
                break;
        } else {
            word += c;
        }
    }
    return l;
}

// Accepts lower case letters only; an upper case digit makes unhex refuse the whole text.
int digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The length must match exactly, two digits for each byte: "1f" gives 1 * 16 + 15 = 31. A bad
// digit in the middle leaves the earlier bytes already written, so a caller has to discard the
// buffer when this returns false.
bool unhex(const std::string& text, uint8_t* out, std::size_t n) {
    if (text.size() != 2 * n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = uint8_t(hi * 16 + lo);
    }
    return true;
}

// A saved index outside the slots is looked up by the id (the world finds
// a handle (-1, id) by its id and writes its index).
Handle handleOf(int32_t index, int32_t id) {
    // An id of -1 means no entity at all, whatever the index. With a real id, an index such as -7
    // becomes -1, which leaves the search to the id.
    return id == -1 ? Handle::dummy() : Handle(index < -1 ? -1 : index, id);
}

// Reads three words starting at the given place without a bounds test; the caller has already
// checked the length of the line.
void point(const std::vector<int32_t>& v, std::size_t at, float out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = FloatBits::toFloat(v[at + std::size_t(i)]);
}

// The words of the "state" line, written from the fields or read into them
// in the one order stateLine gives; floats as their bits, flags as 0 or 1.
struct StateWords {
    // One object serves both directions, so each list of fields is written once and the order in
    // the file cannot differ between saving and loading. Reading does not test for the end of the
    // words: the size must be checked against a WordCount before the list runs.
    StateWords() = default;
    explicit StateWords(const std::vector<int32_t>& read) : words(read), reading(true) {}
    void operator()(int32_t& v) {
        if (reading)
            v = words[at++];
        else
            words.push_back(v);
    }
    void operator()(bool& v) {
        // Passes through an integer in both directions: writing leaves the flag as it was, reading
        // turns a nonzero word into true.
        int32_t w = v ? 1 : 0;
        (*this)(w);
        v = w != 0;
    }
    void operator()(float& v) {
        int32_t w = FloatBits::signedOf(v);
        (*this)(w);
        v = FloatBits::toFloat(w);
    }
    void operator()(Handle& h) {
        // A dummy handle and one whose id is -1 are both written as the pair -1, -1, and handleOf
        // turns that pair back into a dummy.
        int32_t w[2] = {h.isDummy() || h.getId() == -1 ? -1 : h.getIndex(), h.isDummy() ? -1 : h.getId()};
        (*this)(w[0]), (*this)(w[1]);
        h = handleOf(w[0], w[1]);
    }
    std::vector<int32_t> words;
    bool reading = false;
    std::size_t at = 0;
};

// The "state" line's words straight into the block's line (stateLine
// writes back what it hands over).
struct StateLineOut {
    BehaviourLines& out;
    void operator()(int32_t& v) { out.ints({v}); }
    void operator()(bool& v) { out.ints({v ? 1 : 0}); }
    void operator()(float& v) { out.ints({FloatBits::signedOf(v)}); }
    void operator()(Handle& h) { out.handle(h); }
};

// A point's three floats, as a list's words.
template <class Words> void pointWords(Words& w, float p[3]) {
    w(p[0]), w(p[1]), w(p[2]);
}

// How many words a line's list holds.
struct WordCount {
    // The length of a line is found by running its own list, so there is no separate number to
    // keep in step when a field is added. A handle counts as two words because it is stored as
    // index and id.
    std::size_t n = 0;
    template <class T> void operator()(T&) { ++n; }
    void operator()(Handle&) { n += 2; }
};

// A line whose words one list gives: written from the fields, or read back
// into them when it holds exactly as many numbers.
template <class List> void putWords(BehaviourLines& out, const char* key, List list) {
    out.start(key);
    StateLineOut w{out};
    list(w);
    out.end();
}
template <class List> bool readWords(const Line& l, List list) {
    // The words are counted and parsed before a field is touched, so a line that is too short or
    // has a bad number leaves the old values whole.
    WordCount count;
    list(count);
    std::vector<int32_t> v;
    if (!l.numbers(count.n, v))
        return false;
    StateWords in(v);
    list(in);
    return true;
}

template <class Words> void visitorWords(ShipScript::GarageVisitor& g, Words& w) {
    w(g.handleIndex), w(g.handleId), w(g.kind), w(g.entered), w(g.inUse);
}

} // namespace

// The order of the fields is the file format. A field put in the middle shifts the words behind it
// in existing saves, and one added at the end makes their lines too short to read. For this line
// the cost is highest: without a readable "state" line readState gives up the restored orders and
// starts fresh.
template <class Words> void ShipScript::stateLine(Words& w) {
    w(orders.pauseCount), w(orders.stance), w(orders.mode), w(orders.idleCount), w(started),
        w(orders.pendingAction);
    w(flight.slowMove), w(flight.slowMoveSpeed), w(production.cloneTag), w(combat.target.typeBits),
        w(combat.target.state);
    w(flight.nearDistance), w(flight.farDistance), w(flight.targetDistance), w(combat.selfTarget),
        w(life.healing), w(flight.holdArrived);
    w(production.carveMode), w(dock.requestType), w(dock.slotKind), w(dock.launchFlag),
        w(flight.onTrajectory), w(combat.guard.range);
}

// Takes the ship as an argument because these fields belong to the ship and not to the script. A
// load keeps the words in savedShip until restoreShipState can write them into a ship.
template <class Words> void ShipScript::shipLine(Ship& sh, Words& w) {
    w(sh.holdFire), w(sh.mayClone), w(sh.cloning), w(sh.hasDna), w(sh.playingDead), w(sh.abortProduction),
        w(sh.openSpace), w(sh.fireAllWeapons), w(sh.weaponsHeld);
    w(sh.immunityState), w(sh.invasion.counter), w(sh.invasion.lastTick), w(sh.cloneTimer), w(sh.clonePrice),
        w(sh.gestationTime), w(sh.age), w(sh.docking.state), w(sh.queuedUpgrades), w(sh.invulnerabilityCount);
    w(sh.rememberedEnemy), w(sh.interaction), w(sh.parent);
}

// Loaded in two steps like the "ship" line: readLifeLine keeps the words and restoreShipLife
// applies them. The blood travels here as exact bits, while the hit points have the "shipHealth"
// line.
template <class Words> void ShipScript::shipLifeLine(Ship& sh, Words& w) {
    w(sh.pool), w(sh.poolCapacity), w(sh.poolRefill);
    w(sh.producing), w(sh.inProduction), w(sh.isCarcass), w(sh.isCargo), w(sh.spent), w(sh.destroyed),
        w(sh.noDrop), w(sh.staysAlive), w(sh.storage), w(sh.isConsumed), w(sh.invasion.invaded);
    w(sh.invasion.strength), w(sh.invasion.progress), w(sh.healRate), w(sh.iceHealRadius), w(sh.damageBonus),
        w(sh.bonusBeforeArmour), w(sh.lastHitParty), w(sh.lastHitTick), w(sh.lifeState), w(sh.blood),
        w(sh.baseHitPoints);
    w(sh.creation.timeLeft), w(sh.creation.duration), w(sh.creation.growthTime), w(sh.heat), w(sh.readyTick);
    // last: a load refuses the line when it has a bit no upgrade has
    w(sh.upgradeFlags);
}

// readLifeLine puts consumerCount and deadSerial right after reading, so neither goes below its
// lower limit, 0 and -1.
template <class Words> void ShipScript::lifeLine(Words& w) {
    w(production.effectStarted), w(production.scaledGrowth), w(production.birthValue),
        w(production.birthHitPoints), w(life.lastHealScan), w(life.healEffect), w(life.invadeStarted);
    w(life.invadeTimer), w(life.invadeSoundOn), w(life.decayTimer), w(life.consumerCount),
        w(life.zombieTimer), w(life.zombieAwake), w(life.deadSerial);
}

template <class Words> void ShipScript::targetingLine(Words& w) {
    w(combat.target.clearance), w(combat.target.owner), w(combat.target.attitude), w(combat.target.wasDead),
        w(combat.target.kind), w(combat.target.lastValidationTick);
    w(combat.rangeMode), w(combat.specialRange), w(combat.weaponRangeFactor), w(combat.weaponArcFactor);
    w(flight.halted), w(flight.arrived), w(flight.steerStopped);
    w(combat.berserkTimer), w(combat.slotAimMode), w(combat.weaponsEngaged);
    w(flight.engineLevel), w(flight.formation.speed), w(flight.formation.speedSet), w(flight.formation.line),
        w(flight.formation.pathActive), w(flight.formation.onLine), w(flight.formation.hold),
        w(flight.dockSteerFlag);
}

template <class Words> void ShipScript::combatLine(Words& w) {
    w(combat.attackMoveEngaged), w(combat.attackMoveTimer), w(combat.fireAtWillTimer), w(combat.holdTimer);
    w(combat.guard.radius), w(combat.guard.phase), w(combat.guard.timer), w(combat.guard.arrive),
        w(combat.guard.leash), w(combat.guard.engaged), w(combat.guard.owner), w(combat.guard.attitude),
        w(combat.guard.typeBits), w(combat.guard.wasDead);
    w(combat.secondaryTimer), w(combat.specialSlot), w(combat.specialFired), w(combat.lastSpecialFireTick),
        w(combat.threatCount), w(combat.threatTimer);
}

// Seven handles at two words each, so the line needs 14 numbers.
template <class Words> void ShipScript::handlesLine(Words& w) {
    w(combat.guard.target), w(production.clone), w(combat.target.handle), w(dock.jumpGate), w(selfHandle),
        w(life.cargo), w(life.invasionPartner);
}

template <class Words> void ShipScript::pointsLine(Words& w) {
    // The list holds pointers to the arrays themselves, so the same loop fills them on a load.
    // Seven points give 21 words; upgradePrices is not a place but also has three floats.
    for (float* p : {flight.lastSteerPoint, flight.destination, combat.guard.point, combat.guard.offset,
                     flight.ownPosition, flight.ownVelocity, production.upgradePrices})
        pointWords(w, p);
}

template <class Words> void ShipScript::suspensionsLine(Words& w) {
    // One word for each subsystem, so the length follows the size of the array. readState raises
    // negative counts to zero.
    for (int32_t& c : orders.subsystemSuspensions)
        w(c);
}

template <class Words> void ShipScript::combatHandlesLine(Words& w) {
    w(combat.berserkTarget), w(combat.slotTarget), w(combat.lastAttacker);
}

template <class Words> void ShipScript::combatPointsLine(Words& w) {
    for (float* p : {flight.formation.point, flight.formation.anchor, flight.formation.refA,
                     flight.formation.refB, combat.attackStart})
        pointWords(w, p);
}

template <class Words> void ShipScript::specialRequestLine(Words& w) {
    // eachWord hands over plain integers; the small lambda passes them on, so the same block can
    // be counted, written or read.
    SpecialRequestBlock::eachWord(dock.specialRequest, [&w](int32_t& x) { w(x); });
}

bool ShipScript::save(File* file) {
    if (!file)
        return false;
    TextLines out(file);
    eachLine(out);
    return true;
}

// Both the save and the digest in exactStateFields go through here, so a line added here changes
// the file and the checksum together. The const is cast away because the lists take references
// they could also write to; on this path they put back the value they found.
void ShipScript::eachLine(BehaviourLines& out) const {
    ShipScript* self = const_cast<ShipScript*>(this);
    putWords(out, "state", [self](auto& w) { self->stateLine(w); });
    putWords(out, "handles", [self](auto& w) { self->handlesLine(w); });
    putWords(out, "points", [self](auto& w) { self->pointsLine(w); });
    putWords(out, "suspensions", [self](auto& w) { self->suspensionsLine(w); });
    // The id leads each line, so a load finds the action by number and does not depend on the
    // order of the lines.
    for (int id = 0; id < NUM_ACTIONS; ++id) {
        const Action& a = actions[id];
        out.start("action");
        out.ints({id, a.active, a.starting, a.stopping, a.sticky, a.enabled, a.suspendCount, a.blocked,
                  a.suspendable});
        out.end();
    }
    // Nine numbers (kind, two for the issuer, six more) and then the arguments as one hexadecimal
    // token: the ten tokens that readState insists on.
    auto putEntry = [&](int kind, const OrderEntry& e) {
        out.start("entry");
        out.ints({kind});
        out.handle(e.issuer);
        out.ints({e.code, e.waiterId, e.tick, FloatBits::signedOf(e.nearRange),
                  FloatBits::signedOf(e.farRange), e.reserved});
        out.raw(e.args, sizeof e.args);
        out.end();
    };
    putEntry(INSTANT, orders.instant);
    putEntry(SPARE, orders.spare);
    putEntry(HELD, orders.held);
    // Written from front to back. readState appends in the order of the lines, which keeps the
    // sequence of the orders.
    for (const OrderEntry* e : orders.queue)
        putEntry(QUEUED, *e);
    // A pointer cannot be saved, so the place is stored as a kind. A queued order needs no
    // position, because the load takes the front of the queue as the current one.
    int32_t current = orders.current == &orders.instant ? INSTANT
                      : orders.current == &orders.held  ? HELD
                                                        : QUEUED;
    putWords(out, "current", [&current](auto& w) { w(current); });
    if (Ship* sh = ship) {
        putWords(out, "ship", [sh](auto& w) { shipLine(*sh, w); });
        // The two lines have the same key and are told apart only by their order: the published
        // order first, the previous one second.
        for (const Ship::PublishedOrder* p : {&sh->publishedOrder, &sh->previousOrder}) {
            out.start("published");
            out.ints({p->code, p->tick});
            out.raw(p->arguments, sizeof p->arguments);
            out.end();
        }
        out.start("autoFire");
        // The flags become one token of zeros and ones, such as 0110, with the first flag on the
        // left.
        char bits[sizeof sh->autoFire / sizeof sh->autoFire[0]];
        std::size_t n = 0;
        for (bool on : sh->autoFire)
            bits[n++] = on ? '1' : '0';
        out.after(bits, n);
        out.end();
    }
    saveCombat(out);
    saveLife(out);
    saveSteering(out);
    saveDocking(out);
}

// Production, upgrades, healing, invasion and death.
void ShipScript::saveLife(BehaviourLines& out) const {
    ShipScript* self = const_cast<ShipScript*>(this);
    putWords(out, "life", [self](auto& w) { self->lifeLine(w); });
    out.start("lifeHandles");
    // the birth's sound is presentation: a load starts its sounds anew
    out.handle(out.forChecksum() ? Handle::dummy() : production.birthSound);
    for (const Handle* h : {&life.harvestTarget, &life.carvedSolid, &life.consumerHandle})
        out.handle(*h);
    out.end();
    for (const ProductionEntry& e : production.queue) {
        out.start("production");
        out.ints({e.slot});
        out.handle(e.unit);
        out.ints({FloatBits::signedOf(e.price)});
        out.end();
    }
    // Written even when the group is empty; reading such a line clears the group.
    out.start("healGroup");
    for (int i = 0; i < life.healGroup.getSize(); ++i)
        out.handle(life.healGroup.getMember(i));
    out.end();
    Ship* sh = ship;
    if (!sh)
        return;
    putWords(out, "shipLife", [sh](auto& w) { shipLifeLine(*sh, w); });
    // The set's instance lines keep the hit points as a whole percent and
    // the blood to two decimals: a save in the middle of a fight needs them
    // exactly.
    out.start("shipHealth");
    out.ints({FloatBits::signedOf(sh->hitPoints), FloatBits::signedOf(sh->maxHitPoints),
              FloatBits::signedOf(sh->additionalBlood)});
    out.end();
    for (const Ship::UpgradeEntry& u : sh->upgradeQueue) {
        out.start("upgrade");
        out.ints({FloatBits::signedOf(u.duration), FloatBits::signedOf(u.elapsed), u.type,
                  FloatBits::signedOf(u.price), FloatBits::signedOf(u.remaining)});
        out.end();
    }
}

bool ShipScript::readLifeLine(const std::string& key, const std::vector<std::string>& tokens) {
    // The pieces are put together again as a Line to get its number checks, since that type is
    // local to this file and cannot appear in the class declaration.
    Line l;
    l.key = key;
    l.tokens = tokens;
    std::vector<int32_t> v;
    if (key == "life" && readWords(l, [this](auto& w) { lifeLine(w); })) {
        if (life.consumerCount < 0)
            life.consumerCount = 0;
        if (life.deadSerial < -1)
            life.deadSerial = -1;
        return true;
    }
    if (key == "lifeHandles" && l.numbers(8, v)) {
        Handle* hs[] = {&production.birthSound, &life.harvestTarget, &life.carvedSolid, &life.consumerHandle};
        for (int i = 0; i < 4; ++i)
            *hs[i] = handleOf(v[std::size_t(2 * i)], v[std::size_t(2 * i + 1)]);
        return true;
    }
    if (key == "production" && l.numbers(4, v)) {
        // A line beyond the limit is dropped but still reported as read, so that it does not
        // travel on to the other readers.
        if (production.queue.size() < MAX_PRODUCTION) {
            ProductionEntry e;
            e.slot = v[0] < -1 ? -1 : v[0];
            e.unit = handleOf(v[1], v[2]);
            e.price = FloatBits::toFloat(v[3]);
            production.queue.push_back(e);
        }
        return true;
    }
    if (key == "healGroup") {
        // The group is cleared before the line is checked, so a line with an odd count or a bad
        // number leaves it empty and not half filled.
        life.healGroup.clear();
        if (tokens.size() % 2 == 0 && l.numbers(tokens.size(), v))
            for (std::size_t i = 0; i + 1 < v.size() && i < 2 * MAX_QUEUE; i += 2)
                life.healGroup.add(handleOf(v[i], v[i + 1]));
        return true;
    }
    if (key == "shipLife" && l.numbers(tokens.size(), v)) {
        // Flags with a bit no upgrade has: the line does not read.
        if (!v.empty() && v.back() >= 0 && v.back() <= Ship::ALL_UPGRADES)
            savedShipLife = v;
        return true;
    }
    if (key == "shipHealth" && l.numbers(3, v)) {
        savedShipHealth = v;
        return true;
    }
    if (key == "upgrade" && l.numbers(5, v)) {
        // Each upgrade adds five words, so testing for less than 5 * MAX_PRODUCTION before the
        // insert admits MAX_PRODUCTION upgrades and no more.
        if (savedUpgrades.size() < 5 * MAX_PRODUCTION)
            savedUpgrades.insert(savedUpgrades.end(), v.begin(), v.end());
        return true;
    }
    return false;
}

// The target, the band, the timers and the guard's phase.
void ShipScript::saveCombat(BehaviourLines& out) const {
    ShipScript* self = const_cast<ShipScript*>(this);
    putWords(out, "targeting", [self](auto& w) { self->targetingLine(w); });
    putWords(out, "combat", [self](auto& w) { self->combatLine(w); });
    putWords(out, "combatHandles", [self](auto& w) { self->combatHandlesLine(w); });
    putWords(out, "combatPoints", [self](auto& w) { self->combatPointsLine(w); });
}

bool ShipScript::readCombatLine(const std::string& key, const std::vector<std::string>& tokens) {
    Line l;
    l.key = key;
    l.tokens = tokens;
    std::vector<int32_t> v;
    if (key == "targeting" && readWords(l, [this](auto& w) { targetingLine(w); }))
        return true;
    if (key == "combat" && readWords(l, [this](auto& w) { combatLine(w); })) {
        if (combat.threatCount < 0)
            combat.threatCount = 0;
        return true;
    }
    if (key == "combatHandles" && readWords(l, [this](auto& w) { combatHandlesLine(w); }))
        return true;
    if (key == "combatPoints" && readWords(l, [this](auto& w) { combatPointsLine(w); }))
        return true;
    return false;
}

void ShipScript::readState(File* file) {
    // Up to the block's closing line, which the engine reads.
    std::vector<OrderEntry*> queue;
    // A block without a readable "current" line takes the front of the queue as its current order.
    int current = QUEUED;
    int published = 0;
    bool any = false;
    // Stops at the end of the file or at the closing brace, which is put back so that the engine
    // finds it. A line that fails its test is offered to the readers further down the chain and
    // finally to readSteeringLine.
    while (const char* text = file->getLine()) {
        const Line l = split(text);
        if (l.key == "}") {
            file->ungetLine();
            break;
        }
        std::vector<int32_t> v;
        if (l.key == "state" && readWords(l, [this](auto& w) { stateLine(w); })) {
            any = true;
            // The stance names an action, with -1 also accepted; another number falls back to
            // HOLD_POSITION.
            if (orders.stance < -1 || orders.stance >= NUM_ACTIONS)
                orders.stance = HOLD_POSITION;
        } else if (l.key == "handles" && readWords(l, [this](auto& w) { handlesLine(w); })) {
        } else if (l.key == "points" && readWords(l, [this](auto& w) { pointsLine(w); })) {
        } else if (l.key == "suspensions" && readWords(l, [this](auto& w) { suspensionsLine(w); })) {
            for (int32_t& c : orders.subsystemSuspensions)
                c = c < 0 ? 0 : c;
        } else if (l.key == "action" && l.numbers(9, v) && v[0] >= 0 && v[0] < NUM_ACTIONS) {
            Action& a = actions[v[0]];
            a.active = v[1] != 0;
            a.starting = v[2] != 0;
            a.stopping = v[3] != 0;
            a.sticky = v[4] != 0;
            a.enabled = v[5] != 0;
            a.suspendCount = v[6] < 0 ? 0 : v[6];
            a.blocked = v[7] != 0;
            a.suspendable = v[8] != 0;
        } else if (l.key == "entry" && l.numbers(9, v) && l.tokens.size() == 10 && v[0] >= INSTANT &&
                   v[0] <= QUEUED) {
            OrderEntry e;
            // An entry with unreadable arguments is dropped whole, so no order is restored with
            // only part of its arguments.
            if (!unhex(l.tokens[9], e.args, sizeof e.args))
                continue;
            e.issuer = handleOf(v[1], v[2]);
            e.code = v[3];
            e.waiterId = v[4];
            e.tick = v[5];
            e.nearRange = FloatBits::toFloat(v[6]);
            e.farRange = FloatBits::toFloat(v[7]);
            e.reserved = v[8];
            if (v[0] == INSTANT)
                orders.instant = e;
            else if (v[0] == SPARE)
                orders.spare = e;
            else if (v[0] == HELD)
                orders.held = e;
            else if (queue.size() < MAX_QUEUE)
                queue.push_back(new OrderEntry(e));
        } else if (int32_t c = -1; l.key == "current" && readWords(l, [&c](auto& w) { w(c); }) &&
                                   c >= INSTANT && c <= QUEUED) {
            current = c;
        } else if (l.key == "ship" && l.numbers(l.tokens.size(), v)) {
            // The words are only kept here. restoreShipState compares their number with the ship's
            // list before it uses them.
            savedShip = v;
        } else if (l.key == "published" && l.numbers(2, v) && l.tokens.size() == 3 && published < 2) {
            // The counter moves on even when the arguments do not read, so a damaged first line
            // leaves its slot invalid and the second line still lands in the second slot.
            SavedPublished& p = savedPublished[published++];
            p.code = v[0];
            p.tick = v[1];
            p.valid = unhex(l.tokens[2], p.arguments, sizeof p.arguments);
        } else if (l.key == "autoFire" && l.tokens.size() == 1) {
            savedAutoFire = l.tokens[0];
        } else if (readCombatLine(l.key, l.tokens) || readLifeLine(l.key, l.tokens) ||
                   readDockingLine(l.key, l.tokens)) {
        } else {
            // The steering reader takes its values as one text, so the tokens are joined again
            // with single spaces. The text lives only for the duration of the call.
            std::string rest;
            for (const std::string& t : l.tokens)
                rest += (rest.empty() ? "" : " ") + t;
            readSteeringLine(l.key.c_str(), rest.c_str());
        }
    }
    if (!any) {
        // The entries were collected in a local vector and nothing else owns them yet, so they
        // have to be deleted when the block is given up.
        for (OrderEntry* e : queue)
            delete e;
        savedShip.clear();
        return;
    }
    // A ship saved before its first tick starts as a new one.
    restored = started;
    // The queue must hold at least one entry, because orders.current may point to its front. A
    // default order fills an empty one.
    if (queue.empty())
        queue.push_back(new OrderEntry());
    // From here the script's queue owns the entries. The current pointer is set afterwards, since
    // it has to point into the new queue.
    orders.queue = queue;
    orders.current = current == INSTANT ? &orders.instant
                     : current == HELD  ? &orders.held
                                        : orders.queue.front();
}

void ShipScript::restoreShipState() {
    Ship* sh = ship;
    if (!sh || savedShip.empty())
        return;
    WordCount count;
    shipLine(*sh, count);
    // Here the size must match exactly, where readWords accepts a longer line. On a mismatch the
    // published orders and the automatic fire flags are left alone as well.
    if (savedShip.size() != count.n)
        return;
    StateWords in(savedShip);
    shipLine(*sh, in);
    Ship::PublishedOrder* ps[] = {&sh->publishedOrder, &sh->previousOrder};
    for (int i = 0; i < 2; ++i) {
        if (!savedPublished[i].valid)
            continue;
        ps[i]->code = savedPublished[i].code;
        ps[i]->tick = savedPublished[i].tick;
        std::memcpy(ps[i]->arguments, savedPublished[i].arguments, sizeof ps[i]->arguments);
    }
    // Bounded by both lengths: a shorter text sets only the first flags and a longer one is cut
    // off at the array's end.
    for (std::size_t i = 0; i < savedAutoFire.size() && i < sizeof sh->autoFire; ++i)
        sh->autoFire[i] = savedAutoFire[i] == '1';
    // The empty vector marks the state as applied, so a second call returns at the top and does
    // not overwrite newer values.
    savedShip.clear();
}

void ShipScript::restoreShipLife() {
    Ship* sh = ship;
    WordCount count;
    if (sh)
        shipLifeLine(*sh, count);
    // With no ship the count stays 0 and nothing is applied. Otherwise the number of words has to
    // match the list exactly before the ship is written.
    if (sh && savedShipLife.size() == count.n) {
        StateWords in(savedShipLife);
        shipLifeLine(*sh, in);
        // A party outside -1 to MAX_PARTIES - 1 becomes -1, which keeps a damaged number from
        // standing as the party of the last hit.
        if (sh->lastHitParty < -1 || sh->lastHitParty >= Ship::MAX_PARTIES)
            sh->lastHitParty = -1;
    }
    if (sh && !savedUpgrades.empty()) {
        sh->upgradeQueue.clear();
        // Five words make one upgrade, in the order saveLife writes them: duration, elapsed, type,
        // price, remaining. The bound i + 5 leaves out an incomplete group at the end.
        for (std::size_t i = 0; i + 5 <= savedUpgrades.size(); i += 5) {
            Ship::UpgradeEntry e;
            e.duration = FloatBits::toFloat(savedUpgrades[i]);
            e.elapsed = FloatBits::toFloat(savedUpgrades[i + 1]);
            e.type = savedUpgrades[i + 2];
            e.price = FloatBits::toFloat(savedUpgrades[i + 3]);
            e.remaining = FloatBits::toFloat(savedUpgrades[i + 4]);
            sh->upgradeQueue.push_back(e);
        }
        // The number is taken from the rebuilt queue, so that it agrees with the entries really
        // present even if the "ship" line said otherwise.
        sh->queuedUpgrades = int32_t(sh->upgradeQueue.size());
    }
    if (sh && savedShipHealth.size() == 3) {
        sh->hitPoints = FloatBits::toFloat(savedShipHealth[0]);
        sh->maxHitPoints = FloatBits::toFloat(savedShipHealth[1]);
        sh->additionalBlood = FloatBits::toFloat(savedShipHealth[2]);
    }
    // Cleared also when the ship was absent or a size did not fit, so each saved part gets one
    // attempt.
    savedShipLife.clear();
    savedShipHealth.clear();
    savedUpgrades.clear();
}

// ---- docking, launch, gates and transfers ----

namespace {

// Seven numbers: two for the partner and five more. The "slots" line holds two of these, and
// readDockingLine therefore asks for 14 and finds the second at 7.
void putSlot(BehaviourLines& out, const ShipScript::SlotRef& r) {
    out.handle(r.partner);
    out.ints({r.isEntityTag, r.index, r.requestKind, r.lastRequestKind, r.requestFlag});
}

void putRequest(BehaviourLines& out, const ShipScript::PendingRequest& r) {
    out.ints({r.type, r.sent, r.granted, r.refused});
    out.handle(r.partner);
}

// Six words from the given offset, in the order putRequest writes them; the saved request follows
// the pending one at 6.
void readRequest(const std::vector<int32_t>& v, std::size_t at, ShipScript::PendingRequest& r) {
    r.type = v[at];
    r.sent = v[at + 1] != 0;
    r.granted = v[at + 2] != 0;
    r.refused = v[at + 3] != 0;
    r.partner = handleOf(v[at + 4], v[at + 5]);
}

// The size comes first because three groups share the "shipLinks" line, and a reader could not
// otherwise tell where one ends.
void putGroup(BehaviourLines& out, const Group& g) {
    out.ints({g.getSize()});
    for (int i = 0; i < g.getSize(); ++i)
        out.handle(g.getMember(i));
}

} // namespace

void ShipScript::saveDocking(BehaviourLines& out) const {
    out.start("slots");
    putSlot(out, dock.slot);
    putSlot(out, dock.carrierSlot);
    out.end();
    // The reader uses fixed positions: two requests fill 0 to 11, four handles 12 to 19 and five
    // numbers 20 to 24. A change here needs the same change in readDockingLine.
    out.start("requests");
    putRequest(out, dock.pendingRequest);
    putRequest(out, dock.savedRequest);
    for (const Handle* h : {&dock.harvester, &dock.invader, &dock.invadeTarget, &dock.savedTarget})
        out.handle(*h);
    out.ints({dock.harvesterCount, dock.invaderOwner, dock.invadeRequested, dock.garageVisitorCounts[0],
              dock.garageVisitorCounts[1]});
    out.end();
    out.start("docking");
    // Twenty single values and then four points of three floats make the 32 numbers that
    // readDockingLine expects. The points start at 20, 23, 26 and 29.
    out.ints({dock.phase,
              dock.alignMode,
              dock.turning,
              dock.launchPhase,
              dock.launchTagOffset,
              dock.noExitFlight,
              dock.launchHandedOver,
              dock.jumpPhase,
              dock.jumpEffectStarted,
              dock.holdForDocking,
              dock.storing,
              FloatBits::signedOf(dock.lastTransfer),
              dock.harvestingGenes,
              dock.transferDone,
              FloatBits::signedOf(dock.undockTimer),
              dock.baysOpened,
              dock.bayAnimation.kind,
              dock.bayAnimation.closing,
              dock.bayAnimation.started,
              dock.bayAnimationEnabled});
    for (const float* p : {dock.alignOffset, dock.slotDirection, dock.offset, dock.exitPoint})
        out.point(p);
    out.end();
    ShipScript* self = const_cast<ShipScript*>(this);
    putWords(out, "specialRequest", [self](auto& w) { self->specialRequestLine(w); });
    // Each visitor is copied, since visitorWords takes a reference it could write to and this
    // method must not change the list.
    for (GarageVisitor g : dock.garageVisitors)
        putWords(out, "visitor", [&g](auto& w) { visitorWords(g, w); });
    if (const Ship* sh = ship) {
        out.start("shipLinks");
        out.handle(sh->docking.dockedTo);
        out.ints({sh->docking.inside, sh->disableCount, sh->previousOwner, sh->transferAllowed, sh->receiving,
                  sh->giving});
        for (const Group* g : {&sh->docking.attachedShips, &sh->docking.dockedShips, &sh->invasion.invaders})
            putGroup(out, *g);
        // A unit in its producer's slot sits there docked, held by the
        // carrier's flight model: the number is what its launch reads.
        out.ints({sh->docking.docked, sh->docking.dockedIn, sh->flightModel});
        out.end();
    }
}

bool ShipScript::readDockingLine(const std::string& key, const std::vector<std::string>& tokens) {
    Line l;
    l.key = key;
    l.tokens = tokens;
    std::vector<int32_t> v;
    if (key == "slots" && l.numbers(14, v)) {
        SlotRef* refs[] = {&dock.slot, &dock.carrierSlot};
        for (int i = 0; i < 2; ++i) {
            const std::size_t at = std::size_t(7 * i);
            SlotRef& r = *refs[i];
            r.partner = handleOf(v[at], v[at + 1]);
            r.isEntityTag = v[at + 2] < -1 || v[at + 2] > 1 ? -1 : v[at + 2];
            r.index = v[at + 3] < 0 ? -1 : v[at + 3];
            // Index and table are valid only together. An index of 3 with table -1 says nothing,
            // so both become -1 and the slot counts as unbound.
            if (r.index < 0 || r.isEntityTag < 0)
                r.index = r.isEntityTag = -1;
            r.requestKind = v[at + 4];
            r.lastRequestKind = v[at + 5];
            r.requestFlag = v[at + 6] != 0;
        }
        return true;
    }
    if (key == "requests" && l.numbers(25, v)) {
        readRequest(v, 0, dock.pendingRequest);
        readRequest(v, 6, dock.savedRequest);
        Handle* hs[] = {&dock.harvester, &dock.invader, &dock.invadeTarget, &dock.savedTarget};
        for (int i = 0; i < 4; ++i)
            *hs[i] = handleOf(v[std::size_t(12 + 2 * i)], v[std::size_t(13 + 2 * i)]);
        // The counts are tested for zero when harvesters and garage visitors ask, so a negative
        // number from a file is raised to 0.
        dock.harvesterCount = v[20] < 0 ? 0 : v[20];
        dock.invaderOwner = v[21];
        dock.invadeRequested = v[22] != 0;
        dock.garageVisitorCounts[0] = v[23] < 0 ? 0 : v[23];
        dock.garageVisitorCounts[1] = v[24] < 0 ? 0 : v[24];
        return true;
    }
    if (key == "docking" && l.numbers(32, v)) {
        dock.phase = v[0];
        dock.alignMode = v[1] != 0;
        dock.turning = v[2] != 0;
        dock.launchPhase = v[3];
        dock.launchTagOffset = v[4] != 0;
        dock.noExitFlight = v[5] != 0;
        dock.launchHandedOver = v[6] != 0;
        dock.jumpPhase = v[7];
        dock.jumpEffectStarted = v[8] != 0;
        dock.holdForDocking = v[9] != 0;
        dock.storing = v[10] != 0;
        dock.lastTransfer = FloatBits::toFloat(v[11]);
        dock.harvestingGenes = v[12] != 0;
        dock.transferDone = v[13] != 0;
        dock.undockTimer = FloatBits::toFloat(v[14]);
        dock.baysOpened = v[15] != 0;
        dock.bayAnimation.kind = v[16];
        dock.bayAnimation.closing = v[17] != 0;
        dock.bayAnimation.started = v[18] != 0;
        dock.bayAnimationEnabled = v[19] != 0;
        float* ps[] = {dock.alignOffset, dock.slotDirection, dock.offset, dock.exitPoint};
        for (int i = 0; i < 4; ++i)
            point(v, std::size_t(20 + 3 * i), ps[i]);
        return true;
    }
    if (key == "specialRequest" && readWords(l, [this](auto& w) { specialRequestLine(w); }))
        return true;
    GarageVisitor g;
    if (key == "visitor" && readWords(l, [&g](auto& w) { visitorWords(g, w); })) {
        if (dock.garageVisitors.size() < MAX_QUEUE)
            dock.garageVisitors.push_back(g);
        return true;
    }
    if (key == "shipLinks" && l.numbers(8, v)) {
        // Applied once the ship exists; the three groups follow as counts
        // and handles.
        std::size_t at = 8;
        std::vector<int32_t> all = v;
        for (int g = 0; g < 3; ++g) {
            int32_t n = 0;
            // A group needs its count and two numbers for each member: a count of 2 takes five
            // tokens. If a count is out of range or reaches past the line, the whole line is
            // dropped by returning before savedShipLinks is set.
            if (!l.number(at, n) || n < 0 || n > MAX_QUEUE || at + 1 + 2 * std::size_t(n) > l.tokens.size())
                return true;
            all.push_back(n);
            for (std::size_t i = at + 1; i < at + 1 + 2 * std::size_t(n); ++i) {
                int32_t x = 0;
                if (!l.number(i, x))
                    return true;
                all.push_back(x);
            }
            at += 1 + 2 * std::size_t(n);
        }
        // Older blocks end with the groups, or with the docking.
        int32_t docked = 0, dockedIn = -1, flightModel = -1;
        // The numbers behind the groups are optional, and each step is stored only if the one
        // before it was read. restoreShipLinks can therefore tell from the remaining length which
        // of them are there.
        if (l.number(at, docked) && l.number(at + 1, dockedIn)) {
            all.push_back(docked != 0);
            all.push_back(dockedIn);
            // Only models 0 to 2 are accepted; with another number the ship keeps the one it has.
            if (l.number(at + 2, flightModel) && flightModel >= 0 && flightModel < 3)
                all.push_back(flightModel);
        }
        savedShipLinks = all;
        return true;
    }
    return false;
}

// A slot reference is unbound only when its partner exists and lacks that index. While the partner
// is not in the world the reference stays as read. This part does not need the ship, so it runs
// before the ship is tested.
void ShipScript::restoreShipLinks() {
    // The slot references are bound again: an index that the partner's
    // tables do not hold leaves the reference unbound.
    for (SlotRef* r : {&dock.slot, &dock.carrierSlot})
        if (r->bound() && !slotRecord(*r) && !tagRecord(*r) && World::current() &&
            World::current()->getEntity(r->partner))
            r->index = r->isEntityTag = -1;
    Ship* sh = ship;
    // Eleven is the shortest valid form: eight fixed numbers and three groups with a count of 0.
    if (!sh || savedShipLinks.size() < 11)
        return;
    const std::vector<int32_t>& v = savedShipLinks;
    sh->docking.dockedTo = handleOf(v[0], v[1]);
    sh->docking.inside = v[2] != 0;
    sh->disableCount = v[3] < 0 ? 0 : v[3];
    sh->previousOwner = v[4];
    sh->transferAllowed = v[5] != 0;
    sh->receiving = v[6] != 0;
    sh->giving = v[7] != 0;
    std::size_t at = 8;
    for (Group* g : {&sh->docking.attachedShips, &sh->docking.dockedShips, &sh->invasion.invaders}) {
        g->clear();
        // The counts need no second check here, because readDockingLine stored them only after
        // finding all their members.
        const int32_t n = v[at++];
        for (int32_t i = 0; i < n; ++i, at += 2)
            g->add(handleOf(v[at], v[at + 1]));
    }
    if (at + 2 <= v.size()) {
        sh->docking.docked = v[at] != 0;
        sh->docking.dockedIn = v[at + 1];
    }
    // The model's number only: the physics block brought the model back.
    if (at + 3 <= v.size())
        sh->flightModel = v[at + 2];
    savedShipLinks.clear();
}

namespace {

// The block's lines for the exact state's digest and dump: the dump takes
// them line by line under their keys, the digest a ship's lines as one run
// of words (each line's length, then its words, bytes and text packed),
// written in place.
class FieldLines : public BehaviourLines {
public:
    explicit FieldLines(bool digest) : BehaviourLines(digest) {}
    // True for the dump as well as the digest, so both get a dummy in place of the birth's sound
    // and agree with each other.
    bool forChecksum() const override { return true; }
    StateFields* v = nullptr;
    // Only the fill mark goes back to zero, so the next ship writes over the same storage.
    void clear() { used = 0; }
    const int32_t* run() const { return base; }
    std::size_t runSize() const { return used; }

private:
    void line() override {
        // in lines of 50 words, as the other records of the dump
        for (std::size_t at = 0; at < lineCount(); at += 50)
            v->ints(current, base + lineStart + at, int(std::min<std::size_t>(50, lineCount() - at)));
        // Remembers where the numbers end. The bytes and the text are packed behind them and then
        // passed on as a record of their own under the same key. Numbers go out in pieces of up to
        // 50, so 120 words become 50, 50 and 20.
        const std::size_t words = used;
        if (hasBytes && !bytes.empty())
            pack(bytes.data(), bytes.size());
        if (hasTail)
            pack(reinterpret_cast<const uint8_t*>(tail.data()), tail.size());
        if (used > words)
            v->ints(current, base + words, int(used - words));
    }
};

} // namespace

void ShipScript::exactStateFields(StateFields& v, Entity& e) {
    ShipScript* s = of(&e);
    if (!s)
        return;
    // What the behaviour file keeps, for the digest and the dump: the save
    // has it there and the load reads it from there.
    if (!v.saving() && !v.reading()) {
        // Kept between calls to reuse their storage, and given a new target and an empty run each
        // time. The two objects are shared by all ships, so one call has to finish before the next
        // begins.
        static FieldLines digestLines(true), dumpLines(false);
        FieldLines& lines = v.digest() ? digestLines : dumpLines;
        lines.v = &v;
        lines.clear();
        s->eachLine(lines);
        // The flight model adds its lines to the same run, so this comes before the digest takes
        // the run below.
        if (PhysicsScript* model = e.getPhysicsScript())
            flightModelLines(model, lines);
        if (v.digest() && lines.runSize())
            v.ints("behaviour", const_cast<int32_t*>(lines.run()), int(lines.runSize()));
    }
    // From here on the fields also pass through when the state is saved or read, unlike the lines
    // above. The reservation and the two groups are not among the lines of eachLine, so the
    // behaviour block does not carry them.
    s->flight.reservation.fields(v, &e);
    // The hostile ships the last scans found: the secondary weapons fire
    // at them until the next scan, a second later.
    enum { MOST = 1 << 20 };
    groupFields(v, "nearby", s->combat.nearby, MOST);
    groupFields(v, "berserkGroup", s->combat.berserkGroup, MOST);
}
