// A saved computer party read back goes on as the one that was saved, and
// two runs of the same match give the same goals and orders every tick.
#include "StrategistFixture.h"

#include "foundation/Random.h"
#include "strategist/RegionWatch.h"
#include "strategist/TradeRecord.h"
#include "foundation/FloatBits.h"

#include <sstream>

namespace {

using G = Goal;

// Comparison is by text: `saved()` turns a party into its block text and `readBack()` builds a
// second party from such text. `digest()` renders goals and orders as one string, so two parties,
// or two runs, compare with a plain equality. Both file helpers use the same `block.txt`, which is
// why callers hold the text in a string.
class SaveTest : public StrategistTest {
protected:
    // A party with a base, a fleet, scripted goals, policies and areas.
    Strategist* scenario() {
        ship(OWN, Ship::STATION, 0, 5.0f);
        for (int i = 0; i < 6; ++i)
            ship(OWN, Ship::FIGHTER, float(200 * i), float(3 + i), float(50 * (i % 3)));
        ship(OWN, Ship::MOTHERSHIP, 300, 40.0f);
        ship(OWN, Ship::LABORATORY, 100, 1.0f);
        for (int i = 0; i < 3; ++i)
            ship(ENEMY, Ship::FIGHTER, 3000.0f + 100.0f * float(i), 8.0f);
        ship(ENEMY, Ship::STATION, 5000, 8.0f);
        Strategist* s = strategist();
        s->start();
        // The war is requested the way a script would ask for it. Request code 9 goes with
        // function 245 + 9 = 254, whose parameter list both lays out and sizes the structure, so
        // code and function index must change together.
        AIRequest r(Handle(), 0);
        const Func* f = Func::getFunc(245 + 9);
        void* p = Type::newStructure(f->params, f->paramCount, nullptr);
        const int32_t party[2] = {OWN, ENEMY};
        std::memcpy(p, party, sizeof party);
        r.code = 9;
        r.params = p;
        r.paramsSize = Type::calcStructureSize(f->params, f->paramCount);
        AIReply reply{Handle()};
        s->handleRequest(&r, &reply);
        // `r.params` still points at this structure afterwards, so the request must not be handled
        // again past this line.
        Type::deleteStructure(f->params, f->paramCount, p);
        // The reply carries the serial of the new goal. The cast below relies on request 9 having
        // made a `DestroyPartyGoal`.
        Goal* g = s->findGoal(reply.result1);
        g->minResources = 20.0f;
        // The war builds its watches on its first turn.
        static_cast<DestroyPartyGoal*>(g)->activityPeriod = 1.0f;
        const float a[3] = {-2000, 0, 0};
        s->retreatAreas.push_back(new StrategicArea(Handle(), a, StrategicArea::POINT, 600.0f, -1, 1));
        s->policies[2].values[Strategist::FOCUS] = 0.25f;
        s->policySet[2][Strategist::FOCUS] = true;
        s->appendGoal(new ProduceUnitsGoal(s, 3));
        s->appendGoal(new CollectResourcesGoal(s, 1));
        return s;
    }
    // `save()` leaves the closing brace to its caller, so it is added here. The inner scope ends
    // the life of `out` before the text is read, so that nothing is still held back in the file
    // object. The two paths name one file, once from the working directory and once from the root
    // of the tree.
    std::string saved(Strategist* s) {
        {
            File out("../data/block.txt", File::WRITE, File::TEXT);
            EXPECT_TRUE(s->save(&out));
            out.putLine("\t}");
        }
        return sim.tree().read("data/block.txt");
    }
    // Needs `controllers[0]`, so `strategist()` or `scenario()` has to run first. The caller
    // deletes the returned party. The constructor must stop ahead of the closing brace, even after
    // lines it could not read, and the next `getLine()` checks that.
    Strategist* readBack(const std::string& text) {
        write("data/block.txt", text);
        File in("../data/block.txt", File::READ, File::TEXT);
        Strategist* s = new Strategist(controllers[0], &in);
        const char* closing = in.getLine();
        EXPECT_TRUE(closing && std::strstr(closing, "}")) << "the closing line is left for the entity reader";
        return s;
    }
    // The goals and their ships, the orders the ships received this tick.
    std::string digest(Strategist* s) {
        // The priority is printed by its bits, so even a difference that decimal rounding would
        // hide makes two digests unequal.
        std::ostringstream o;
        for (Goal* g : s->goals) {
            o << g->type << ':' << g->serial << ':' << g->order << ':' << FloatBits::signedOf(g->priority)
              << '[';
            for (int i = 0; i < g->squad.units.getSize(); ++i)
                o << g->squad.units.getMember(i).getId() << ',';
            o << ']';
        }
        for (int i = 0; i < match->players[OWN].shipsList.getSize(); ++i)
            if (Entity* e = strategist::resolve(match->players[OWN].shipsList[i])) {
                for (const Message* m : orders(e)) {
                    o << e->getHandle().getId() << '<' << m->type << ' ' << m->tickNo;
                    for (int k = 0; k < 6; ++k)
                        o << ' ' << m->parameters[k].getInt();
                }
                // Taking the orders off means that the next digest, by this party or by another
                // sharing the ships, shows just what was sent since.
                e->freeMessages();
            }
        return o.str();
    }
    // Each round moves the clock by one tick, renews the strengths and then lets the party think.
    // The digest is taken even when `out` is null, since it also empties the ships' orders.
    void turns(Strategist* s, int ticks, std::vector<std::string>* out) {
        for (int i = 0; i < ticks; ++i) {
            tickTo(now() + 1);
            keepStrengths();
            s->think();
            // The digest also takes the orders off the ships.
            const std::string d = digest(s);
            if (out)
                out->push_back(d);
        }
    }
};

TEST_F(SaveTest, ALoadedPartyGoesOnAsTheSavedOne) {
    Strategist* s = scenario();
    turns(s, 20, nullptr);
    // The scenario adds three goals by hand: the war, the production and the collection. More than
    // three means the block also holds goals that came from elsewhere.
    ASSERT_GT(s->goals.size(), 3u);
    const DestroyPartyGoal* war =
        static_cast<const DestroyPartyGoal*>(s->findGoalOfType(Goal::DESTROY_PARTY));
    ASSERT_NE(war, nullptr);
    EXPECT_FALSE(war->watches.empty());
    const std::string text = saved(s);
    // The serial counter is static and shared by both parties, so reading a block must leave it
    // where the saved party had it.
    const int serials = Goal::nextSerial;
    Strategist* back = readBack(text);
    EXPECT_EQ(saved(back), text);
    EXPECT_EQ(Goal::nextSerial, serials);
    EXPECT_EQ(back->goals.size(), s->goals.size());
    EXPECT_EQ(back->unitTypes.size(), s->unitTypes.size());
    EXPECT_EQ(back->fighters.getSize(), s->fighters.getSize());
    EXPECT_EQ(back->retreatAreas.size(), 1u);
    EXPECT_FLOAT_EQ(back->policies[2].values[Strategist::FOCUS], 0.25f);
    // Both go on alike.
    back->start();
    for (int i = 0; i < 20; ++i) {
        tickTo(now() + 1);
        keepStrengths();
        s->think();
        // The first party's orders are taken off before the second one thinks. Otherwise `two`
        // would also list the orders of `one`, as both command the same ships.
        const std::string one = digest(s);
        back->think();
        const std::string two = digest(back);
        EXPECT_EQ(saved(s), saved(back)) << i;
        // The comparison stops at the first '<', which covers all goals with their squads and the
        // id of the first ship that got an order. Without orders `find` gives `npos` and the whole
        // strings are compared.
        EXPECT_EQ(one.substr(0, one.find('<')), two.substr(0, two.find('<'))) << i;
    }
    delete back;
}

// A war on a big fleet writes a line longer than a file line holds (its
// watches list every ship they see): it goes on in "+" lines and comes back
// whole, the goal with it.
TEST_F(SaveTest, AGoalLongerThanAFileLineComesBackWhole) {
    Strategist* s = scenario();
    turns(s, 20, nullptr);
    auto* war = static_cast<DestroyPartyGoal*>(s->findGoalOfType(Goal::DESTROY_PARTY));
    ASSERT_NE(war, nullptr);
    ASSERT_FALSE(war->watches.empty());
    // These 200 handles stand for no ship made here; they are only there to lengthen the goal's
    // line. They must survive the round trip although nothing answers to them.
    for (int i = 0; i < 200; ++i)
        war->watches[0]->targets.add(Handle(-1, 100000 + i));
    const std::string text = saved(s);
    EXPECT_NE(text.find("\t\t+ "), std::string::npos);
    std::istringstream lines(text);
    // `getline` drops the line break, so the length checked is that of the text alone, and it has
    // to stay strictly below `LINE_SIZE`.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LT(line.size(), size_t(File::LINE_SIZE)) << line.substr(0, 40);
    Strategist* back = readBack(text);
    EXPECT_EQ(back->goals.size(), s->goals.size());
    EXPECT_EQ(saved(back), text);
    delete back;
}

TEST_F(SaveTest, BlocksThatDoNotReadStartFresh) {
    // Among them are an empty block, a goal of type 99, lines that end too early, words where
    // numbers belong, a group index of -1, and counts of -2 and 2000000000 with fewer members
    // behind them. A reader that sized a list from the count alone would fail on the last.
    const std::string cases[] = {"\t}\n",
                                 "\t\tgoal 99 1 2 3\n\t}\n",
                                 "\t\tgoal 10 5\n\t\tgoalGroup 2 5 1 2\n\t}\n",
                                 "\t\tgroup 4 3 1 2\n\t\tunit 1 x\n\t\tarea 7 1\n\t}\n",
                                 "\t\tstrategist 1 2\n\t\tpolicies 1\n\t\tgroup -1 0\n\t\tgroup 4 -2\n\t}\n",
                                 "\t\tgroup 4 2000000000 1\n\t\tunitGene gene\n\t\tresource x\n\t}\n"};
    // Called only for its side effect: `readBack()` needs the controller.
    strategist();
    for (const std::string& c : cases) {
        Strategist* s = readBack(c);
        EXPECT_TRUE(s->goals.empty()) << c;
        EXPECT_EQ(s->fighters.getSize(), 0) << c;
        EXPECT_EQ(s->mode, 0);
        delete s;
    }
}

// A unit's upgrade flags hold only the defined bits: a unit line with
// another does not read.
TEST_F(SaveTest, AUnitWithAnUndefinedUpgradeBitDoesNotRead) {
    strategist();
    // 7 is 1 + 2 + 4, the value of `ALL_UPGRADES`. 8 is the next bit above it, and -1 has all bits
    // set, so both carry an undefined one and the whole unit line is dropped.
    for (const char* flags : {"8", "-1", "7"}) {
        SCOPED_TRACE(flags);
        Strategist* s = readBack(std::string("\t\tunit 1 2 3 4 5 ") + flags + " 1 0 0 0 -\n\t}\n");
        EXPECT_EQ(s->unitTypes.size(), std::string(flags) == "7" ? 1u : 0u);
        if (!s->unitTypes.empty()) {
            EXPECT_EQ(s->unitTypes[0]->upgradeFlags, int32_t(Ship::ALL_UPGRADES));
        }
        delete s;
    }
    // Nor a ship's upgrade waiting or under way with such a bit.
    for (const char* flags : {"8", "-1", "4"}) {
        SCOPED_TRACE(flags);
        Strategist* s =
            readBack(std::string("\t\tupgrade 0 5 ") + flags + "\n\t\tupgrade 1 6 " + flags + "\n\t}\n");
        // With flag 4, a single defined bit, each of the two lists gets one entry. With 8 or -1
        // both stay empty.
        const std::size_t n = std::string(flags) == "4" ? 1u : 0u;
        EXPECT_EQ(s->pendingUpgrades.size(), n);
        EXPECT_EQ(s->upgradingShips.size(), n);
        delete s;
    }
}

TEST_F(SaveTest, TwoRunsGiveTheSameGoalsAndOrders) {
    std::vector<std::string> runs[2];
    // The digest prints serials, ship ids and tick numbers, so both runs must start from the same
    // counters, random seed and tick. Anything left over from the first run would make the texts
    // differ even if the party decided alike.
    for (auto& run : runs) {
        for (Entity* c : controllers)
            c->setState(Entity::DEAD);
        controllers.clear();
        strengths.clear();
        delete world;
        world = new World();
        // The framework still points at the deleted world until this line, so the new one is put
        // in place before anything is made in it.
        sim.fw().world = world;
        world->init();
        for (Player& p : match->players) {
            p.shipsList.clear();
            if (p.genePool)
                p.genePool->clear();
        }
        match->ships->clear();
        Strategist::resetInstanceCounter();
        sim.fw().random->setSeed(5);
        tickTo(100);
        turns(scenario(), 48, &run);
    }
    // The loop below indexes both runs by the size of the first, so unequal sizes must end the
    // test here.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_EQ(runs[0][i], runs[1][i]) << i;
}

} // namespace

