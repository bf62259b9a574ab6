// The Strategist's lines inside its saved block, between the two lines the
// entity writes: a key, then words (floats as bit patterns, handles as ids).
// One visitor per record serves the writer and the reader, so they cannot
// disagree. A line that does not read is skipped; a block without lines
// starts a fresh Strategist.
#include "strategist/Strategist.h"

#include "foundation/CheckedNumber.h"
#include "foundation/File.h"
#include "core/StateFields.h"
#include "core/Ship.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "strategist/Goals.h"
#include "strategist/OutpostBlueprint.h"
#include "strategist/StrategicArea.h"
#include "strategist/StrategistCommon.h"
#include "strategist/TradeRecord.h"
#include "strategist/UnitInfo.h"
#include "world/Entity.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The most words or members a line may announce.
enum { MAX_COUNT = 1 << 20 };

// Writes the visited fields as words.
struct Writer {
    std::vector<int32_t> words;
    // The operators take references they could change, though they only read them, because one
    // visitor template has to fit both this type and `Reader`.
    void operator()(int32_t& v) { words.push_back(v); }
    void operator()(float& v) { words.push_back(FloatBits::signedOf(v)); }
    void operator()(bool& v) { words.push_back(v ? 1 : 0); }
    // A dummy handle becomes the id -1, which `Reader` turns back into `Handle()`.
    void operator()(Handle& v) { words.push_back(v.isDummy() ? -1 : v.getId()); }
};

// Reads them back; ok turns false when a word is missing.
struct Reader {
    // Only a reference: the word list has to outlive the reader.
    const std::vector<int32_t>& words;
    // After a visit this is the index of the first word not taken. The area and goal lines go on
    // reading from there.
    std::size_t at = 0;
    bool ok = true;
    int32_t next() {
        // Past the end the visit simply goes on with zeros, so the visitors need no checks of
        // their own. The record may then be half filled, which is why a caller must test `ok`
        // before keeping it.
        if (at >= words.size()) {
            ok = false;
            return 0;
        }
        return words[at++];
    }
    void operator()(int32_t& v) { v = next(); }
    void operator()(float& v) { v = FloatBits::toFloat(next()); }
    void operator()(bool& v) { v = next() != 0; }
    // The whole handle of the entity the load placed again (an order copies
    // it with its slot), or the id alone.
    void operator()(Handle& v) {
        const int32_t id = next();
        World* world = World::current();
        Entity* e = world && id != -1 ? world->getEntity(id) : nullptr;
        v = id == -1 ? Handle() : e ? e->getHandle() : Handle(-1, id);
    }
};

// The order of the fields is the file format: one inserted or moved shifts the meaning of every
// word after it, in this record and in what follows it on the line. The squad's groups are not
// here; they get lines of their own through `goalGroups`.
template <class V> void visitSquad(Squad& s, V& v) {
    v(s.flags), v(s.mode), v(s.object), v(s.focusParty), v(s.dirty), v(s.squadStrength);
    v(s.memberCategories), v(s.enemyCategories), v(s.idleCount), v(s.underAttackCount);
    v(s.includeNonHostile), v(s.lastUpdateTick), v(s.quietTime), v(s.areaValid);
    v(s.centre[0]), v(s.centre[1]), v(s.centre[2]), v(s.radius), v(s.focusedStrength);
    v(s.callCounter), v(s.weaponsDue), v(s.guard);
}

// Type and serial are left out, as the line carries them ahead of these words: the reader must
// know the type before it has a goal to fill. The squad comes last, and the goal's own words
// follow it.
template <class V> void visitGoal(Goal& g, V& v) {
    v(g.lastRefreshTick), v(g.finished), v(g.automatic), v(g.abandonable), v(g.priority), v(g.basePriority);
    v(g.alwaysEngaged), v(g.engagement), v(g.retreatRatio), v(g.unitEndurance), v(g.focus), v(g.order);
    v(g.minResources), v(g.strength), v(g.requiredStrength), v(g.minUnits), v(g.enemyStrength);
    v(g.strengthEnough), v(g.weakestStrength), v(g.engaged), v(g.withdrawn);
    visitSquad(g.squad, v);
}

