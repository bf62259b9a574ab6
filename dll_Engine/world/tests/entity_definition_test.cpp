/*
 * Checks how an entity is built from a definition text, whose lines are read strictly in order:
 * type, collision type, scaling, messages, realm, kind, brain, body, sounds, and then whatever the
 * kind reads for itself. define writes the text into the run tree and builds an entity straight
 * from it, while getPrototype reaches the same file through the catalog. A definition is refused
 * as a whole, with a null result, when a needed line or part is missing.
 */
#include "WorldFixture.h"

#include "foundation/File.h"
#include "world/EntityDefinition.h"

#include <cstdio>

namespace {
// A kind that takes the rest of its definition file as its own.
class DefinedKind : public SpecificEntity {
public:
    explicit DefinedKind(Entity* e) : SpecificEntity(e) {}
    SpecificEntity* clone(Entity* e) override {
        DefinedKind* k = new DefinedKind(e);
        k->speed = speed;
        return k;
    }
    bool saveState(File*) override { return true; }
    static void* create(void* p) {
        SpecificParams* sp = static_cast<SpecificParams*>(p);
        DefinedKind* k = new DefinedKind(sp->entity);
        if (sp->definitionFile) {
            // The file already stands behind the common lines, so this is the first line of the
            // kind's own. Without a readable speed the kind returns null, and the whole entity is
            // refused; without a file the speed stays 0.
            const char* line = sp->definitionFile->getLine();
            if (!line || std::sscanf(line, "speed %d", &k->speed) != 1) {
                delete k;
                return nullptr;
            }
        }
        return k;
    }
    int speed = 0;
};

const char* const SKEL = "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n0\n}\n";
const char* const PHYS = "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n";
} // namespace

class EntityDefinitionTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "../worlds/w");
        // The same body is put under both roots, so that "local hull" and "global hull" can each
        // be found.
        for (const char* root : {"worlds/w", "data"}) {
            const std::string folder = std::string(root) + "/resources/bodies/hull/";
            tree.write(folder + "hull.body", "hull.skel\nhull.phys\nnone\nnone\nnone\n");
            tree.write(folder + "hull.skel", SKEL);
            tree.write(folder + "hull.phys", PHYS);
        }
        ObjectFactory::instance()->registerClass("DefinedKind", "SpecificEntity", &DefinedKind::create);
        // A class of another role whose factory makes something else.
        ObjectFactory::instance()->registerClass("NotAKind", "IRenderer", [](void*) -> void* {
            static char notAnEntity[64];
            // The bytes hold no object, and using them as a component would be undefined behavior.
            // The rows naming this class expect a refusal, which has to rest on the role it was
            // registered under.
            return notAnEntity;
        });
        // Without a create hook, the catalog makes its prototype from the definition file named
        // below.
        World::catalog.create = nullptr;
        World::catalog.definitionFile = [](int) { return "../worlds/w/objects/entities/scout.ent"; };
        addPrototype("scout", EntityParams());
    }
    Entity* define(const std::string& text) {
        tree.write("worlds/w/objects/entities/scout.ent", text);
        // The path is in capitals while the file was written in lower case: the lookup must ignore
        // case.
        return world->createEntityFromDef("scout", "../worlds/w/objects/entities/SCOUT.ENT");
    }
    // An entity from createEntityFromDef belongs to the test, which deletes it itself.
    static void drop(Entity* e) {
        e->setState(Entity::DEAD);
        delete e;
    }
};