namespace {

// Equal text alone would not notice a field that `save()` leaves out, since it would be missing
// from both texts. Hence the fields are also checked one by one against values set by hand. The
// fractions 1234.5, 2.5 and 0.75 are exact in binary, so writing them as text need not round them.
TEST_F(SaveTest, OutpostsUpgradesAndConvoysAreSavedWithTheParty) {
    Strategist* s = scenario();
    auto* b = new OutpostBlueprint("../temp/outpost.1.2.blp");
    b->state = OutpostBlueprint::RESPAWNING;
    b->position[0] = 1234.5f;
    b->respawnTimer = 2.5f;
    b->goalSerial = 7;
    b->settleTicks = 1;
    b->hasStation = true;
    s->outpostBlueprints.push_back(b);
    Entity* unit = ship(OWN, Ship::FIGHTER, 10);
    s->pendingUpgrades.push_back({unit->getHandle(), 3});
    s->upgradingShips.push_back({unit->getHandle(), 4});
    s->productionAllowed = true;
    auto* t = new TradeGoal(s);
    s->appendGoal(t);
    auto* r = new TradeRecord(Handle(), OWN, "sets/convoy.set");
    r->state = 2;
    r->timer = 0.75f;
    r->convoy.add(unit->getHandle());
    t->records.push_back(r);
    t->started = true;
    const std::string text = saved(s);
    Strategist* back = readBack(text);
    EXPECT_EQ(saved(back), text);
    ASSERT_EQ(back->outpostBlueprints.size(), 1u);
    const OutpostBlueprint* c = back->outpostBlueprints[0];
    EXPECT_EQ(c->path, b->path);
    EXPECT_EQ(c->state, b->state);
    EXPECT_FLOAT_EQ(c->position[0], 1234.5f);
    EXPECT_FLOAT_EQ(c->respawnTimer, 2.5f);
    EXPECT_EQ(c->goalSerial, 7);
    EXPECT_TRUE(c->hasStation);
    ASSERT_EQ(back->pendingUpgrades.size(), 1u);
    EXPECT_EQ(back->pendingUpgrades[0].flags, 3);
    ASSERT_EQ(back->upgradingShips.size(), 1u);
    EXPECT_TRUE(back->productionAllowed);
    TradeGoal* tb = nullptr;
    for (Goal* g : back->goals)
        if (auto* x = dynamic_cast<TradeGoal*>(g))
            tb = x;
    ASSERT_NE(tb, nullptr);
    ASSERT_EQ(tb->records.size(), 1u);
    EXPECT_EQ(tb->records[0]->name, "sets/convoy.set");
    EXPECT_EQ(tb->records[0]->state, 2);
    EXPECT_EQ(tb->records[0]->convoy.getSize(), 1);
    EXPECT_TRUE(tb->started);
    delete back;
}

} // namespace