// The number of fields here is also the least a saved line must have. With a field added, a
// shorter line from an earlier save is passed over whole, and `loaded` is not set from it.
template <class V> void visitStrategist(Strategist& s, V& v) {
    v(s.defaultGoalsCreated), v(s.turnFleetStrength), v(s.resources), v(s.shipBlood), v(s.preferredStation);
    v(s.instanceIndex), v(s.myTurn), v(s.mothershipsDefendBase), v(s.resortGoals);
    v(s.respondToLongRangeAttacks), v(s.useDefaultStrategicAreas), v(s.useResourcesOutsideResourceAreas);
    v(s.managedShipCount), v(s.fleetStrength), v(s.absoluteStrengthLimit), v(s.relativeLimit);
    v(s.relativeLimitStyle), v(s.limitingParty), v(s.relativeStrengthBound), v(s.pauseCount), v(s.mode);
    v(s.lastThreatTick), v(s.productionPlanned), v(s.productionValues[0]), v(s.productionValues[1]);
    v(s.productionValues[2]), v(s.upgradeThresholds[0]), v(s.upgradeThresholds[1]);
    v(s.upgradeThresholds[2]), v(s.harvestTarget), v(s.productionAllowed), v(s.harvestInUse);
}

// The blueprint's path is not a number, so it travels as the text at the end of the line.
template <class V> void visitOutpost(OutpostBlueprint& b, V& v) {
    v(b.state), v(b.position[0]), v(b.position[1]), v(b.position[2]), v(b.respawnTimer), v(b.goalSerial);
    v(b.settleTicks), v(b.hasStation);
}

template <class V> void visitTrade(TradeRecord& r, V& v) {
    v(r.kind), v(r.leader), v(r.tunnel), v(r.spawnPoint[0]), v(r.spawnPoint[1]), v(r.spawnPoint[2]);
    // The quaternion passes through a local array because it is set as a whole. When writing,
    // `setValue` just puts back the numbers taken from it; when reading, it stores the new ones.
    float q[4] = {r.orientation.w, r.orientation.x, r.orientation.y, r.orientation.z};
    for (float& x : q)
        v(x);
    r.orientation.setValue(q[0], q[1], q[2], q[3]);
    v(r.timer), v(r.spawned), v(r.appeared), v(r.defenceRegion), v(r.defenceGoal), v(r.state);
}

// The prototype name follows these words as text, and the groups and genes have lines of their own
// after this one.
template <class V> void visitUnit(UnitInfo& u, V& v) {
    v(u.unitId), v(u.cost), v(u.baseProductionTime), v(u.category), v(u.material), v(u.upgradeFlags);
    v(u.producible), v(u.ordered), v(u.count), v(u.designFlags);
}

template <class V> void visitArea(StrategicArea& a, V& v) {
    // The field has only eight bits and the visitors know no such type, so it goes through a
    // 32-bit copy. Reading keeps the low eight bits.
    int32_t flag = a.flag;
    v(a.handle), v(a.position[0]), v(a.position[1]), v(a.position[2]), v(a.tag), v(a.kind), v(flag);
    v(a.radius), v(a.owner);
    a.flag = uint8_t(flag);
}

// All the values come first and all the flags after them, so a further value per policy moves
// every flag along the line.
template <class V> void visitPolicies(Strategist& s, V& v) {
    for (auto& p : s.policies)
        for (float& x : p.values)
            v(x);
    for (auto& flags : s.policySet)
        for (bool& f : flags)
            v(f);
}

void put(std::string& s, const std::vector<int32_t>& words) {
    // The longest word, " -2147483648", takes 12 characters and the closing zero, so 16 are
    // enough.
    char text[16];
    for (int32_t w : words) {
        std::snprintf(text, sizeof text, " %d", w);
        s += text;
    }
}

