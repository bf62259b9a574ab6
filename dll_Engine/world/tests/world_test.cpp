/*
 * Drives a world through its public calls and checks slots, handles, prototypes, iterators and the
 * order of a tick. The usual path is to add a prototype, spawn ships from it and call tick, since
 * a spawned entity stays new until a tick admits it and a dead one stays in its slot until the
 * advance. The entities log the calls they get; take hands over that log and empties it, so a test
 * calls it once beforehand to drop what came earlier. Several expected numbers follow from the
 * order of creation, so a spawn added in the middle shifts them.
 */
#include "WorldFixture.h"
#include "world/PrototypeRef.h"

#include "foundation/collision/MCollisionSkin.h"
#include "world/EntityPOV.h"
#include "world/Filter.h"
#include "world/Group.h"
#include "world/ProtoTable.h"

#include <algorithm>
#include <cstdio>

TEST_F(WorldTest, HandlesResolveAndDie) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    Entity* a = spawn("ship", "a", at);
    Entity* b = spawn("ship", "b", at);
    // The handles are copied out because the entity behind the first is deleted further down.
    Handle ha = a->getHandle(), hb = b->getHandle();
    EXPECT_EQ(world->getEntity(ha), a);
    tick();
    a->setState(Entity::DEAD);
    // Dead but not yet deleted: still resolves until the advance.
    EXPECT_EQ(world->getEntity(ha), a);
    tick();
    EXPECT_EQ(world->getEntity(ha), nullptr);
    Entity* c = spawn("ship", "c", at);
    // The new ship takes the freed slot with a fresh id. The old handle has the right index but
    // the wrong id, so it must not resolve to the newcomer.
    EXPECT_EQ(c->getHandle().getIndex(), ha.getIndex());
    EXPECT_NE(c->getHandle().getId(), ha.getId());
    EXPECT_EQ(world->getEntity(ha), nullptr);

    // Index -1 leaves just the id to search by. The search is counted once and writes the index it
    // found back into the handle.
    Handle byId(-1, hb.getId());
    const int lookups = world->getIdLookups();
    EXPECT_EQ(world->getEntity(byId), b);
    EXPECT_EQ(byId.getIndex(), hb.getIndex());
    EXPECT_EQ(world->getIdLookups(), lookups + 1);
    Handle negative(hb.getIndex(), -1);
    EXPECT_EQ(world->getEntity(negative), nullptr);
    // An index outside the table is a miss even with a living id; the id search does not step in.
    Handle outside(5000, hb.getId());
    EXPECT_EQ(world->getEntity(outside), nullptr);
    EXPECT_EQ(world->getEntity(hb.getId()), b);
    EXPECT_EQ(world->getEntity(12345), nullptr);
}

TEST_F(WorldTest, TheCountLeavesOutEntitiesKilledInTheTickTheyWereMadeIn) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    spawn("ship", "a", at);
    tick();
    ASSERT_EQ(world->getNumEntities(nullptr), 1);
    Entity* b = spawn("ship", "b", at);
    // This ship is new when it dies, so it was not counted yet, and its removal must not be
    // subtracted either.
    b->setState(Entity::DEAD);
    tick();
    EXPECT_EQ(world->getNumEntities(nullptr), 1);
    // One more tick would reveal a subtraction that came late.
    tick();
    EXPECT_EQ(world->getNumEntities(nullptr), 1);
}

// A loaded save's entity that was new when the save was taken goes back to
// new after the load admitted it, and joins the map at the next tick again.
TEST_F(WorldTest, AnAdmittedEntityKeptNewJoinsAtTheNextTick) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    spawn("ship", "a", at);
    Entity* b = spawn("ship", "b", at);
    // Admits the new entities without running a whole tick.
    world->admitNewEntities();
    ASSERT_EQ(world->getNumEntities(nullptr), 2);
    world->keepNew(b);
    EXPECT_EQ(b->getState(), Entity::NEW);
    EXPECT_EQ(world->getNumEntities(nullptr), 1);
    // Searches the map by pointer, so the check does not depend on the key under which an entity
    // is filed.
    auto inMap = [this](Entity* e) {
        for (auto it = world->dbgGetEntityMapBegin(); it != world->dbgGetEntityMapEnd(); ++it)
            if (it->second == e)
                return true;
        return false;
    };
    EXPECT_FALSE(inMap(b));
    world->keepNew(b); // already new: nothing changes
    world->keepNew(nullptr);
    EXPECT_EQ(world->getNumEntities(nullptr), 1);
    tick();
    EXPECT_EQ(b->getState(), Entity::LIVE);
    EXPECT_TRUE(inMap(b));
    EXPECT_EQ(world->getNumEntities(nullptr), 2);
}

