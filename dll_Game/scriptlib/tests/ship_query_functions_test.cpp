// The ship and entity questions and the ship collections, on live, growing,
// dead and missing ships.
#include "ScriptShipFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the script functions that ask about ships and entities, and checks the value written to a
// result global beside the error text that run() returns. Ship states are made by writing Ship
// fields directly, without letting the world tick, and results are read with intOf(), floatOf(),
// handleOf() or ids(). Filters get their condition as a nested call in which p(0) stands for the
// value under test. Result globals are reused, so several checks depend on a failing call writing
// a neutral value such as 0, -1 or an empty list.
enum {
    G_ENTITY = 1,
    G_SHIP = 2,
    G_REGION = 3,
    G_FLAG = 4,
    G_FLOAT = 5,
    G_INT = 6,
    G_SHIPS = 7,
    G_OUT = 8,
    G_ENTITIES = 9,
    G_PARTY = 10,
    G_TARGET = 11,
    G_REGIONS = 12
};
enum {
    PARTY_TYPE = Type::FIRST_GAME_TYPE + 10,
    CATEGORY_TYPE = Type::FIRST_GAME_TYPE + 8,
    MATERIAL_TYPE = Type::FIRST_GAME_TYPE + 38,
    UPGRADE_TYPE = Type::FIRST_GAME_TYPE + 37
};

class ShipQueryTest : public ScriptShipTest {
protected:
    void SetUp() override {
        ScriptShipTest::SetUp();
        addGlobal(G_ENTITY, "entity", Type::ENTITY);
        addGlobal(G_SHIP, "ship", SHIP_TYPE_ID);
        addGlobal(G_REGION, "region", Type::REGION);
        addGlobal(G_FLAG, "flag", Type::BOOL);
        addGlobal(G_FLOAT, "x", Type::FLOAT);
        addGlobal(G_INT, "n", Type::INT);
        addGlobal(G_SHIPS, "ships", SHIP_TYPE_ID, 1);
        addGlobal(G_OUT, "out", SHIP_TYPE_ID, 1);
        addGlobal(G_ENTITIES, "entities", Type::ENTITY, 1);
        addGlobal(G_PARTY, "party", PARTY_TYPE);
        addGlobal(G_TARGET, "target", Type::ENTITY);
        addGlobal(G_REGIONS, "regions", Type::REGION, 1);
    }
    void TearDown() override {
        // The catalog is static and so outlives the fixture; putting the default back keeps the
        // functions set by the prototype test out of the tests that follow.
        World::catalog = World::PrototypeCatalog();
        ScriptShipTest::TearDown();
    }
    // A region with a body, so that it has a radius.
    Entity* region(float x) {
        EntityParams p;
        p.type = 1024;
        p.collisionType = Entity::SPHERE;
        p.bodyPath = body();
        const float at[3] = {x, 0.0f, 0.0f};
        p.position = at;
        return world->createEntity(&p, nullptr);
    }
    // Points G_SHIP at e, null included, and evaluates fn into the global given by to. The error
    // text is returned, while the value has to be read from that global afterwards.
    std::string ask(int to, const char* fn, Entity* e) {
        setHandle(G_SHIP, e);
        return run(to, f(fn, g(G_SHIP)));
    }
};