// A group as its count and member ids.
void putGroup(std::string& s, const Group& g) {
    // Ids only, without the handle's slot: a group of the ids 7 and 9 is written as " 2 7 9".
    std::vector<int32_t> w{g.getSize()};
    for (int i = 0; i < g.getSize(); ++i)
        w.push_back(g.getMember(i).getId());
    put(s, w);
}

// `words` is always a leading part of `tokens`. A record that ends in one text therefore shows as
// exactly one token more than words, which the reader uses as its test.
struct Line {
    std::string key;
    std::vector<std::string> tokens;
    std::vector<int32_t> words; // the leading tokens that are numbers
};

Line split(const char* text) {
    Line l;
    std::istringstream in(text);
    in >> l.key;
    std::string t;
    // The first token that is not a number ends the words for good: "unit 3 4 abc 5" gives four
    // tokens but only the words 3 and 4.
    bool numbers = true;
    while (in >> t) {
        l.tokens.push_back(t);
        if (!numbers)
            continue;
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(t.c_str(), &end, 10);
        // Parsed in 64 bits first, so a number such as 3000000000 is seen to be too large and not
        // cut down to a wrong word.
        if (errno || !end || *end || v < INT32_MIN || v > INT32_MAX)
            numbers = false;
        else
            l.words.push_back(int32_t(v));
    }
    return l;
}

// A group from the words at `at`: a count, then that many ids.
bool readGroup(const std::vector<int32_t>& w, std::size_t at, Group& out) {
    // Everything is checked before `out` is touched, so a bad line leaves the group as it was. For
    // the words 2 7 9 with `at` 0 the last test is 0 + 1 + 2 > 3, which is false, and the group is
    // read.
    if (at >= w.size() || w[at] < 0 || w[at] > MAX_COUNT || at + 1 + std::size_t(w[at]) > w.size())
        return false;
    out.clear();
    // These handles carry only the id, with -1 as slot, until `regainSavedHandles` looks them up
    // again.
    for (int32_t i = 0; i < w[at]; ++i)
        out.add(Handle(-1, w[at + 1 + std::size_t(i)]));
    return true;
}

Goal* makeGoal(Strategist* s, int type) {
    // A type outside the table, or one that cannot be made empty, gives null, and the reader
    // passes over that goal.
    if (type < 0 || type >= Goal::NUM_TYPES || !Goal::KINDS[type].makeEmpty)
        return nullptr;
    return Goal::KINDS[type].makeEmpty(s, type);
}

// The groups a goal saves: the squad's, the assigned ships, its own.
std::vector<Group*> goalGroups(Goal& g) {
    // A group's position in this list is the number saved with it, and reading and writing both
    // rely on it. The squad's groups take 0 to `NUM_GROUPS` - 1, the assigned ships come next and
    // the goal type's own groups last. The pointers are good only while the goal lives.
    std::vector<Group*> out;
    for (int i = 0; i < Squad::NUM_GROUPS; ++i)
        out.push_back(&g.squad.group(i));
    out.push_back(&g.assigned);
    g.ownGroups(out);
    return out;
}

} // namespace

