// Solids and start positions: definitions, instance lines both ways, hit
// points and explosions, carving, collision tags; start positions.
#include "SceneryFixture.h"

#include "core/FiredWeaponEffect.h"
#include "entities/Quaker.h"
#include "core/Solid.h"
#include "entities/StartPos.h"
#include "graphics/Effect.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "core/Ship.h"
#include "world/CollisionTag.h"
#include "world/TagLink.h"

#include <string>

namespace {

using namespace scenery;

// The lines of a definition that come before the six solid keys. definition() appends the keys to
// them, and the tag test later swaps the words "global asteroid" for its own body's name, so these
// words have to stay in the text as they are.
const char* const HEADER = "512\n3\n1.0\nyes\n0\nSolid\nnone\nglobal asteroid\nnone none\n";
// The order is the order in which a definition has to give its keys: definition() writes them by
// index, and a wrong key at index i has to be reported under the name KEYS[i]. Index 4, isPlanet,
// takes its value from definition()'s argument.
const char* const KEYS[] = {"material", "onMinimap", "destructible", "startHP", "isPlanet", "carvable"};
// The values differ from what a skipped line would easily leave behind, and the last one is in
// capitals, so the test of the six keys also shows that "YES" counts as yes.
const char* const VALUES[] = {"4", "yes", "no", "250", "no", "YES"};

// Builds the text of a solid's definition. The default wrongKey of -1 matches no index, so every
// key is right; a value of 2 writes "colour no" in place of "destructible no" and leaves the other
// five lines alone.
std::string definition(int wrongKey = -1, const char* planet = "no") {
    std::string out = HEADER;
    for (int i = 0; i < 6; ++i)
        out += std::string(i == wrongKey ? "colour" : KEYS[i]) + " " + (i == 4 ? planet : VALUES[i]) + "\n";
    return out;
}

// An effect that stays a few ticks after it is asked to end.
class Lingering : public Effect {
public:
    void shutDown() override { left = 3; }
    // After shutDown() the count runs 3, 2, 1, 0, so the third call finishes the effect. The test
    // for left > 0 keeps an effect that was not asked to end, at -1, from counting, and keeps a
    // finished one from going below 0.
    void simulate() override {
        if (left > 0 && --left == 0)
            state = FINISHED;
    }
    int left = -1;
};

// Entities built by define() go through keep() and are deleted in TearDown(). Rocks come from
// spawn() and are not put into that list, so a new test has to wrap its define() calls in keep()
// and leave its spawn() calls unwrapped.
class SolidTest : public SceneryTest {
protected:
    void TearDown() override {
        for (Entity* e : made) {
            e->setState(Entity::DEAD);
            delete e;
        }
    }
    // Hands its argument back so that it can wrap a define() call. A null passes through without
    // being stored, which lets the tests of broken definitions use it too, while TearDown() can
    // use each stored pointer without a check.
    Entity* keep(Entity* e) {
        if (e)
            made.push_back(e);
        return e;
    }
    // Spawns an asteroid with three instance lines, which have to stand in the order onMinimap,
    // destructible, startHP. Their values replace those of the asteroid's own definition. The
    // result is null if the spawn fails.
    Solid* rock(const char* hp = "startHP 800", const char* destructible = "destructible yes") {
        TextBuffer in = lines({"onMinimap yes", destructible, hp});
        Entity* e = spawn("asteroid", &in);
        return e ? Solid::of(e) : nullptr;
    }
    std::vector<Entity*> made;
};

TEST_F(SolidTest, ADefinitionReadsItsSixKeysAndItsEffectsAndIcon) {
    Solid* s = Solid::of(keep(define("stone", definition())));
    ASSERT_NE(s, nullptr);
    // The streamed front() is evaluated only when the expectation fails, that is when there is a
    // message to show, so an empty list is no problem here.
    EXPECT_TRUE(authored::shown().empty()) << authored::shown().front();
    EXPECT_EQ(s->material, 4);
    EXPECT_TRUE(s->onMinimap);
    EXPECT_FALSE(s->destructible);
    EXPECT_EQ(s->startHP, 250);
    EXPECT_FLOAT_EQ(s->hitPoints, 250.0f);
    EXPECT_FALSE(s->isPlanet);
    EXPECT_TRUE(s->carvable);
    EXPECT_FALSE(s->minimapIcon.isNull()) << "the asteroid symbol";
    EXPECT_EQ(s->effects[Solid::DUST].effectIndex, effectIndex("asteroid_producing_dust"));
    EXPECT_EQ(s->effects[Solid::EXPLOSION].effectIndex, effectIndex("asteroid_explode"));
    // Without this, the comparison above would also hold if both sides were -1, the value of a
    // slot with no effect.
    EXPECT_GE(s->effects[Solid::EXPLOSION].effectIndex, 0);
    EXPECT_EQ(s->effects[0].effectIndex, -1) << "slot 0 is never used";
}

TEST_F(SolidTest, AWrongKeyAtAnyLineMakesNoSolid) {
    for (int i = 0; i < 6; ++i) {
        // Messages pile up from one definition to the next, so the list is emptied first;
        // otherwise a message of an earlier round could satisfy the search below.
        authored::shown().clear();
        Entity* e = keep(define("wrong" + std::to_string(i), definition(i)));
        EXPECT_EQ(e, nullptr) << KEYS[i];
        EXPECT_TRUE(shownText(std::string("Error loading field: expected ") + KEYS[i] + ", found colour"))
            << KEYS[i];
    }
    authored::shown().clear();
    // Here the two keys present are right, but the text ends before the third. A definition that
    // stops short gives no solid either.
    EXPECT_EQ(keep(define("short", std::string(HEADER) + "material 3\nonMinimap yes\n")), nullptr);
}

TEST_F(SolidTest, AMissingSymbolIsReportedAndTheSolidWorksWithout) {
    // The file has to go before define() runs, because the symbol is loaded while the definition
    // is read. The "yes" for isPlanet makes the solid ask for the planet symbol instead of the
    // asteroid one.
    std::filesystem::remove(sim.tree().path("data/resources/textures/interface/icons/planet.dds"));
    Solid* s = Solid::of(keep(define("moon", definition(-1, "yes"))));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isPlanet);
    EXPECT_TRUE(s->minimapIcon.isNull());
    EXPECT_TRUE(shownText("Load error: Cannot find symbol planet.dds"));
}