// While a load's slots are reserved, an entity made with a reserved id takes
// its slot, and no other entity takes a reserved one.
TEST_F(WorldTest, ReservedSlotsGoToTheirIds) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    // The pairs are id and slot: 70 goes to slot 0 and 71 to slot 3, while -5 is dropped, which
    // leaves slot 1 open to others.
    world->reserveSlots({{70, 0}, {71, 3}, {-5, 1}});
    Entity* other = spawn("ship", "other", at);
    EXPECT_EQ(other->getHandle().getIndex(), 1) << "slot 0 is kept; a bad id reserves nothing";
    // Id 71 is made before 70 to show that the id picks the slot, not the order of creation.
    Entity* b =
        world->createEntity("ship", 71, 1, at, nullptr, nullptr, nullptr, 1.0f, "b", nullptr, nullptr);
    Entity* a =
        world->createEntity("ship", 70, 1, at, nullptr, nullptr, nullptr, 1.0f, "a", nullptr, nullptr);
    EXPECT_EQ(a->getHandle().getIndex(), 0);
    EXPECT_EQ(b->getHandle().getIndex(), 3);
    // Slots 0, 1 and 3 are taken by now, so the next free one is 2.
    EXPECT_EQ(spawn("ship", "next", at)->getHandle().getIndex(), 2);
    // An empty list ends the reservation. With slots 0 to 3 in use the next ship gets 4.
    world->reserveSlots({});
    EXPECT_EQ(spawn("ship", "free", at)->getHandle().getIndex(), 4);
}

TEST_F(WorldTest, CreationFromPrototypes) {
    // Added with a folder and a capital, then asked for as "ship" and "SHIP": neither the folder
    // nor the case matters to the lookup.
    addPrototype("folder/Ship", shipParams());
    const float at[3] = {0, 0, 0};
    EXPECT_EQ(
        world->createEntity("nothing", -1, 0, at, nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr),
        nullptr);
    // Id -1 asks for the next free id, and a null instance name makes the world build one from the
    // prototype's name and a number.
    Entity* a =
        world->createEntity("ship", -1, 4, at, nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->getInstanceName(), "ship0");
    EXPECT_EQ(a->getPlayer(), 4);
    EXPECT_FALSE(a->isPrototype());
    Entity* proto = world->getPrototype("SHIP", false);
    ASSERT_NE(proto, nullptr);
    EXPECT_TRUE(proto->isPrototype());
    EXPECT_EQ(proto->getUseCount(), 1);
    // An explicit id moves the free id past it.
    Entity* b = world->createEntity("ship", 500, 1, at, nullptr, nullptr, nullptr, 1, "b", nullptr, nullptr);
    EXPECT_EQ(b->getHandle().getId(), 500);
    Entity* c = spawn("ship", "c", at);
    EXPECT_EQ(c->getHandle().getId(), 501);
    // The use count follows the ships made from the prototype: 3 here, and 2 once the first is
    // deleted.
    EXPECT_EQ(proto->getUseCount(), 3);
    tick();
    a->setState(Entity::DEAD);
    tick();
    EXPECT_EQ(proto->getUseCount(), 2);
    // after: the first free slot behind the given handle, here a new one.
    Handle after = b->getHandle();
    // b sits in slot 1 and c in slot 2, while slot 0 is free since a died. A search behind b
    // passes over slot 0 and gives 3; the next creation has no such start and gets 0.
    Entity* d = world->createEntity("ship", -1, 1, at, nullptr, nullptr, nullptr, 1, "d", nullptr, &after);
    EXPECT_EQ(d->getHandle().getIndex(), 3);
    Entity* e = world->createEntity("ship", -1, 1, at, nullptr, nullptr, nullptr, 1, "e", nullptr, nullptr);
    EXPECT_EQ(e->getHandle().getIndex(), 0);
}