// Every line of the saved block in order: its key, its words, a group's
// count and members, and a text after them (or none). The save writes
// them; the exact state's fields (the per-tick checksum) take the same.
void Strategist::eachLine(const LineOut& out) {
    // The order carries meaning: unit, goal and trade lines are each followed by the lines of
    // their groups, which name no owner, and the reader gives those to the record it read last.
    Writer w;
    visitStrategist(*this, w);
    out("strategist", w.words, nullptr, nullptr);
    // These counters belong to the classes and not to this object, so each strategist's block
    // carries them.
    out("module", {instanceCounter, Goal::nextSerial, UnitInfo::nextUnitId, FloatBits::signedOf(appearDelay)},
        nullptr, nullptr);
    // The index in this list is what the file holds. `regainSavedHandles` and `readState` repeat
    // the list, so a new group goes at the end of all three; inserted earlier, it would send saved
    // groups to the wrong place.
    Group* named[] = {&awayShips,    &workerShips,    &motherships,          &stations,
                      &fighters,     &laboratories,   &carrierShips,         &fallenShips,
                      &freeShips,    &producingShips, &forbiddenFiringAreas, &forbiddenTargetingAreas,
                      &healingAreas, &threatList};
    for (int i = 0; i < int(sizeof named / sizeof named[0]); ++i)
        out("group", {i}, named[i], nullptr);
    for (UnitInfo* u : unitTypes) {
        Writer uw;
        visitUnit(*u, uw);
        // An empty name would leave no token at all, and the reader insists on one after the
        // words. The dash stands in for it and is turned back on reading.
        const std::string proto = u->prototype.empty() ? std::string("-") : u->prototype;
        out("unit", uw.words, nullptr, proto.c_str());
        out("unitGroups", {}, &u->reserved, nullptr);
        out("unitShips", {}, &u->ships, nullptr);
        out("unitProducers", {}, &u->producers, nullptr);
        for (int i = 0; i < u->dna->getSize(); ++i)
            if (const Gene* g = u->dna->getGene(i)) {
                char text[GeneRecord::TEXT_SIZE];
                // A gene writes its own text form, which the reader hands to `GeneRecord::load`.
                g->save(text);
                out("unitGene", {}, nullptr, text);
            }
    }
    // The index in this list is the first word of each area line; `readState` has its lists in the
    // same order.
    const std::vector<StrategicArea*>* lists[] = {&retreatAreas, &strategicAreas, &basePoints};
    for (int k = 0; k < 3; ++k)
        for (StrategicArea* a : *lists[k]) {
            Writer aw;
            visitArea(*a, aw);
            std::vector<int32_t> words{k};
            words.insert(words.end(), aw.words.begin(), aw.words.end());
            out("area", words, &a->members, nullptr);
        }
    for (ResourceArea* r : resourceAreas)
        out("resource", {r->region.isDummy() ? -1 : r->region.getId()}, &r->solids, nullptr);
    for (OutpostBlueprint* b : outpostBlueprints) {
        Writer bw;
        visitOutpost(*b, bw);
        out("outpost", bw.words, nullptr, b->path.c_str());
    }
    // The first word tells the two lists apart: 0 for pending upgrades, 1 for ships being
    // upgraded.
    for (int k = 0; k < 2; ++k)
        for (UpgradeRecord& u : k == 0 ? pendingUpgrades : upgradingShips)
            out("upgrade", {k, u.ship.isDummy() ? -1 : u.ship.getId(), u.flags}, nullptr, nullptr);
    for (Goal* g : goals) {
        Writer gw;
        gw.words = {g->type, g->serial};
        visitGoal(*g, gw);
        // The goal type's own words join the same line after the common ones, where `loadOwn`
        // picks them up.
        g->saveOwn(gw.words);
        out("goal", gw.words, nullptr, nullptr);
        const std::vector<Group*> groups = goalGroups(*g);
        for (std::size_t i = 0; i < groups.size(); ++i)
            out("goalGroup", {int32_t(i)}, groups[i], nullptr);
        // The trade records come after their goal's line, each followed at once by its convoy,
        // because the reader gives a convoy to the newest record.
        if (auto* t = dynamic_cast<TradeGoal*>(g))
            for (TradeRecord* r : t->records) {
                Writer rw;
                visitTrade(*r, rw);
                const std::string name = r->name.empty() ? std::string("-") : r->name;
                out("trade", rw.words, nullptr, name.c_str());
                out("tradeConvoy", {}, &r->convoy, nullptr);
            }
    }
    Writer pw;
    visitPolicies(*this, pw);
    out("policies", pw.words, nullptr, nullptr);
}