TEST_F(ShipQueryTest, ConversionsAndTheRegionBoundary) {
    Entity* s = ship();
    Entity* r = region(0.0f);
    ASSERT_NE(r, nullptr);
    const float radius = r->getRadius();
    // With a radius of 0 the ships near and edge would both sit at the centre, and the boundary
    // checks would mean nothing.
    ASSERT_GT(radius, 0.0f);
    struct Case {
        const char* fn;
        Entity* e;
        const char* error;
        bool same;
    } cases[] = {{"RegionFromEntity", r, "", true},
                 {"RegionFromEntity", s, "RegionFromEntity: WRONG_DOWNCAST;", false},
                 {"RegionFromEntity", nullptr, "RegionFromEntity: NONEXISTANT_ENTITY;", false},
                 {"ShipFromEntity", s, "", true},
                 {"ShipFromEntity", r, "ShipFromEntity: WRONG_DOWNCAST;", false},
                 {"ShipFromEntity", nullptr, "ShipFromEntity: NONEXISTANT_ENTITY;", false}};
    for (const Case& k : cases) {
        setHandle(G_ENTITY, k.e);
        const int to = std::string(k.fn) == "ShipFromEntity" ? G_SHIP : G_REGION;
        EXPECT_EQ(run(to, f(k.fn, g(G_ENTITY))), k.error) << k.fn;
        // The successful row for each function comes before its failing ones, so -1 there shows
        // that a failed conversion clears the handle stored earlier.
        EXPECT_EQ(handleOf(to).getId(), k.same ? k.e->getHandle().getId() : -1) << k.fn;
    }
    setHandle(G_ENTITY, r);
    run(G_FLAG, f("EntityIsShip", g(G_ENTITY)));
    EXPECT_EQ(intOf(G_FLAG), 0);
    setHandle(G_ENTITY, nullptr);
    EXPECT_EQ(run(G_FLAG, f("EntityIsShip", g(G_ENTITY))), "EntityIsShip: NONEXISTANT_ENTITY;");

    // strictly inside the radius only
    Entity* near = ship(HUMAN, radius * 0.99f, body());
    // The distance equals the radius, which already counts as outside, although the ship has a
    // body of its own.
    Entity* edge = ship(HUMAN, radius, body());
    setHandle(G_REGION, r);
    for (auto k : {std::make_pair(near, 1), std::make_pair(edge, 0)}) {
        setHandle(G_ENTITY, k.first);
        EXPECT_EQ(run(G_FLAG, f("IsInsideRegion", g(G_ENTITY) + g(G_REGION))), "");
        EXPECT_EQ(intOf(G_FLAG), k.second);
    }
    setHandle(G_REGION, nullptr);
    EXPECT_EQ(run(G_FLAG, f("IsInsideRegion", g(G_ENTITY) + g(G_REGION))),
              "IsInsideRegion: NONEXISTANT_ENTITY;");
    // the regions of a collection: a missing one is skipped
    Entity* far = region(10.0f * radius);
    put(G_REGIONS, nullptr);
    put(G_REGIONS, far);
    setHandle(G_ENTITY, near);
    run(G_FLAG, f("IsInsideRegions", g(G_ENTITY) + g(G_REGIONS)));
    EXPECT_EQ(intOf(G_FLAG), 0);
    put(G_REGIONS, r);
    run(G_FLAG, f("IsInsideRegions", g(G_ENTITY) + g(G_REGIONS)));
    EXPECT_EQ(intOf(G_FLAG), 1);
    setHandle(G_ENTITY, nullptr);
    EXPECT_EQ(run(G_FLAG, f("IsInsideRegions", g(G_ENTITY) + g(G_REGIONS))),
              "IsInsideRegions: NONEXISTANT_ENTITY;");

    for (Entity* e : {s, r, near})
        put(G_ENTITIES, e);
    put(G_ENTITIES, nullptr);
    run(G_REGIONS, f("RegionsFromCollection", g(G_ENTITIES)));
    EXPECT_EQ(ids(G_REGIONS), ids({r}));
}