TEST_F(SolidTest, InstanceLinesReadBackAndRefuseAWrongKey) {
    Solid* s = rock("startHP 300", "destructible no");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->destructible);
    EXPECT_EQ(s->startHP, 300);
    EXPECT_FLOAT_EQ(s->hitPoints, 300.0f);
    TextBuffer out;
    s->formInstanceParams(&out);
    ASSERT_EQ(out.getNumLines(), 3);
    // Keys are padded to a common column and the values are padded as well, "no" to three
    // characters and "300" to five, so the trailing blanks belong to the expected text. The reader
    // has to accept these padded lines again, as the copy below shows.
    EXPECT_STREQ(out.getLine(0), "onMinimap                 yes");
    EXPECT_STREQ(out.getLine(1), "destructible              no ");
    EXPECT_STREQ(out.getLine(2), "startHP                   300  ");
    Solid* copy = static_cast<Solid*>(s->clone(s->getEntity()));
    // The 5 makes sure that the 300 found afterwards was read from the lines and was not merely
    // carried over by clone().
    copy->startHP = 5;
    EXPECT_EQ(copy->initInstance(&out), -1);
    EXPECT_EQ(copy->startHP, 300);
    delete copy;

    // initInstance() returns -1 when all lines were read, otherwise the index of the first line
    // that is wrong or absent. A bad third key gives 2, a bad first key 0; with two good lines the
    // third is the one lacking, so again 2, and with one good line the result is 1.
    struct Case {
        TextBuffer in;
        int result;
    } cases[] = {{lines({"onMinimap no", "destructible yes", "startPoints 10"}), 2},
                 {lines({"minimap no", "destructible yes", "startHP 10"}), 0},
                 {lines({"onMinimap no", "destructible yes"}), 2},
                 {lines({"onMinimap no"}), 1}};
    for (Case& c : cases) {
        // A new clone for each case keeps values read before a failure from reaching the next case
        // or the solid s itself.
        Solid* fresh = static_cast<Solid*>(s->clone(s->getEntity()));
        EXPECT_EQ(fresh->initInstance(&c.in), c.result) << c.in.getLine(0);
        delete fresh;
    }
    EXPECT_EQ(s->initInstance(nullptr), -1) << "the defaults stay";
}