bool Strategist::save(File* file) {
    if (!file)
        return false;
    eachLine(
        [file](const char* key, const std::vector<int32_t>& words, const Group* group, const char* text) {
            std::string s = std::string("\t\t") + key;
            put(s, words);
            if (group)
                putGroup(s, *group);
            // The text has to come last: a number after it would no longer count as a word when
            // the line is split.
            if (text)
                s += std::string(" ") + text;
            // A line reads back in pieces past the reader's line length: a
            // longer one goes on in lines of its own that start with "+".
            const std::size_t most = File::LINE_SIZE - 100;
            while (s.size() > most) {
                // Cuts only at a space, so no number is split between two lines.
                const std::size_t cut = s.rfind(' ', most);
                if (cut == std::string::npos || cut < 3)
                    break;
                file->putLine(s.substr(0, cut).c_str());
                // The rest keeps its leading space behind the "+". The reader drops everything up
                // to and including the "+", so that space parts the words again when the pieces
                // are joined.
                s = "\t\t+" + s.substr(cut);
            }
            file->putLine(s.c_str());
        });
    return true;
}

// Has three ways through. With a digest all lines are gathered into one run of integers. Writing
// walks the lines twice, since their number must stand ahead of them. Reading takes as many lines
// as were announced and drops them.
void Strategist::stateFields(StateFields& v) {
    // A line of the block: its key and text, then its words in lines of 50.
    enum { MAX_LINES = 1 << 20, MAX_WORDS = 1 << 20, MAX_TEXT = 200, CHUNK = 50 };
    // The block restores the computer player; the exact state's copy is
    // for the checksum and the dump, and a load passes over it. Whether it
    // had started: one saved before its first tick starts afresh, as it
    // would have.
    bool began = started;
    // Goes through a local copy, so reading does not change `started` itself.
    v.flag("started", began);
    if (v.reading() && v.good() && !began)
        loaded = false;
    if (StateDigest* d = v.digest()) {
        // Every tick: the lines in one pass, their words in one run after
        // their count, as the walk below hands them over.
        static std::vector<int32_t> run;
        // The buffer is static and keeps its capacity from tick to tick, which spares an
        // allocation each time. It is shared by all strategists, so it must be emptied first.
        run.clear();
        int32_t count = 0;
        eachLine([&count](const char* key, const std::vector<int32_t>& words, const Group* group,
                          const char* text) {
            ++count;
            std::string head = key;
            if (text)
                head += std::string(" ") + text;
            // The same limit as in the line by line walk below, so both see the same text.
            if (head.size() > MAX_TEXT)
                head.resize(MAX_TEXT);
            run.push_back(int32_t(head.size()));
            const std::size_t at = run.size();
            // The text is padded with zero bytes to whole words: 9 characters take (9 + 3) / 4 = 3
            // words. The padding has to be fixed, or equal states could give different checksums.
            run.resize(at + (head.size() + 3) / 4, 0);
            std::memcpy(run.data() + at, head.data(), head.size());
            // The length covers the words and, with a group, its size and members: 3 words and a
            // group of 2 ids make 3 + 1 + 2 = 6.
            run.push_back(int32_t(words.size() + (group ? 1 + std::size_t(group->getSize()) : 0)));
            run.insert(run.end(), words.begin(), words.end());
            if (group) {
                run.push_back(group->getSize());
                for (int i = 0; i < group->getSize(); ++i)
                    run.push_back(group->getMember(i).getId());
            }
        });
        d->ints("strategistLines", &count, 1);
        d->ints("words", run.data(), int(run.size()));
        return;
    }
    int32_t lines = 0;
    // A first walk only to count, as the number is stored before the first line. Nothing may
    // change the strategist between the two walks.
    if (!v.reading())
        eachLine([&lines](const char*, const std::vector<int32_t>&, const Group*, const char*) { ++lines; });
    if (!v.count("strategistLines", lines, MAX_LINES))
        return;
    // Takes the words by value, because it appends the group to them when writing and resizes them
    // when reading.
    auto one = [&v](const char* key, std::vector<int32_t> words, const Group* group, const char* text) {
        std::string head = key;
        if (text)
            head += std::string(" ") + text;
        if (head.size() > MAX_TEXT)
            head.resize(MAX_TEXT);
        v.text("line", head, MAX_TEXT);
        if (group) {
            words.push_back(group->getSize());
            for (int i = 0; i < group->getSize(); ++i)
                words.push_back(group->getMember(i).getId());
        }
        // When writing this is the number of words at hand; when reading, `count` replaces it with
        // the stored number and the resize below makes room for that many.
        int32_t n = int32_t(words.size());
        if (!v.count("words", n, MAX_WORDS))
            return;
        words.resize(size_t(n));
        // 120 words go out as pieces of 50, 50 and 20. Both directions cut in the same places, so
        // the pieces match.
        for (int32_t k = 0; k < n && v.good(); k += CHUNK)
            v.ints("words", words.data() + k, std::min(int32_t(CHUNK), n - k));
    };
    if (!v.reading()) {
        eachLine(one);
        return;
    }
    // The key and words passed in are empty; the visitor fills local copies, which are thrown
    // away.
    for (int32_t i = 0; i < lines && v.good(); ++i)
        one("", {}, nullptr, nullptr);
}