TEST_F(ShipQueryTest, SingleShipReadingsOnLiveGrowingDeadAndMissingShips) {
    Entity* live = ship();
    Entity* growing = ship();
    Entity* dead = ship();
    Ship* l = of(live);
    l->hitPoints = 100.0f; // half the base: nothing left to count
    l->additionalBlood = 12.5f;
    l->bloodCapacity = 40.0f;
    l->upgradeFlags = Ship::UPGRADE_PRODUCE_HEAVY;
    Ship* gr = of(growing);
    gr->lifeState = Ship::BEING_CREATED;
    gr->creation.timeLeft = 2.0f;
    gr->creation.duration = 8.0f;
    // The readings count from half the base, 100, up to the maximum: 250 - 100 = 150 points, and
    // 150 of the span 300 - 100 is 75 percent.
    gr->hitPoints = 250.0f;
    Ship* d = of(dead);
    d->isDead = true;
    d->technology = Ship::METAL;
    d->isOrganic = false;

    struct Case {
        const char* fn;
        Entity* e;
        float value;
    } floats[] = {{"NumHitPointsInShip", live, 0.0f},
                  {"NumHitPointsInShip", growing, 150.0f},
                  {"LifePercentOfShip", growing, 75.0f},
                  {"LifePercentOfShip", live, 0.0f},
                  {"PercentOfProductionTimeLeft", growing, 25.0f},
                  {"PercentOfProductionTimeLeft", live, 0.0f},
                  {"AdditionalBloodAmount", live, 12.5f},
                  {"AdditionalBloodCapacity", live, 40.0f},
                  {"NumHitPointsInShip", nullptr, 0.0f},
                  {"LifePercentOfShip", nullptr, 0.0f}};
    for (const Case& k : floats) {
        // Written first so that an expected 0 must come from the call and not from an earlier
        // result.
        setFloat(G_FLOAT, -77.0f);
        const std::string errors = ask(G_FLOAT, k.fn, k.e);
        EXPECT_EQ(errors, k.e ? "" : std::string(k.fn) + ": NONEXISTANT_ENTITY;") << k.fn;
        EXPECT_FLOAT_EQ(floatOf(G_FLOAT), k.value) << k.fn;
    }
    // a maximum of half the base leaves no span: 0, not a division by 0
    gr->maxHitPoints = 100.0f;
    ask(G_FLOAT, "LifePercentOfShip", growing);
    EXPECT_FLOAT_EQ(floatOf(G_FLOAT), 0.0f);

    // A missing ship counts as dead but not as a carcass, and the error is reported in either
    // case.
    struct Flag {
        const char* fn;
        Entity* e;
        int32_t value;
    } flags[] = {{"IsDead", dead, 1},    {"IsDead", live, 0},       {"IsDead", nullptr, 1},
                 {"IsCarcass", dead, 0}, {"IsCarcass", nullptr, 0}, {"IsOrganic", live, 1},
                 {"IsOrganic", dead, 0}, {"ShipDisabled", live, 0}};
    for (const Flag& k : flags) {
        const std::string errors = ask(G_FLAG, k.fn, k.e);
        EXPECT_EQ(errors, k.e ? "" : std::string(k.fn) + ": NONEXISTANT_ENTITY;") << k.fn;
        EXPECT_EQ(intOf(G_FLAG), k.value) << k.fn;
    }
    // Being organic is the one thing changed, and it makes the dead ship a carcass although its
    // technology still reads METAL.
    d->isOrganic = true;
    ask(G_FLAG, "IsCarcass", dead);
    EXPECT_EQ(intOf(G_FLAG), 1);
    l->disabled = true;
    ask(G_FLAG, "ShipDisabled", live);
    EXPECT_EQ(intOf(G_FLAG), 1);

    setHandle(G_SHIP, live);
    run(G_FLAG, f("MaterialOfShipIs", g(G_SHIP) + value(MATERIAL_TYPE, Ship::ORGANID)));
    EXPECT_EQ(intOf(G_FLAG), 1);
    run(G_FLAG, f("ShipUpgraded", g(G_SHIP) + value(UPGRADE_TYPE, Ship::UPGRADE_PRODUCE_HEAVY)));
    EXPECT_NE(intOf(G_FLAG), 0);
    run(G_FLAG, f("ShipUpgraded", g(G_SHIP) + value(UPGRADE_TYPE, Ship::UPGRADE_LAB_HARVEST)));
    EXPECT_EQ(intOf(G_FLAG), 0);
}

TEST_F(ShipQueryTest, TheCategoryMapping) {
    Entity* e = ship();
    setHandle(G_SHIP, e);
    // Each pair is the category field and the one script category that must answer yes. 16 and 32
    // share 2, while 0, 3 and 64 give 4 just as 1 does. The 3 shows that the value is compared as
    // a whole and not bit by bit, since its bit 2 would otherwise give 0.
    const int32_t cases[][2] = {{1, 4}, {2, 0}, {4, 1}, {8, 3}, {16, 2}, {32, 2}, {0, 4}, {3, 4}, {64, 4}};
    for (const auto& k : cases) {
        of(e)->category = k[0];
        for (int32_t category = 0; category <= 4; ++category) {
            run(G_FLAG, f("CategoryOfShipIs", g(G_SHIP) + value(CATEGORY_TYPE, category)));
            EXPECT_EQ(intOf(G_FLAG), category == k[1] ? 1 : 0) << k[0] << " as " << category;
        }
    }
}