TEST_F(SolidTest, DamageAndDeathOnDestructibleAndIndestructibleSolids) {
    // Each row starts at 800 hit points. Two hits of 150 leave 500; two of 500 would give -200 but
    // stop at 0 and explode; -300 would give 1100 but stops at 800. An indestructible solid
    // ignores damage, yet the die message explodes both kinds and leaves the hit points as they
    // were.
    struct Case {
        const char* destructible;
        int type;
        float amount;
        int hits;
        float hitPoints;
        bool exploded;
    } cases[] = {
        {"destructible yes", Solid::MSG_TAKE_DAMAGE, 100.0f, 1, 700.0f, false},
        {"destructible yes", Solid::MSG_TAKE_DAMAGE, 150.0f, 2, 500.0f, false}, // two hits in one tick
        {"destructible yes", Solid::MSG_TAKE_DAMAGE, 500.0f, 2, 0.0f, true},
        {"destructible yes", Solid::MSG_TAKE_DAMAGE, -300.0f, 1, 800.0f, false}, // healing stops at startHP
        {"destructible no", Solid::MSG_TAKE_DAMAGE, 900.0f, 1, 800.0f, false},
        {"destructible no", Solid::MSG_DIE, 0.0f, 1, 800.0f, true},
        {"destructible yes", Solid::MSG_DIE, 0.0f, 1, 800.0f, true},
    };
    for (const Case& c : cases) {
        Solid* s = rock("startHP 800", c.destructible);
        ASSERT_NE(s, nullptr);
        Entity* e = s->getEntity();
        // All hits are sent before the single update(), so two of them have to be added up within
        // one tick, not just the last one taken.
        for (int i = 0; i < c.hits; ++i)
            send(e, c.type, c.amount);
        s->update();
        EXPECT_FLOAT_EQ(s->hitPoints, c.hitPoints) << c.destructible << " " << c.type << " " << c.amount;
        EXPECT_EQ(s->destroyed, c.exploded ? 1 : 0) << c.destructible << " " << c.type;
        // A consumed message stays in the entity's list with its tag set to 0, so the walk looks
        // at the tags and not at the length of the list.
        for (Message* m = e->getMessages(); m; m = m->next)
            EXPECT_NE(m->tag, 0) << "every damage and death message is consumed";
        // with no effect on the entity an exploded solid goes at once
        EXPECT_EQ(e->getState() == Entity::DEAD, c.exploded);
    }
}

TEST_F(SolidTest, NoHitPointsExplodeOnTheFirstUpdateAndStartTheExplosion) {
    Solid* s = Solid::of(
        keep(define("brittle", std::string(HEADER) + "material 3\nonMinimap no\ndestructible yes\nstartHP 0\n"
                                                     "isPlanet no\ncarvable yes\n")));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->destroyed, 0);
    // Counted before the update, so that the comparison after admitNewEntities() gives just what
    // the explosion added. A solid defined with 0 hit points is still whole at this point; it is
    // update() that destroys it.
    const int quakers = world->getNumEntities(nullptr);
    s->update();
    EXPECT_EQ(s->destroyed, 1);
    EXPECT_FLOAT_EQ(s->hitPoints, 0.0f);
    EXPECT_TRUE(s->effects[Solid::EXPLOSION].isRunning());
    EXPECT_EQ(s->effects[Solid::EXPLOSION].running[0]->eventMask, Solid::EXPLOSION);
    world->admitNewEntities();
    EXPECT_EQ(world->getNumEntities(nullptr), quakers + 1) << "the explosion's quaker";
    // the quaker takes the entry's values
    const Quaker* shock = nullptr;
    const int it = world->openIterator(nullptr);
    // The walk goes on to the end and passes over prototypes, since a quaker's prototype would
    // also answer Quaker::of() but is not the one the explosion made.
    while (Entity* q = world->nextEntity(it))
        if (Quaker::of(q) && !q->isPrototype())
            shock = Quaker::of(q);
    world->closeIterator(it);
    ASSERT_NE(shock, nullptr);
    EXPECT_FLOAT_EQ(shock->strength, 5.0f);
    EXPECT_FLOAT_EQ(shock->lifetime, 1.5f);
    EXPECT_FLOAT_EQ(shock->radius, 60.0f);
    EXPECT_FLOAT_EQ(shock->scaling, 300.0f);
}