TEST_F(WorldTest, IteratorsWalkSlotsAndRunOut) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    Entity* a = spawn("ship", "a", at);
    Entity* b = spawn("ship", "b", at);
    // A fresh iterator stands before the first slot; nextEntity moves first and then returns what
    // it finds.
    const int it = world->openIterator(nullptr);
    ASSERT_GE(it, 0);
    EXPECT_EQ(world->nextEntity(it), a);
    // New entities are returned at once.
    Entity* c = spawn("ship", "c", at);
    EXPECT_EQ(world->nextEntity(it), b);
    EXPECT_EQ(world->nextEntity(it), c);
    EXPECT_EQ(world->nextEntity(it), nullptr);
    // Asking again at the end does not move further out, so one step back reaches the last entity.
    EXPECT_EQ(world->nextEntity(it), nullptr);
    EXPECT_EQ(world->prevEntity(it), c);
    EXPECT_EQ(world->prevEntity(it), b);
    // The iterator is put on a itself, so the next step gives b.
    world->setIterator(it, a->getHandle());
    EXPECT_EQ(world->nextEntity(it), b);
    world->iteratorToEnd(it);
    EXPECT_EQ(world->prevEntity(it), c);
    world->iteratorToBegin(it);
    EXPECT_EQ(world->prevEntity(it), nullptr);
    // Closing gives the place back; without it the 26 opens below would not all succeed.
    world->closeIterator(it);
    // Four iterators are the world's own.
    std::vector<int> opened;
    for (int i = 0; i < 26; ++i) {
        opened.push_back(world->openIterator(nullptr));
        EXPECT_GE(opened.back(), 0);
    }
    // With the world's four, 26 open iterators make 30, and a further open returns -1. Stepping
    // with that -1 or another bad number yields null.
    EXPECT_EQ(world->openIterator(nullptr), -1);
    EXPECT_EQ(world->nextEntity(-1), nullptr);
    EXPECT_EQ(world->nextEntity(99), nullptr);
    for (int n : opened)
        world->closeIterator(n);
}

TEST_F(WorldTest, TickPhasesAndFlushOrder) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    Entity* a = spawn("ship", "a", at);
    Entity* b = spawn("ship", "b", at);
    tick();
    take();
    // The phases are called by hand instead of through tick, so that a birth and a death can be
    // placed between them.
    world->flushMove();
    world->flushMoveSpecific();
    // Born during the tick: no phase visits it before the next advance.
    spawn("ship", "n", at);
    // Dies during the tick: the remaining phases still visit it.
    a->setState(Entity::DEAD);
    world->flush();
    world->advance();
    // moveSpecific and detect run over the entities one phase at a time, while update, start and
    // think0 run together for one entity before the next. The dying ship still gets these and is
    // then destroyed instead of advanced; the newborn gets just its advance.
    EXPECT_EQ(take(), (std::vector<std::string>{"a:moveSpecific", "b:moveSpecific", "a:detect", "b:detect",
                                                "a:update", "a:start", "a:think0", "b:update", "b:start",
                                                "b:think0", "a:destroyed", "b:advance", "n:advance"}));
    EXPECT_EQ(world->getCount(), 2);
    // Three ships existed for a while, but the newborn is counted after the dead one has gone, so
    // the peak stays 2.
    EXPECT_EQ(world->getPeakCount(), 2);
    (void)b;
}

TEST_F(WorldTest, UpdateWaitsForTheTurnOfTheTick) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    spawn("ship", "a", at);
    tick();
    take();
    // The hook refuses from tick 1 on, and one tick has already run, so the update must do nothing
    // however much time it is given.
    World::turnAvailable = [](int tick) { return tick < 1; };
    world->update(10.0);
    EXPECT_TRUE(take().empty());
    World::turnAvailable = [](int) { return true; };
    world->update(10.0);
    // The hook is static and outlives this world; left set, it would steer the tests that follow.
    World::turnAvailable = nullptr;
    EXPECT_EQ(take().size(), 5u);
}