TEST_F(ShipQueryTest, GuardingAndAttackingReadTheOrderCarriedOut) {
    Entity* e = ship();
    Entity* target = ship(COMPUTER);
    Entity* other = ship(COMPUTER);
    Ship* s = of(e);
    s->publishedOrder.code = 12;
    const Handle h = target->getHandle();
    // The target's handle lies at the start of the order's arguments. It stays the same throughout
    // the loop, where the code and the handle compared with it change.
    std::memcpy(s->publishedOrder.arguments, &h, sizeof h);
    setHandle(G_SHIP, e);
    // p(0) receives the entity named in the order, so the condition asks whether that entity is
    // G_TARGET.
    const std::string isTarget = f("EntityEqual", p(0) + g(G_TARGET));
    // Code 12 answers to guarding and 0 to attacking; -1 answers to neither, even though the
    // arguments still name the target.
    struct Case {
        int code;
        Entity* wanted;
        int32_t guarding, attacking;
    } cases[] = {{12, target, 1, 0}, {12, other, 0, 0}, {0, target, 0, 1}, {-1, target, 0, 0}};
    for (const Case& k : cases) {
        s->publishedOrder.code = k.code;
        setHandle(G_TARGET, k.wanted);
        run(G_FLAG, f("IsGuardingEntity", g(G_SHIP) + isTarget));
        EXPECT_EQ(intOf(G_FLAG), k.guarding) << k.code;
        run(G_FLAG, f("IsAttacking", g(G_SHIP) + isTarget));
        EXPECT_EQ(intOf(G_FLAG), k.attacking) << k.code;
    }
    setHandle(G_SHIP, nullptr);
    EXPECT_EQ(run(G_FLAG, f("IsAttacking", g(G_SHIP) + isTarget)), "IsAttacking: NONEXISTANT_ENTITY;");
}

TEST_F(ShipQueryTest, CollectionsWithRemovedDuplicateAndMissingMembers) {
    Entity* a = ship();
    Entity* b = ship();
    Entity* growing = ship();
    Entity* dead = ship();
    Entity* enemy = ship(COMPUTER);
    of(growing)->lifeState = Ship::GROWING;
    of(dead)->isDead = true;
    for (Entity* e : {a, growing, dead, b})
        put(G_SHIPS, e);
    put(G_SHIPS, nullptr);

    // Growing, dead and missing members drop out here. The functions below draw the line
    // elsewhere: ChooseAllLiveShipsBelongingToParty keeps the growing ship, ChooseShips keeps the
    // dead one but not the growing one.
    run(G_OUT, f("ShipsFromCollection", g(G_SHIPS)));
    EXPECT_EQ(ids(G_OUT), ids({a, b}));
    setInt(G_PARTY, HUMAN);
    run(G_OUT, f("ShipsBelongingToParty", g(G_PARTY)));
    EXPECT_EQ(ids(G_OUT), ids({a, b}));
    run(G_OUT, f("ChooseAllLiveShipsBelongingToParty", g(G_PARTY) + c("true")));
    EXPECT_EQ(ids(G_OUT), ids({a, b, growing}));
    setHandle(G_TARGET, b);
    const std::string notB = f("Not", f("EntityEqual", p(0) + g(G_TARGET)));
    run(G_OUT, f("ChooseFromShipsBelongingToParty", g(G_PARTY) + notB));
    EXPECT_EQ(ids(G_OUT), ids({a}));
    run(G_OUT, f("ChooseShipsFromCollection", g(G_SHIPS) + notB));
    EXPECT_EQ(ids(G_OUT), ids({a}));
    run(G_OUT, f("ChooseShips", notB));
    EXPECT_EQ(ids(G_OUT), ids({a, dead, enemy})) << "every complete ship of the world";

    // a party outside the table has no list
    for (int32_t bad : {-1, 256}) {
        setInt(G_PARTY, bad);
        EXPECT_EQ(run(G_OUT, f("ShipsBelongingToParty", g(G_PARTY))),
                  "ShipsBelongingToParty: NONEXISTANT_PARTY;");
        // In the first round G_OUT still holds the ships of an earlier call, so an empty list
        // shows that an error replaces the result.
        EXPECT_TRUE(ids(G_OUT).empty());
        EXPECT_EQ(run(G_OUT, f("ChooseAllLiveShipsBelongingToParty", g(G_PARTY) + c("true"))),
                  "ChooseAllLiveShipsBelongingToParty: NONEXISTANT_PARTY;");
    }

    // removed by id, whatever slot the handle names
    list(G_SHIPS)->clear();
    put(G_SHIPS, a);
    put(G_SHIPS, nullptr);
    put(G_SHIPS, b);
    setHandle(G_SHIP, Handle(77, a->getHandle().getId()));
    run(G_OUT, f("CollectionWithRemovedShip", g(G_SHIPS) + g(G_SHIP)));
    // put(nullptr) stores a handle with the id 987654, which names no entity. Removal compares ids
    // and does not drop missing members, so that one stays in front of b.
    EXPECT_EQ(ids(G_OUT), (std::vector<int>{987654, b->getHandle().getId()}));
    setHandle(G_SHIP, enemy);
    run(G_OUT, f("CollectionWithRemovedShip", g(G_SHIPS) + g(G_SHIP)));
    EXPECT_EQ(list(G_OUT)->getSize(), 3);
    run(G_OUT, f("CollectionWithAddedShip", g(G_SHIPS) + g(G_SHIP)));
    EXPECT_EQ(list(G_OUT)->getSize(), 4);
    // The addition went into the collection in G_OUT; G_SHIPS itself is unchanged, so enemy is
    // still not a member of it.
    run(G_FLAG, f("ShipBelongsToCollection", g(G_SHIP) + g(G_SHIPS)));
    EXPECT_EQ(intOf(G_FLAG), 0);
    setHandle(G_SHIP, b);
    run(G_FLAG, f("ShipBelongsToCollection", g(G_SHIP) + g(G_SHIPS)));
    EXPECT_EQ(intOf(G_FLAG), 1);
    run(G_OUT, f("CollectionWithAddedShip", g(G_SHIPS) + g(G_SHIP)));
    EXPECT_EQ(list(G_OUT)->getSize(), 3) << "a member already held is not added";
}