TEST_F(SolidTest, AnExplodedSolidWaitsForItsEffectsToEnd) {
    Solid* s = rock();
    Entity* e = s->getEntity();
    Lingering* smoke = new Lingering;
    e->addEffect(smoke);
    send(e, Solid::MSG_DIE, 0.0f);
    s->update();
    EXPECT_EQ(s->destroyed, 1);
    EXPECT_EQ(smoke->left, 3) << "asked to end";
    EXPECT_FALSE(e->getBody()->getGraphicsObject(0) && e->getBody()->getGraphicsObject(0)->isDrawable());
    // The smoke stands at 3 and loses one per round, so the solid is dead after the third update.
    // The limit of 10 turns a solid that never goes into a failed expectation instead of an
    // endless loop.
    int updates = 0;
    while (e->getState() != Entity::DEAD && updates < 10) {
        e->moveSpecific();
        e->advance();
        s->update();
        ++updates;
    }
    EXPECT_EQ(updates, 3) << "deleted once its last effect has ended";
}

TEST_F(SolidTest, CarvingHoldsTheDustUntilTheLastCarvingEnds) {
    Solid* s = rock();
    Entity* e = s->getEntity();
    // The radius is captured before anything shrinks the rock, as the last expectation measures
    // the final size against it.
    s->captureRadius();
    EXPECT_FLOAT_EQ(s->capturedRadius, e->getRadius());
    s->startDustEffect();
    ASSERT_TRUE(s->effects[Solid::DUST].isRunning());
    const std::size_t records = s->effects[Solid::DUST].running.size();
    s->startDustEffect();
    EXPECT_EQ(s->dustStarts, 2);
    EXPECT_EQ(s->effects[Solid::DUST].running.size(), records) << "the second start only counts";
    // With two starts counted, the first endCarving() leaves one, so dust and factor stay. The
    // second leaves none: the dust stops, the base scale becomes 1.0 * 0.5 = 0.5 and the factor
    // returns to 1, so the size does not jump.
    s->setSizeFactor(0.5f);
    s->endCarving();
    EXPECT_TRUE(s->effects[Solid::DUST].isRunning()) << "one carving remains";
    EXPECT_FLOAT_EQ(s->sizeFactor, 0.5f);
    EXPECT_FLOAT_EQ(s->baseScale, 1.0f);
    s->endCarving();
    EXPECT_FALSE(s->effects[Solid::DUST].isRunning());
    EXPECT_FLOAT_EQ(s->baseScale, 0.5f) << "the shrunken size stays";
    EXPECT_FLOAT_EQ(s->sizeFactor, 1.0f);

    // a carving ship that is still there keeps the factor applying
    s->carvingShip = Handle(3, 77);
    s->startDustEffect();
    s->setSizeFactor(0.4f);
    s->endCarving();
    EXPECT_FLOAT_EQ(s->baseScale, 0.5f);
    EXPECT_FLOAT_EQ(s->sizeFactor, 0.4f);
    // Base scale and factor multiply: 0.5 * 0.4 gives 0.2 of the captured radius. The radius is
    // read after update(), which applies the scale to the entity.
    s->update();
    EXPECT_FLOAT_EQ(e->getRadius(), s->capturedRadius * 0.2f);
}

TEST_F(SolidTest, ExplodingAbortsTheShipBeingCarvedOutOfIt) {
    // A ship is aborted only while it is being created and still has more than a sliver of time
    // left: 5 seconds are enough, 0.01 is not. A complete ship is left alone whatever its time
    // says.
    struct Case {
        int lifeState;
        float timeLeft;
        bool aborted;
    } cases[] = {{Ship::BEING_CREATED, 5.0f, true},
                 {Ship::BEING_CREATED, 0.01f, false},
                 {Ship::COMPLETE, 5.0f, false}};
    for (const Case& c : cases) {
        Solid* s = rock();
        Entity* carver = spawn("dart", nullptr, nullptr, 1.0f, 0);
        ASSERT_NE(carver, nullptr);
        Ship* ship = Ship::of(carver);
        ship->lifeState = c.lifeState;
        ship->creation.timeLeft = c.timeLeft;
        s->carvingShip = carver->getHandle();
        s->explode();
        EXPECT_EQ(ship->creation.aborted, c.aborted) << c.lifeState << " " << c.timeLeft;
    }
}