// Call this once the world's entities are in place after a load: the groups then still hold
// handles that know only their id. A group added to the strategist or to one of its records has to
// be listed here too.
void Strategist::regainSavedHandles() {
    Group* named[] = {&awayShips,    &workerShips,    &motherships,          &stations,
                      &fighters,     &laboratories,   &carrierShips,         &fallenShips,
                      &freeShips,    &producingShips, &forbiddenFiringAreas, &forbiddenTargetingAreas,
                      &healingAreas, &threatList};
    std::vector<Group*> all(std::begin(named), std::end(named));
    for (UnitInfo* u : unitTypes)
        all.insert(all.end(), {&u->reserved, &u->ships, &u->producers});
    for (const std::vector<StrategicArea*>* list : {&retreatAreas, &strategicAreas, &basePoints})
        for (StrategicArea* a : *list)
            all.push_back(&a->members);
    for (ResourceArea* r : resourceAreas)
        all.push_back(&r->solids);
    for (Goal* g : goals) {
        for (Group* group : goalGroups(*g))
            all.push_back(group);
        if (auto* t = dynamic_cast<TradeGoal*>(g))
            for (TradeRecord* r : t->records)
                all.push_back(&r->convoy);
    }
    // Collecting the pointers first is sound because no record is added or removed in between.
    for (Group* g : all)
        g->regainHandles();
    World* world = World::current();
    // The upgrade records hold single handles and not groups, so they are looked up by id here. A
    // ship the world does not have keeps its old handle, and without a world the loop does not
    // run.
    for (int k = 0; k < 2 && world; ++k)
        for (UpgradeRecord& u : k == 0 ? pendingUpgrades : upgradingShips)
            if (Entity* e = u.ship.isDummy() ? nullptr : world->getEntity(u.ship.getId()))
                u.ship = e->getHandle();
}