TEST_F(ShipQueryTest, OutstandingShipsStandOutAgainstTheAggregate) {
    Entity* weak = ship();
    Entity* strong = ship();
    Entity* equal = ship();
    // Half the base, 100, is taken off, so the readings are 50, 180 and 180 and their maximum is
    // 180.
    of(weak)->hitPoints = 150.0f;
    of(strong)->hitPoints = 280.0f;
    of(equal)->hitPoints = 280.0f;
    for (Entity* e : {weak, strong, equal})
        put(G_SHIPS, e);
    put(G_SHIPS, nullptr);
    // p(0) is a ship, p(1) the collection of readings, p(2) and p(3) one ship's reading and the
    // aggregate. Ships for which the last expression holds are kept, so both that tie at 180 come
    // out, and the missing member raises no error.
    const std::string body =
        f("OutstandingShips", g(G_SHIPS) + f("NumHitPointsInShip", p(0)) + f("CollectionMaximum", p(1)) +
                                  f("FloatEqual", p(2) + p(3)));
    EXPECT_EQ(run(G_OUT, body), "");
    EXPECT_EQ(ids(G_OUT), ids({strong, equal}));
    list(G_SHIPS)->clear();
    EXPECT_EQ(run(G_OUT, body), "");
    EXPECT_TRUE(ids(G_OUT).empty());
}

TEST_F(ShipQueryTest, PrototypeCostsByTheElementsName) {
    World::catalog.count = [] { return 1; };
    World::catalog.name = [](int) { return "scout"; };
    World::catalog.create = [](World* w, int, const char*) {
        static EntityParams p;
        p.type = EntityType::SHIP;
        p.acceptsMessages = true;
        p.specificClass = "Ship";
        return w->createPrototype(&p, nullptr);
    };
    Entity* proto = world->getPrototype("scout", false);
    ASSERT_NE(proto, nullptr);
    of(proto)->baseValue = 250;
    of(proto)->maintenance = 3;
    // A gene of level 2 adds 2 * 300 to the base value, so the cost becomes 850; the maintenance
    // stays at the plain 3.
    of(proto)->genes->addGene(new Gene(ATTRIBUTE_ABILITY, 0, 2));
    Type* prototypes = Type::getType(Type::PROTOTYPE);
    // The element carries a folder in front, yet the cost functions find the prototype by the last
    // part of the name, "scout".
    prototypes->addElementToEnumeration(-1, "units/scout", EnumElement::WORLD, "def");
    const int at = prototypes->elements.findIndex("units/scout", false);
    ASSERT_GE(at, 0);
    addGlobal(30, "prototype", Type::PROTOTYPE);
    setInt(30, prototypes->elements[at].value);
    EXPECT_EQ(run(G_INT, f("ShipCost", g(30))), "");
    EXPECT_EQ(intOf(G_INT), 250 + 2 * 300);
    EXPECT_EQ(run(G_INT, f("ShipMaintenanceCost", g(30))), "");
    EXPECT_EQ(intOf(G_INT), 3);

    // No prototype stands for 4321, so both calls report a missing entity and write 0 over the
    // earlier results.
    setInt(30, 4321);
    EXPECT_EQ(run(G_INT, f("ShipCost", g(30))), "ShipCost: NONEXISTANT_ENTITY;");
    EXPECT_EQ(intOf(G_INT), 0);
    EXPECT_EQ(run(G_INT, f("ShipMaintenanceCost", g(30))), "ShipMaintenanceCost: NONEXISTANT_ENTITY;");
    EXPECT_EQ(intOf(G_INT), 0);
}

} // namespace