TEST_F(WorldTest, PrototypePurgeFollowsTheTickClock) {
    EntityParams p = shipParams();
    addPrototype("used", p);
    addPrototype("pinned", p);
    addPrototype("idle", p);
    const float at[3] = {0, 0, 0};
    spawn("used", "u", at);
    world->getPrototype("pinned", false)->makePrototypePinned();
    Entity* idle = world->getPrototype("idle", false);
    ASSERT_NE(idle, nullptr);
    // 15 ticks a second: the idle one, last used at 0 s, goes in the first
    // tick of the 10-second boundary.
    int purgedAt = -1;
    // The bound of 375 ticks, 25 seconds, ends the loop with -1 if the purge does not come.
    for (int t = 0; t < 15 * 25 && purgedAt < 0; ++t) {
        tick();
        // findPrototype merely looks. getPrototype would make the prototype again and hide the
        // purge.
        if (!world->findPrototype("idle"))
            purgedAt = fw->tickCount - 1;
    }
    // 10 seconds at 15 ticks a second are 150 ticks. One was taken off above because tickCount has
    // already moved on when tick returns.
    EXPECT_EQ(purgedAt, 150);
    EXPECT_NE(world->findPrototype("used"), nullptr);
    EXPECT_NE(world->findPrototype("pinned"), nullptr);
    // Made again on demand.
    EXPECT_NE(world->getPrototype("idle", false), nullptr);
}

TEST_F(WorldTest, APrototypeReferenceKeepsItsIndexInItsWorldOnly) {
    addPrototype("other", shipParams());
    addPrototype("folder/Ship", shipParams());
    const float at[3] = {0, 0, 0};
    PrototypeRef none;
    EXPECT_EQ(world->createEntity(none, "nothing", -1, 0, at, nullptr, nullptr, nullptr, 1, nullptr, nullptr,
                                  nullptr),
              nullptr);
    EXPECT_EQ(none.index, -1) << "a name not found is asked again";
    PrototypeRef ship;
    Entity* a =
        world->createEntity(ship, "ship", -1, 4, at, nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->getInstanceName(), "ship0") << "named as by name";
    // The ship was added second, so its index is 1; the reference now holds this index along with
    // the serial of its world.
    EXPECT_EQ(ship.index, 1);
    EXPECT_EQ(world->getPrototype(ship, "ship", false), world->getPrototype("ship", false));
    // Looking the prototype up, by reference or by name, does not raise its use count; the one
    // ship does.
    EXPECT_EQ(world->getPrototype("ship", false)->getUseCount(), 1);
    // another world looks the name up again
    resetWorld();
    // Taking "other" away moves the ship from index 1 to 0. A reference that trusted its old index
    // would miss, so the changed world serial has to force a new lookup.
    prototypes().erase(prototypes().begin());
    Entity* b =
        world->createEntity(ship, "ship", -1, 4, at, nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ship.index, 0);
    EXPECT_EQ(ship.world, world->getSerial());
}

TEST_F(WorldTest, PurgedPrototypeSpawnsTheSameInstance) {
    addPrototype("ship", shipParams());
    auto runFor = [&](bool pin) {
        // Both runs start from a fresh world, so ids and tick numbers agree between them.
        resetWorld();
        Entity* proto = world->getPrototype("ship", false);
        if (pin)
            proto->makePrototypePinned();
        // 320 ticks pass the purge boundaries at 150 and 300.
        for (int t = 0; t < 320; ++t)
            tick();
        // Makes sure the runs really differ: the pinned prototype is still there and the other is
        // gone.
        EXPECT_EQ(world->findPrototype("ship") != nullptr, pin);
        const float at[3] = {1, 2, 3}, v[3] = {4, 5, 6};
        Entity* e = spawn("ship", "e", at, v, 1.5f);
        for (int t = 0; t < 5; ++t)
            tick();
        std::vector<float> state(3);
        e->getPosition(state.data(), 1);
        state.push_back(e->getRadius());
        state.push_back(float(e->getHandle().getId()));
        state.push_back(e->getDetailSkin()->GetPosition().x);
        return state;
    };
    // The floats are compared exactly, so a prototype made again must give the same ship to the
    // last bit.
    EXPECT_EQ(runFor(true), runFor(false));
}