TEST_F(EntityDefinitionTest, APrototypeFromItsDefinition) {
    Entity* e =
        define("1\n1\n2.5\nyes\n4\nDefinedKind\nRecordingBrain\nlocal hull\nglobal engines\nspeed 12\n");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getType(), 1u);
    EXPECT_EQ(e->getCollisionType(), 1);
    EXPECT_EQ(e->getProtoScaling(), 2.5f);
    EXPECT_TRUE(e->acceptsMessages());
    EXPECT_EQ(e->getRealm(), 4);
    // No line of the definition sets the player, so it stays at -1.
    EXPECT_EQ(e->getPlayer(), -1);
    EXPECT_STREQ(e->getProtoName(), "scout");
    EXPECT_STREQ(e->getBodyPath(), "../worlds/w/resources/bodies/hull");
    EXPECT_TRUE(e->hasBody());
    // For sounds only the name is kept, while the body path above includes its root.
    EXPECT_STREQ(e->getSoundsPath(), "engines");
    ASSERT_NE(dynamic_cast<DefinedKind*>(e->getSpecific()), nullptr);
    EXPECT_EQ(static_cast<DefinedKind*>(e->getSpecific())->speed, 12);
    EXPECT_NE(e->getAIScript(), nullptr);
    // The definition stays on disk, and the catalog reads it again below.
    drop(e);

    // Through the catalog, as every prototype is made.
    Entity* proto = world->getPrototype("scout", false);
    ASSERT_NE(proto, nullptr);
    EXPECT_TRUE(proto->isPrototype());
}

TEST_F(EntityDefinitionTest, DefinitionLineRules) {
    struct Case {
        const char* text;
        bool made;
        bool messages, body;
        const char* sounds;
    };
    // Capital YES does not turn messages on, though None and NONE both mean no class. The type may
    // be hexadecimal but not a word. An unknown root such as "elsewhere" only leaves the body or
    // sounds out, whereas a known root with a missing body refuses the entity. DefinedKind fails
    // here for lack of its speed line, and a text that ends before the sounds line fails too.
    const Case cases[] = {
        {"0x2000\n0\n1\nYES\n0\nNone\nNONE\nglobal hull\nnone none\n", true, false, true, ""},
        {"2\n0\n1\nno\n0\nnone\nnone\nelsewhere hull\nelsewhere bang\n", true, false, false, ""},
        {"2\n0\n1\nyes\n0\nnone\nnone\nlocal missing\nlocal bang\n", false, false, false, ""},
        {"2\n0\n1\nyes\n0\nNoSuchKind\nnone\nlocal hull\nlocal bang\n", false, false, false, ""},
        {"2\n0\n1\nyes\n0\nDefinedKind\nnone\nlocal hull\nlocal bang\n", false, false, false, ""},
        // Classes of another kind: a brain as the kind, a kind as the brain.
        {"2\n0\n1\nyes\n0\nRecordingBrain\nnone\nlocal hull\nnone none\n", false, false, false, ""},
        {"2\n0\n1\nyes\n0\nnone\nRecordingKind\nlocal hull\nnone none\n", false, false, false, ""},
        {"2\n0\n1\nyes\n0\nNotAKind\nnone\nlocal hull\nnone none\n", false, false, false, ""},
        {"2\n0\n1\nyes\n0\nnone\nNotAKind\nlocal hull\nnone none\n", false, false, false, ""},
        {"2\n0\n1\nyes\n0\nnone\nnone\nlocal hull\n", false, false, false, ""},
        {"ship\n0\n1\nyes\n0\nnone\nnone\nlocal hull\nlocal bang\n", false, false, false, ""},
        {"", false, false, false, ""},
    };
    for (const Case& c : cases) {
        Entity* e = define(c.text);
        EXPECT_EQ(e != nullptr, c.made) << c.text;
        if (!e)
            continue;
        EXPECT_EQ(e->acceptsMessages(), c.messages) << c.text;
        EXPECT_EQ(e->hasBody(), c.body) << c.text;
        EXPECT_STREQ(e->getSoundsPath(), c.sounds) << c.text;
        drop(e);
    }
    EXPECT_EQ(world->createEntityFromDef("scout", "../worlds/w/objects/entities/none.ent"), nullptr);
    char out[64];
    // Root names ignore case, and an unknown one gives null.
    EXPECT_STREQ(EntityDefinition::rootPath(out, sizeof out, "Global"), "../data");
    EXPECT_STREQ(EntityDefinition::rootPath(out, sizeof out, "LOCAL"), "../worlds/w");
    EXPECT_EQ(EntityDefinition::rootPath(out, sizeof out, "remote"), nullptr);
}
