/*
 * Checks that entities and whole worlds come back unchanged from their text state and that damaged
 * text is refused. Two small classes, registered with the object factory by name, carry one number
 * apiece so that a lost or misplaced payload shows. The texts come either from the builders block
 * and worldText or from a save of a running world; they are loaded, checked field by field, and in
 * the round-trip tests written again and compared as text. That comparison is exact, so the
 * builders have to follow the writer down to its blanks and tabs.
 */
#include "WorldFixture.h"

#include "foundation/File.h"
#include "world/Message.h"
#include "foundation/FloatBits.h"

#include <cstdlib>
#include <cstring>

namespace {
// A kind and a brain with a number of their own in the state text.
class CountingKind : public SpecificEntity {
public:
    explicit CountingKind(Entity* e, int n = 0) : SpecificEntity(e), number(n) {}
    // The copy starts with the present number, while a MoodyBrain copy starts again at its default
    // mood.
    SpecificEntity* clone(Entity* e) override { return new CountingKind(e, number); }
    bool saveState(File* f) override {
        f->printf("\t\tnumber %d\n", number);
        return true;
    }
    // Without a state file the number stays 0. With one, a single line is taken from it, and a
    // missing or unreadable line makes the result null; the "kind refuses" case relies on that.
    static void* create(void* p) {
        SpecificParams* sp = static_cast<SpecificParams*>(p);
        CountingKind* k = new CountingKind(sp->entity);
        if (sp->stateFile) {
            const char* line = sp->stateFile->getLine();
            if (!line || std::sscanf(line, " number %d", &k->number) != 1) {
                // The caller gets nothing but null and could not free the object, so it has to go
                // here.
                delete k;
                return nullptr;
            }
        }
        return k;
    }
    int number;
};

class MoodyBrain : public AIScript {
public:
    explicit MoodyBrain(Entity* e) : AIScript(e) {}
    AIScript* clone(Entity* e) override { return new MoodyBrain(e); }
    bool save(File* f) override {
        f->printf("\t\tmood %d\n", mood);
        return true;
    }
    // An unreadable mood line does not refuse the brain, unlike in CountingKind. It leaves -1,
    // which differs from both the default 7 and the 5 that block writes.
    static void* create(void* p) {
        AIScriptParams* ap = static_cast<AIScriptParams*>(p);
        MoodyBrain* b = new MoodyBrain(ap->entity);
        if (ap->stateFile) {
            const char* line = ap->stateFile->getLine();
            if (!line || std::sscanf(line, " mood %d", &b->mood) != 1)
                b->mood = -1;
        }
        return b;
    }
    int mood = 7;
};

// One entity state block as the world writes it.
std::string block(int id, const char* specific, const char* ai, int messages) {
    // The radius goes in as the whole number from FloatBits::signedOf, not as a decimal, and the
    // reader has to turn it back into exactly 2.5f.
    std::string s = "entity {\n\t" + std::to_string(id) +
                    " \t// handle\n\t1 \t// type\n\t3 \t// player\n"
                    "\t1 \t// collisionType\n\t" +
                    std::to_string(FloatBits::signedOf(2.5f)) + " \t// radius\n";
    // Player 3 alone gets 0.25, so a list read one place off would show. The label stands on the
    // first line, and the others still end in a blank before the line break.
    for (int p = 0; p < Entity::MAX_PLAYERS; ++p)
        s += "\t " + std::to_string(FloatBits::signedOf(p == 3 ? 0.25f : 1.0f)) +
             (p == 0 ? " \t// visibleTo\n" : " \n");
    s += "\tyes \t// acceptsMessages\n\t" + std::to_string(messages) + " \t// numMessages\n";
    // The messages differ in one number, 40 then 41, so a swapped or doubled message changes the
    // text.
    for (int m = 0; m < messages; ++m) {
        Message msg(Handle(-1, 4), 12, 40 + m, nullptr, 0);
        msg.parameters[0].bits = 99;
        char text[Message::SAVE_SIZE];
        msg.save(text);
        s += std::string("\t\t") + text + "\n";
    }
    s += "\tbody 0\n";
    // A null class name writes 0 for that part, without braces. The payloads 5 and 42 differ from
    // the defaults 7 and 0, so a reader that skipped them would be noticed.
    s += ai ? std::string("\taiScript ") + ai + " {\n\t\tmood 5\n\t}\n" : "\taiScript 0\n";
    s += "\tphysicsScript 0\n";
    s += specific ? std::string("\tspecific ") + specific + " {\n\t\tnumber 42\n\t}\n" : "\tspecific 0\n";
    s += "}\n\n";
    return s;
}

// The numbers are not checked against one another, which lets a caller build contradictory texts.
// A matching one is worldText(3, 6, 1, {0, 5, 0}, good): three slots, id 5 in the middle one, and
// one block.
std::string worldText(int slots, int freeId, int numObjects, const std::vector<int>& ids,
                      const std::string& blocks) {
    std::string s = "[World]\ncontainerSize " + std::to_string(slots) + "\nfreeId " + std::to_string(freeId) +
                    "\nnumObjects " + std::to_string(numObjects) + "\nids {\n";
    for (int id : ids)
        s += "\t" + std::to_string(id) + "\n";
    return s + "}\n[Entities]\n" + blocks;
}
} // namespace

class WorldStateTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ObjectFactory::instance()->registerClass("CountingKind", "SpecificEntity", &CountingKind::create);
        // The second name is the base class; the cases that put a brain in the kind's place, or
        // the reverse, expect the load to tell them apart.
        ObjectFactory::instance()->registerClass("MoodyBrain", "AIScript", &MoodyBrain::create);
        tree.write("save/readme.txt", "world states of the test\n");
    }
    // False means either that the file did not open or that the world failed to save. The file
    // ends with this call, so a test can read the text right after it.
    bool saveTo(const char* rel) {
        File f;
        if (!f.open(tree.path(rel).c_str(), File::WRITE, File::TEXT))
            return false;
        return world->save(&f);
    }
    bool loadFrom(const char* rel) {
        File f;
        return f.open(tree.path(rel).c_str(), File::READ, File::TEXT) && world->load(&f);
    }
};

TEST_F(WorldStateTest, AnEntityBlockReadAndWrittenBackIsIdentical) {
    const std::string text = block(17, "CountingKind", "MoodyBrain", 2);
    tree.write("save/one.txt", text);
    File in(tree.path("save/one.txt").c_str(), File::READ, File::TEXT);
    Entity* e = Entity::createFromState(&in);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getHandle().getId(), 17);
    EXPECT_EQ(e->getPlayer(), 3);
    EXPECT_EQ(e->getRadius(), 2.5f);
    EXPECT_EQ(e->getVisibility(3), 0.25f);
    EXPECT_EQ(e->getMessageCount(), 2);
    // The dynamic cast proves the class first; the static cast in the next check depends on it.
    ASSERT_NE(dynamic_cast<CountingKind*>(e->getSpecific()), nullptr);
    EXPECT_EQ(static_cast<CountingKind*>(e->getSpecific())->number, 42);
    ASSERT_NE(dynamic_cast<MoodyBrain*>(e->getAIScript()), nullptr);
    EXPECT_EQ(static_cast<MoodyBrain*>(e->getAIScript())->mood, 5);
    {
        // The inner scope closes the output before its text is read for the comparison.
        File out(tree.path("save/again.txt").c_str(), File::WRITE, File::TEXT);
        EXPECT_TRUE(e->saveState(&out));
    }
    EXPECT_EQ(tree.read("save/again.txt"), text);
    e->setState(Entity::DEAD);
    delete e;
}