TEST_F(WorldTest, ProtoTableStaysBesideTheEnumeration) {
    ProtoTable* table = world->getProtoTable();
    EXPECT_FALSE(table->load(-1, 0));
    // Loading index 5 makes the size 6, and loading 2 lies inside that. Removing 1 shortens the
    // table to 5, while 40 is outside and changes nothing.
    EXPECT_TRUE(table->load(5, 0));
    EXPECT_EQ(table->size(), 6);
    EXPECT_TRUE(table->load(2, 0));
    EXPECT_EQ(table->size(), 6);
    table->remove(1);
    table->remove(40);
    EXPECT_EQ(table->size(), 5);
    char error[1200] = "";
    // The reason for a refusal goes into the caller's buffer.
    EXPECT_FALSE(table->check("objects/ships/frigate.def", error));
    EXPECT_STREQ(error, "Can't open file objects/ships/frigate.def");
    table->clear();
    EXPECT_EQ(table->size(), 0);
}

TEST_F(WorldTest, NetworkMotionShowsTheReceivedStateEverywhere) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    Entity* e = spawn("ship", "a", at);
    spawn("ship", "newborn", at);
    std::vector<EntityPOV> out;
    world->getEntityPOVs(out);
    // Both ships are still new, and new entities are not reported.
    EXPECT_TRUE(out.empty());
    tick();
    world->getEntityPOVs(out);
    ASSERT_EQ(out.size(), 2u);
    EntityPOV pov = out[0];
    pov.position[0] = 42;
    pov.velocity[2] = 3;
    // The scalar part comes first, so the 1 is x, which the loop below reads.
    pov.orientation = Quaternion(0, 1, 0, 0);
    EntityPOV stale = pov;
    // A slot in use with an id that no entity has: such an entry must not upset the one beside it.
    stale.handle = Handle(0, 999);
    world->setEntityPOVs({pov, stale});
    // The received values must stand in all three state indices, not just in the newest.
    for (int s = 0; s < 3; ++s) {
        float p[3], v[3];
        e->getPosition(p, s);
        e->getVelocity(v, s);
        EXPECT_EQ(p[0], 42) << s;
        EXPECT_EQ(v[2], 3) << s;
        EXPECT_EQ(e->getOrientation(s)->x, 1) << s;
    }
}

TEST_F(WorldTest, InitReadsTheWorldDefinition) {
    std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "../worlds/test");
    tree.write("worlds/test/def.txt", "version 3\nfreeId 1200\n");
    ASSERT_TRUE(world->init(false, true));
    EXPECT_EQ(world->getVersion(), 3);
    EXPECT_EQ(world->getFreeId(), 1200);
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    EXPECT_EQ(spawn("ship", "a", at)->getHandle().getId(), 1200);
    std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "../worlds/none");
    // A folder without a definition makes this form of init fail, while the plain form succeeds
    // and puts the free id back to 0.
    EXPECT_FALSE(world->init(false, true));
    EXPECT_TRUE(world->init());
    EXPECT_EQ(world->getFreeId(), 0);
}

TEST_F(WorldTest, ClearDestroysSequencesFirst) {
    EntityParams seq = shipParams();
    seq.type = EntityType::SEQUENCE;
    seq.bodyPath = nullptr;
    addPrototype("ship", shipParams());
    addPrototype("seq", seq);
    const float at[3] = {0, 0, 0};
    spawn("ship", "a", at);
    spawn("seq", "s", at);
    spawn("ship", "b", at);
    tick();
    take();
    world->clear();
    // The sequence was made second but goes first; the ships follow in slot order.
    EXPECT_EQ(take(), (std::vector<std::string>{"s:destroyed", "a:destroyed", "b:destroyed"}));
    EXPECT_EQ(world->getSlotCount(), 0);
    // Clearing removes the prototypes too, not just the entities made from them.
    EXPECT_EQ(world->findPrototype("ship"), nullptr);
}