// Reads line by line and chooses the record by the key. `unit`, `goal` and `groups` remember the
// last record read, to which the lines after it belong. An unknown key is ignored, and the handles
// read may need `regainSavedHandles` afterwards.
void Strategist::readState(File* file) {
    Group* named[] = {&awayShips,    &workerShips,    &motherships,          &stations,
                      &fighters,     &laboratories,   &carrierShips,         &fallenShips,
                      &freeShips,    &producingShips, &forbiddenFiringAreas, &forbiddenTargetingAreas,
                      &healingAreas, &threatList};
    const int numNamed = int(sizeof named / sizeof named[0]);
    UnitInfo* unit = nullptr;
    Goal* goal = nullptr;
    std::vector<Group*> groups;
    std::vector<StrategicArea*>* lists[] = {&retreatAreas, &strategicAreas, &basePoints};
    // The records made while reading take serials and ids; the saved
    // counters stand afterwards.
    int32_t counters[3] = {instanceCounter, Goal::nextSerial, UnitInfo::nextUnitId};
    while (const char* read = file->getLine()) {
        // The closing brace is handed back, because the caller reads it as the end of the block.
        if (split(read).key == "}") {
            file->ungetLine();
            break;
        }
        // the lines that go on the one before (a long line's rest)
        std::string whole = read;
        while (const char* more = file->getLine()) {
            const char* at = more;
            while (*at == ' ' || *at == '\t')
                ++at;
            if (at[0] != '+' || (at[1] != ' ' && at[1] != 0)) {
                file->ungetLine();
                break;
            }
            // Drops the "+" and keeps what follows: "group 0 2 7" and "+ 9" join into "group 0 2 7
            // 9", which is group 0 with the two members 7 and 9.
            whole += at + 1;
        }
        const char* text = whole.c_str();
        const Line l = split(text);
        const std::vector<int32_t>& w = l.words;
        if (l.key == "strategist") {
            // Writing the present state into a probe gives the number of words the visitor needs,
            // so no separate count has to be kept up. A line that is too short is refused before
            // any field changes; surplus words are ignored.
            Writer probe;
            visitStrategist(*this, probe);
            if (w.size() >= probe.words.size()) {
                Reader r{w};
                visitStrategist(*this, r);
                loaded = true;
            }
        } else if (l.key == "module" && w.size() >= 4) {
            // Takes the larger value, so a counter cannot fall back behind numbers already given
            // out: with 40 in use and 25 saved, 40 stays.
            for (int i = 0; i < 3; ++i)
                counters[i] = std::max(counters[i], w[std::size_t(i)]);
            appearDelay = FloatBits::toFloat(w[3]);
        } else if (l.key == "group" && w.size() >= 2 && w[0] >= 0 && w[0] < numNamed) {
            readGroup(w, 1, *named[w[0]]);
        } else if (l.key == "unit" && !l.tokens.empty()) {
            UnitInfo* u = new UnitInfo();
            Reader r{w};
            visitUnit(*u, r);
            // Flags with a bit no upgrade has: the line does not read.
            if (!r.ok || l.tokens.size() != w.size() + 1 ||
                !CheckedNumber::inRange(u->upgradeFlags, 0, Ship::ALL_UPGRADES)) {
                delete u;
                // Cleared so that the group and gene lines of the refused unit are skipped and do
                // not land on the unit before it.
                unit = nullptr;
                continue;
            }
            u->prototype = l.tokens.back() == "-" ? std::string() : l.tokens.back();
            unitTypes.push_back(u);
            // The next id must lie above every id read: after unit 17 the counter is at least 18.
            // The test keeps the addition from overflowing.
            if (u->unitId < INT32_MAX)
                counters[2] = std::max(counters[2], u->unitId + 1);
            unit = u;
        } else if (unit && (l.key == "unitGroups" || l.key == "unitShips" || l.key == "unitProducers")) {
            readGroup(w, 0,
                      l.key == "unitGroups"  ? unit->reserved
                      : l.key == "unitShips" ? unit->ships
                                             : unit->producers);
        } else if (unit && l.key == "unitGene") {
            GeneRecord record{};
            record.clear();
            // The gene's own line form follows the key ("gene a Harvesting 1").
            std::string gene = std::string(text).substr(std::string(text).find("unitGene") + 9);
            // The loader gets a line that starts with "gene" whether or not the saved text already
            // had that word.
            if (gene.compare(0, 4, "gene") != 0)
                gene = "gene " + gene;
            if (record.load(gene.c_str()))
                unit->dna->addGene(new Gene(record.type, record.index, int(record.level)));
        } else if (l.key == "area" && !w.empty() && w[0] >= 0 && w[0] < 3) {
            StrategicArea* a = new StrategicArea();
            // The list index is taken off, so the visitor starts at the area's first field and
            // `r.at` then points at the member count.
            std::vector<int32_t> rest(w.begin() + 1, w.end());
            Reader r{rest};
            visitArea(*a, r);
            // Both parts must read before the area joins a list; until then it belongs to this
            // branch, which deletes it on failure.
            if (!r.ok || !readGroup(rest, r.at, a->members)) {
                delete a;
                continue;
            }
            lists[w[0]]->push_back(a);
        } else if (l.key == "resource" && !w.empty()) {
            ResourceArea* area = new ResourceArea;
            area->region = w[0] == -1 ? Handle() : Handle(-1, w[0]);
            if (!readGroup(w, 1, area->solids)) {
                delete area;
                continue;
            }
            resourceAreas.push_back(area);
        } else if (l.key == "outpost" && l.tokens.size() == w.size() + 1) {
            auto* b = new OutpostBlueprint(l.tokens.back());
            Reader r{w};
            visitOutpost(*b, r);
            if (!r.ok) {
                delete b;
                continue;
            }
            outpostBlueprints.push_back(b);
        } else if (l.key == "upgrade" && w.size() >= 3 && (w[0] == 0 || w[0] == 1) &&
                   CheckedNumber::inRange(w[2], 0, Ship::ALL_UPGRADES)) {
            (w[0] == 0 ? pendingUpgrades : upgradingShips)
                .push_back({w[1] == -1 ? Handle() : Handle(-1, w[1]), w[2]});
        } else if (l.key == "trade" && l.tokens.size() == w.size() + 1 && dynamic_cast<TradeGoal*>(goal)) {
            auto* t = static_cast<TradeGoal*>(goal);
            // The handle and the number given here are only placeholders that the visitor
            // overwrites. The name is the one thing that comes from the constructor.
            auto* rec =
                new TradeRecord(Handle(), 0, l.tokens.back() == "-" ? std::string() : l.tokens.back());
            Reader r{w};
            visitTrade(*rec, r);
            if (!r.ok) {
                delete rec;
                continue;
            }
            t->records.push_back(rec);
        } else if (l.key == "tradeConvoy" && dynamic_cast<TradeGoal*>(goal) &&
                   !static_cast<TradeGoal*>(goal)->records.empty()) {
            readGroup(w, 0, static_cast<TradeGoal*>(goal)->records.back()->convoy);
        } else if (l.key == "goal" && w.size() >= 2) {
            // Cleared before the new goal is tried, so that if it fails, its group and trade lines
            // are dropped and do not go to the previous goal.
            goal = nullptr;
            Goal* g = makeGoal(this, w[0]);
            if (!g)
                continue;
            std::vector<int32_t> rest(w.begin() + 2, w.end());
            Reader r{rest};
            visitGoal(*g, r);
            // Passes on the place where the common fields ended, which is where `saveOwn` began to
            // write.
            std::size_t at = r.at;
            if (!r.ok || !g->loadOwn(rest, at)) {
                delete g;
                continue;
            }
            // The saved serial replaces the one taken at creation, because scripts hold on to
            // serials and use them to address their goals.
            g->serial = w[1];
            if (g->serial < INT32_MAX)
                counters[1] = std::max(counters[1], g->serial + 1);
            goals.push_back(g);
            goal = g;
            // Worked out once for each goal, in the order the save used, so the numbers in the
            // lines that follow point at the right groups.
            groups = goalGroups(*g);
        } else if (goal && l.key == "goalGroup" && w.size() >= 2 && w[0] >= 0 &&
                   std::size_t(w[0]) < groups.size()) {
            readGroup(w, 1, *groups[std::size_t(w[0])]);
        } else if (l.key == "policies") {
            Writer probe;
            // The same measure as for the strategist line: too few words, and the policies stay as
            // they are.
            visitPolicies(*this, probe);
            if (w.size() >= probe.words.size()) {
                Reader r{w};
                visitPolicies(*this, r);
            }
        }
    }
    // Undoes the numbers used up by creating records here. With the serial counter at 10 on entry,
    // a goal made here and given its saved serial 4 leaves the counter at 10, unless the block
    // itself asks for more.
    instanceCounter = counters[0];
    Goal::nextSerial = counters[1];
    UnitInfo::nextUnitId = counters[2];
}