TEST_F(SolidTest, TheBodysTagsGiveSurfacesAndCollisionVolumesAtTheSkeletonsScale) {
    for (int version : {1, 2}) {
        // Each version gets its own folder and file names, so the second round reads its own
        // skeleton and not the one loaded in the first.
        const std::string dir = "data/resources/bodies/tagged" + std::to_string(version) + "/";
        const std::string name = "tagged" + std::to_string(version);
        write(dir + name + ".body", name + ".skel\n" + name + ".phys\nnone\nnone\nall\n");
        write(dir + name + ".skel",
              std::string(version == 1 ? "" : "VER 2\n") +
                  "1\nbone\n0\n-1\n0\n0 0 0 1 0 0 0 1 1 1\n4\n"
                  "0 0 0 1 0 0 0 \"top Type:Surface\"\n"
                  "0 0 0 1 0 0 0 \"core Type:CollisionElipsoid;A:50;B:20;C:10;ActivatesOn:3\"\n"
                  "0 0 0 1 0 0 0 \"box Type:CollisionElipsoid;CollisionType:BoundingBox;A:5;B:5;C:5\"\n"
                  "0 0 0 1 0 0 0 \"Surface\"\nend\n");
        write(dir + name + ".phys", "1\nphysicsSector\n0\n0 0 0  0 0 0  1 0 0 0  0 0 0  1    0 0 0  0 0 0  1 "
                                    "0 0 0  0 0 0  1\n1\n0\nend\n0\n");
        authored::shown().clear();
        std::string text = definition();
        // 15 is the length of "global asteroid", so the whole phrase is replaced and the
        // definition points at the body written above.
        text.replace(text.find("global asteroid"), 15, "global " + name);
        Entity* e = keep(define("solid" + name, text));
        ASSERT_NE(e, nullptr) << version;
        ASSERT_EQ(e->getBody()->getSkeletonVersion(), version);
        EXPECT_TRUE(shownText("Tag Error!: Must specify type first!")) << "the untyped tag";
        ASSERT_EQ(e->getTagLinkCount(), 1);
        EXPECT_EQ(e->getTagLink(0)->tagSet, int(Solid::SURFACE_TAG));
        ASSERT_EQ(e->getCollisionTagCount(), 2);
        // A skeleton file without the "VER 2" line counts as version 1, and its volumes are taken
        // at a tenth: A:50 becomes 5. In version 2 it stays 50. The ActivatesOn number arrives in
        // reserved unscaled.
        const float k = version == 1 ? 0.1f : 1.0f;
        const CollisionTag* core = e->getCollisionTag(0);
        EXPECT_FLOAT_EQ(core->sx, 50.0f * k) << version;
        EXPECT_FLOAT_EQ(core->sy, 20.0f * k);
        EXPECT_FLOAT_EQ(core->sz, 10.0f * k);
        EXPECT_EQ(core->reserved, 3);
        EXPECT_EQ(core->shape, 0);
        EXPECT_EQ(e->getCollisionTag(1)->shape, int(CollisionTag::BOX));
    }
}

TEST_F(SolidTest, StartPositionsWithAndWithoutLines) {
    Entity* bare = spawn("start_position");
    ASSERT_NE(bare, nullptr);
    StartPos* p = StartPos::of(bare);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->bloodInStation, 30000);
    EXPECT_STREQ(p->substituteSetName, "");
    EXPECT_TRUE(world->getPrototype("start_position", false)->isPrototypePinned());

    TextBuffer in = lines({"bloodInStation 12000", "substituteSetName \"east outpost\""});
    StartPos* q = StartPos::of(spawn("start_position", &in));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->bloodInStation, 12000);
    EXPECT_STREQ(q->substituteSetName, "east outpost");
    TextBuffer out;
    q->formInstanceParams(&out);
    ASSERT_EQ(out.getNumLines(), 2);
    EXPECT_STREQ(out.getLine(0), "bloodInStation 12000");
    EXPECT_STREQ(out.getLine(1), "substituteSetName \"east outpost\"");
    // The copy is taken from the start position without lines, which stands at 30000, so the 12000
    // below can only have come from the lines written out.
    StartPos* again = static_cast<StartPos*>(p->clone(bare));
    EXPECT_EQ(again->initInstance(&out), -1);
    EXPECT_EQ(again->bloodInStation, 12000);

    // As for solids, the result is the index of the first line that fails. An empty buffer fails
    // at 0; a right first line followed by nothing, by a wrong key or by a name without quotes
    // fails at 1.
    struct Case {
        TextBuffer in;
        int result;
    } cases[] = {{TextBuffer(), 0},
                 {lines({"blood 5"}), 0},
                 {lines({"bloodInStation 5"}), 1},
                 {lines({"bloodInStation 5", "substitute \"x\""}), 1},
                 {lines({"bloodInStation 5", "substituteSetName x"}), 1}};
    for (Case& c : cases)
        EXPECT_EQ(again->initInstance(&c.in), c.result) << (c.in.getNumLines() ? c.in.getLine(0) : "none");
    delete again;
}

} // namespace