TEST_F(WorldStateTest, TheWorldTextReadsBackToTheSameWorld) {
    EntityParams p;
    p.type = EntityType::SHIP;
    p.collisionType = Entity::SPHERE;
    p.acceptsMessages = true;
    p.specificClass = "CountingKind";
    p.aiScriptClass = "MoodyBrain";
    // Handles are kept instead of pointers because the load replaces the entities, and the handles
    // must resolve to the new ones.
    std::vector<Handle> handles;
    for (int i = 0; i < 4; ++i)
        handles.push_back(world->createEntity(&p, nullptr)->getHandle());
    // Three ships are changed in three different ways, so state that lands on the wrong ship is
    // noticed.
    world->getEntity(handles[1])->setVisibility(2, 0.1f);
    world->getEntity(handles[2])->receiveMessage(new Message(handles[0], 3, 9, nullptr, 0));
    static_cast<CountingKind*>(world->getEntity(handles[3])->getSpecific())->number = -8;
    tick();
    // A hole in the slot table: the entities after it keep their slots.
    world->getEntity(handles[0])->setState(Entity::DEAD);
    tick();
    ASSERT_TRUE(saveTo("save/world.txt"));
    // Comparing the second save with this text also covers fields that no check below names.
    const std::string first = tree.read("save/world.txt");
    EXPECT_NE(first.find("\tspecific CountingKind {"), std::string::npos);

    ASSERT_TRUE(loadFrom("save/world.txt"));
    // The load went into a world that still held the three ships; a count of 3, not 6, shows that
    // it replaces them.
    EXPECT_EQ(world->getNumEntities(nullptr), 3);
    EXPECT_EQ(world->getEntity(handles[0]), nullptr);
    for (int i = 1; i < 4; ++i)
        ASSERT_NE(world->getEntity(handles[std::size_t(i)]), nullptr) << i;
    EXPECT_EQ(world->getEntity(handles[1])->getVisibility(2), 0.1f);
    EXPECT_EQ(world->getEntity(handles[2])->getMessageCount(), 1);
    EXPECT_EQ(static_cast<CountingKind*>(world->getEntity(handles[3])->getSpecific())->number, -8);
    ASSERT_TRUE(saveTo("save/world2.txt"));
    EXPECT_EQ(tree.read("save/world2.txt"), first);
    // The loaded world ticks on.
    tick();
    EXPECT_EQ(world->getNumEntities(nullptr), 3);
    // Four creations brought the free id to 4, and neither the death nor the load sets it back.
    EXPECT_EQ(world->getFreeId(), 4);
}

TEST_F(WorldStateTest, DamagedWorldTextsAreRefused) {
    // The cases below vary this block or the header around it, so a refusal points to the one
    // thing that was changed.
    const std::string good = block(5, "CountingKind", nullptr, 0);
    struct Case {
        const char* what;
        std::string text;
        bool result;
    };
    // The lengths 15 and 9 in the replacements are those of "physicsScript 0" and "number 42" and
    // must change with these texts. Surplus ids are tolerated: the last case lists four for one
    // slot and still loads.
    const Case cases[] = {
        {"good", worldText(3, 6, 1, {0, 5, 0}, good), true},
        {"no size", "[World]\nfreeId 2\n[Entities]\n", false},
        {"size 0", worldText(0, 6, 0, {}, ""), false},
        {"huge size", worldText(2000000000, 6, 0, {}, ""), false},
        {"count differs", worldText(3, 6, 2, {0, 5, 0}, good), false},
        {"no count line", "[World]\ncontainerSize 3\nids {\n}\n[Entities]\n" + good, false},
        {"cut block", worldText(3, 6, 1, {0, 5, 0}, good.substr(0, good.size() / 2)), false},
        {"unknown kind", worldText(3, 6, 1, {0, 5, 0}, block(5, "NoSuchKind", nullptr, 0)), false},
        {"a brain as the kind", worldText(3, 6, 1, {0, 5, 0}, block(5, "MoodyBrain", nullptr, 0)), false},
        {"a kind as the brain", worldText(3, 6, 1, {0, 5, 0}, block(5, nullptr, "CountingKind", 0)), false},
        {"a kind as the physics script",
         worldText(
             3, 6, 1, {0, 5, 0},
             std::string(good).replace(good.find("physicsScript 0"), 15, "physicsScript CountingKind {\n}")),
         false},
        {"kind refuses",
         worldText(3, 6, 1, {0, 5, 0}, std::string(good).replace(good.find("number 42"), 9, "x")), false},
        {"too many ids", worldText(1, 6, 1, {5, 7, 8, 9}, good), true},
    };
    // The cases share one world, so a refused load must leave it fit for the next one; the last
    // case has to succeed after a row of refusals.
    for (const Case& c : cases) {
        tree.write("save/case.txt", c.text);
        EXPECT_EQ(loadFrom("save/case.txt"), c.result) << c.what;
        if (c.result) {
            // Index -1 asks for the entity by id alone, so the check does not depend on the slot.
            Handle h(-1, 5);
            Entity* e = world->getEntity(h);
            ASSERT_NE(e, nullptr) << c.what;
            EXPECT_EQ(e->getPlayer(), 3);
        }
    }
}
