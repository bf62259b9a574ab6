/*
 * Checks how object files of versions 10 and 11 become graphics objects with geometry, detail
 * levels, material, textures and shader parameters. A recording shader manager hands out shaders
 * that log each texture call, so a test can see what the object asked for and in which order.
 * Further tests follow the shared geometry and textures: objects and clones each hold them, and a
 * purge may free them only after the last holder is gone. The rest covers broken files, names that
 * lead outside the game and the bounds of a character's body.
 */
#include "GraphicsFixtures.h"
#include "RunTree.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IShader.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/body/Body.h"
#include "graphics/memory/MemoryRenderer.h"
#include "graphics/shader/Parameter.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> boxes;
// Keeps caption and text together so a test can compare a whole box as one string, and answers OK
// so that loading continues.
int recordBox(const char* text, const char* caption, int) {
    boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
}

// A shader with a fixed set of parameters that records the textures it is asked to load.
class RecordingShader : public IShader {
public:
    // Without a base parameter the visit of a version 10 object reaches the others.
    explicit RecordingShader(bool withBase = true) {
        // The order matters: listParameters hands parameters out as they were added, so colorMap
        // is met before baseTex and baseTex is the last base texture.
        add(PT_VECTOR, "glow", 0);
        if (withBase) {
            add(PT_TEXTURE, "colorMap", 2);
            add(PT_TEXTURE, "baseTex", 2);
        }
        add(PT_TEXTURE, "normalMap", 6);
        add(PT_TEXTURE, "phong", 7);
        add(PT_VECTOR, "fixed", 0)->setEditable(false);
    }
    ~RecordingShader() override {
        for (Parameter* p : owned)
            delete p;
    }
    Parameter* getParameter(const char* n) override {
        for (Parameter* p : owned)
            if (std::strcmp(p->getName(), n) == 0)
                return p;
        return nullptr;
    }
    Parameter* getParameter(int i) override {
        // An index outside the list gives null, so a caller may count up until nothing comes back.
        return i >= 0 && i < (int)owned.size() ? owned[(size_t)i] : nullptr;
    }
    void listParameters(int type, std::list<Parameter*>& out) override {
        // Matches are appended and the list is not emptied first, so a caller should pass in an
        // empty one.
        for (Parameter* p : owned)
            if (p->getType() == type)
                out.push_back(p);
    }
    // The new shader has its base parameters even if this one was built without them, and it takes
    // over no values. Whatever a clone's shader shows must have been set on it afterwards.
    IShader* instance(GraphicsObject*) override { return new RecordingShader(); }
    void setTexture(Parameter* p, ResourceHandle<ITexture> t) override {
        p->setTexture(t);
        log.push_back(std::string("set ") + p->getName());
    }
    // Really loads through the texture manager, so the parameter gets a usable handle. The hint is
    // logged as a whole number to keep the expected strings simple.
    void loadTexture(Parameter* p, const char* n, float hint) override {
        p->setTexture(ITextureManager::manager->load(n, true, true));
        log.push_back(std::string("load ") + p->getName() + " " + n + " " + std::to_string((int)hint));
    }
    std::vector<std::string> log;

private:
    // The shader owns what is created here and deletes it in its destructor, so a Parameter
    // pointer is good only as long as its shader.
    Parameter* add(ParameterType type, const char* n, int texType) {
        Parameter* p = new Parameter(type, 4);
        p->setName(n);
        p->setTexType(texType);
        owned.push_back(p);
        return p;
    }
    std::vector<Parameter*> owned;
};

// Notes each shader name it is asked for and keeps a pointer to the newest shader without owning
// it. The name "nobase" selects a shader without base textures.
class RecordingShaders : public IShaderManager {
public:
    IShader* createShader(const char* n, GraphicsObject*) override {
        names.push_back(n);
        last = new RecordingShader(std::strcmp(n, "nobase") != 0);
        return last;
    }
    std::vector<std::string> names;
    RecordingShader* last = nullptr;
};

const std::vector<GeombStream> POS = {{"pos", {0, 0, 0, 1, 0, 0, 0, 1, 0}}};

class GraphicsObjects : public ::testing::Test {
protected:
    void SetUp() override {
        boxes.clear();
        old = platform::setMessageBoxHandler(recordBox);
        // Six indices, two triangles, so a detail level with a single triangle has an index ratio
        // of 1 / 2.
        tree.write("data/obj/ship.geomb", makeGeomb(3, POS, {0, 1, 2, 2, 1, 0}));
        std::string pixels(4 * 4 * 4, '\x40');
        tree.write("data/obj/hull.dds", makeDds(4, 4, 1, {0x40, "", 32}, pixels));
        tree.write("data/obj/hull_bump.dds", makeDds(4, 4, 1, {0x40, "", 32}, pixels));
        tree.write("data/obj/x.dds", makeDds(4, 4, 1, {0x40, "", 32}, pixels));
    }
    void TearDown() override { platform::setMessageBoxHandler(old); }

    std::unique_ptr<GraphicsObject> load(const std::string& rel, const std::string& text) {
        // The file is written anew on each call, so loading the same name again reads the text
        // given last. The returned object belongs to the caller.
        tree.write("data/obj/" + rel, text);
        return std::unique_ptr<GraphicsObject>(GraphicsObject::create(("../data/obj/" + rel).c_str()));
    }
    // The count is passed apart from the parameter lines so that a test can announce more lines
    // than the file has. The six numbers after the name are the bounds, lowest corner first, and
    // the 12 is the shininess.
    static std::string v11(const std::string& name, const std::string& params, int count) {
        return "gobj 11\n" + name +
               "\n-1 -2 -3 1 2 3\n\t../data/obj/ship.geomb\n0.1 0.2 0.3 1\n0.5 0.5 0.5 1\n"
               "1 1 1 1\n0 0 0 0\n12\nfancy\n" +
               std::to_string(count) + "\n" + params;
    }

    RunTree tree;
    // Has to stand before the renderer, which is built from this pointer: members are initialised
    // in the order they are declared.
    RecordingShaders* shaders = new RecordingShaders();
    MemoryRenderer renderer{nullptr, nullptr, shaders};
    platform::MessageBoxHandler old = nullptr;
};

TEST_F(GraphicsObjects, Version11ReadsMaterialLevelsAndParameters) {
    // Levels are found by file name, the geometry's own name with _lod0, _lod1 and so on. There is
    // no _lod2 here, so the count ends at two.
    tree.write("data/obj/ship_lod0.geomb", makeGeomb(3, POS, {0, 1, 2}));
    tree.write("data/obj/ship_lod1.geomb", "broken");
    // A line of an unknown kind sets neither value nor texture, yet is applied.
    auto g = load("ship.gobj", v11("ship",
                                   "x\tglow\t7 7 7 7\n"
                                   "v\tglow\t1 2 3 4\n"
                                   "t\tbase\t../data/obj/x.dds\n"
                                   "t\tbaseTex\t../data/obj/hull.dds\n"
                                   "t\tnormalMap_Hilo8\t../data/obj/hull_bump.dds\n"
                                   "v\tfixed\t9 9 9 9\n"
                                   "v\tmissing\t1 1 1 1\n",
                                   7));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->getVersion(), 11);
    EXPECT_STREQ(g->getName(), "ship");
    EXPECT_EQ(g->numVertices(), 3);
    EXPECT_EQ(g->numIndices(), 2);
    // The box measures 2 by 4 by 6, and the radius is half its diagonal: sqrt(56) / 2, about 3.74.
    EXPECT_FLOAT_EQ(g->getMaxBounds()->radius, std::sqrt(2.0f * 2 + 4 * 4 + 6 * 6) / 2);
    EXPECT_FLOAT_EQ(g->getBounds()->centre[1], 0.0f);
    EXPECT_FLOAT_EQ(g->getMaterial()->ambient[2], 0.3f);
    EXPECT_FLOAT_EQ(g->getMaterial()->shininess, 12.0f);
    ASSERT_EQ(g->getNumLOD(), 2);
    // One triangle in the level against two in the full geometry.
    EXPECT_FLOAT_EQ(g->getLOD(0)->indexRatio, 0.5f);
    // A level that fails to load still counts, with nothing in it.
    EXPECT_FLOAT_EQ(g->getLOD(1)->indexRatio, 0.0f);
    EXPECT_TRUE(g->getLOD(1)->geometry.isNull());
    EXPECT_EQ(g->getLOD(2), nullptr);

    ASSERT_EQ(shaders->names, std::vector<std::string>{"fancy"});
    // All seven lines are kept, even those that match no parameter or may not be changed. Old
    // names are translated on reading: "base" is stored as colorMap, and normalMap_Hilo8 reaches
    // the shader as normalMap.
    ASSERT_EQ(g->getShadingParams().size(), 7u);
    EXPECT_STREQ(g->getShadingParams()[2].name, "colorMap");
    EXPECT_STREQ(g->getShadingParams()[3].name, "baseTex");
    RecordingShader* s = shaders->last;
    ASSERT_EQ(g->shader(), s);
    const float* glow = s->getParameter("glow")->getFloatv();
    EXPECT_EQ(std::vector<float>(glow, glow + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(s->getParameter("fixed")->getFloat(), 0.0f) << "not editable";
    EXPECT_EQ(s->log, (std::vector<std::string>{"load colorMap ../data/obj/x.dds 0",
                                                "load baseTex ../data/obj/hull.dds 0",
                                                "load normalMap ../data/obj/hull_bump.dds 0"}));
    // The texture of the last base parameter becomes the object's.
    EXPECT_EQ(g->getTexHandle(), s->getParameter("baseTex")->getTexture());
    EXPECT_FALSE(g->getTexHandle().isNull());
}

TEST_F(GraphicsObjects, Version10FeedsItsTextureToTheShader) {
    // A version 10 file names one texture and one shader, followed by the bounds; it has no
    // material and no parameter lines.
    auto g = load("hull.gobj",
                  "gobj 10\nhull\n\t../data/obj/ship.geomb\n../data/obj/hull.dds\nplain\n0 0 0 2 2 2\n");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->getVersion(), 10);
    EXPECT_FLOAT_EQ(g->getBounds()->centre[0], 1.0f);
    // No _lod files are written in this test, so there are no levels.
    EXPECT_EQ(g->getNumLOD(), 0);
    ASSERT_FALSE(g->getTexHandle().isNull());
    RecordingShader* s = shaders->last;
    ASSERT_NE(s, nullptr);
    // colorMap takes the texture and ends the visit.
    EXPECT_EQ(s->log, std::vector<std::string>{"set colorMap"});
    EXPECT_EQ(s->getParameter("colorMap")->getTexture(), g->getTexHandle());

    // A bump parameter takes the texture's "_bump.dds" sibling; a lookup one its table.
    auto bumpy =
        load("bumpy.gobj",
             "gobj 10\nbumpy\n\t../data/obj/ship.geomb\n../data/obj/hull.dds\nnobase\n0 0 0 2 2 2\n");
    ASSERT_TRUE(bumpy);
    // Without base textures nothing ends the visit early, so it gets as far as both remaining
    // texture parameters. The 100 is the hint passed with the lookup table.
    EXPECT_EQ(shaders->last->log, (std::vector<std::string>{"set normalMap", "load phong phongLookup 100"}));
    ITexture* bump =
        ITextureManager::manager->getResource(shaders->last->getParameter("normalMap")->getTexture());
    ASSERT_NE(bump, nullptr);
    EXPECT_STREQ(bump->getName(), "../data/obj/hull_bump.dds");

    // A dash in place of the texture name means that there is none.
    auto none = load("bare.gobj", "gobj 10\nbare\n\t../data/obj/ship.geomb\n-\nplain\n0 0 0 2 2 2\n");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->getTexHandle().isNull());
}

TEST_F(GraphicsObjects, BadFilesReportAndKeepWhatWasRead) {
    // An empty box means that the message is not checked. Parameter lines need exactly three
    // fields separated by tabs, so both two and four are errors.
    struct Case {
        const char* what;
        std::string file;
        std::string box;
        bool geometry;
    } cases[] = {
        {"wrong version", "gobj 12\nx\n", "GOBJ loading error: Wrong version of GOBJ file", false},
        {"parameter with two fields", v11("p2", "v\tglow\n", 1),
         "GOBJ read error: Error reading shading parameters from GOBJ file : ../data/obj/case.gobj", false},
        {"parameter with four fields", v11("p4", "v\tglow\t1\t2\n", 1),
         "GOBJ read error: Error reading shading parameters from GOBJ file : ../data/obj/case.gobj", false},
        {"file ends before its parameters", v11("p0", "", 3),
         "GOBJ read error: Error reading shading parameters from GOBJ file : ../data/obj/case.gobj", false},
        {"missing geometry", "gobj 10\nlost_no_render_x\n\t../data/obj/none.geomb\n-\nplain\n0 0 0 1 1 1\n",
         "", false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        auto g = load("case.gobj", c.file);
        // Even a file that fails to read gives an object; it is the missing geometry that shows
        // the failure.
        ASSERT_TRUE(g) << c.what;
        EXPECT_EQ(g->getReadOnlyGeom() != nullptr, c.geometry) << c.what;
        if (!c.box.empty()) {
            ASSERT_FALSE(boxes.empty()) << c.what;
            EXPECT_EQ(boxes[0], c.box) << c.what;
        }
    }
    // What was read stays: the name, the bounds and the no_render rule.
    auto lost = load("lost.gobj", cases[4].file);
    EXPECT_STREQ(lost->getName(), "lost_no_render_x");
    EXPECT_FALSE(lost->isDrawable());
    // The bounds come after the geometry in the file, so finding them here shows that reading went
    // on past the geometry that could not be loaded.
    EXPECT_FLOAT_EQ(lost->getBounds()->max[0], 1.0f);

    boxes.clear();
    // A wrong extension, an absent file and a null name give no object at all, unlike the broken
    // files above.
    EXPECT_FALSE(load("ship.gobjx", "gobj 10\n"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: Wrong file extension : gobjx\n");
    EXPECT_EQ(GraphicsObject::create("../data/obj/absent.gobj"), nullptr);
    EXPECT_EQ(GraphicsObject::create((const char*)nullptr), nullptr);
}

TEST_F(GraphicsObjects, ObjectsLoadedApartShareTheirGeometryAlike) {
    tree.write("data/obj/ship_lod0.geomb", makeGeomb(3, POS, {0, 1, 2}));
    std::vector<std::unique_ptr<GraphicsObject>> ships;
    for (int i = 0; i < 3; ++i)
        ships.push_back(load("ship.gobj", v11("ship", "", 0)));
    // The indices are noted now because the handles go away with their objects, while the slots
    // can still be asked about later.
    const int main = ships[0]->getGeomHandle().getIndex();
    const int level = ships[0]->getLOD(0)->geometry.getIndex();
    EXPECT_EQ(ships[2]->getGeomHandle().getIndex(), main);
    GeomDataManager& m = *GeomDataManager::manager;
    // The later objects go first. If they did not count as holders in the same way as the first
    // one, the purge would free geometry that is still in use, or keep it for good.
    ships[1].reset();
    ships[2].reset();
    m.deleteUnusedResources();
    EXPECT_NE(m.getResourceByIndex(main), nullptr) << "the first object still draws it";
    EXPECT_NE(m.getResourceByIndex(level), nullptr);
    ships[0].reset();
    m.deleteUnusedResources();
    EXPECT_EQ(m.getResourceByIndex(main), nullptr);
    EXPECT_EQ(m.getResourceByIndex(level), nullptr);
}

TEST_F(GraphicsObjects, LevelSelection) {
    tree.write("data/obj/ship_lod0.geomb", makeGeomb(3, POS, {0, 1, 2}));
    tree.write("data/obj/ship_lod1.geomb", makeGeomb(3, POS, {0, 1, 2}));
    tree.write("data/obj/ship_lod2.geomb", makeGeomb(3, POS, {0, 1, 2}));
    auto g = load("ship.gobj", v11("ship", "", 0));
    ASSERT_EQ(g->getNumLOD(), 3);
    std::unique_ptr<GraphicsObject> bare(GraphicsObject::create());
    // A level beyond the end is cut to the last one, so 5 becomes 2 with three levels. An object
    // without levels stays at 0 whatever is asked.
    struct Case {
        GraphicsObject* object;
        int asked;
        int level;
    } cases[] = {{g.get(), 5, 2}, {g.get(), 2, 2}, {g.get(), 0, 0}, {bare.get(), 3, 0}, {bare.get(), 0, 0}};
    for (const Case& c : cases) {
        c.object->setLODLevel(c.asked);
        EXPECT_EQ(c.object->getLODLevel(), c.level) << c.asked;
    }
}

TEST_F(GraphicsObjects, ClonesKeepSharedGeometryAcrossAPurge) {
    tree.write("data/obj/ship_lod0.geomb", makeGeomb(3, POS, {0, 1, 2}));
    auto original = load("ship.gobj", v11("ship", "v\tglow\t1 2 3 4\n", 1));
    // The geometry has to be present before cloning, or the purge checks further down would prove
    // nothing.
    ASSERT_NE(original->getReadOnlyGeom(), nullptr);
    GeomDataManager& m = *GeomDataManager::manager;
    const int main = original->getGeomHandle().getIndex();
    const int level = original->getLOD(0)->geometry.getIndex();
    original->setLODLevel(1);

    std::unique_ptr<GraphicsObject> a(original->clone(nullptr));
    std::unique_ptr<GraphicsObject> b(original->clone(nullptr));
    EXPECT_EQ(b->getLODLevel(), 0);
    EXPECT_EQ(b->getGeomHandle().getIndex(), main);
    ASSERT_NE(b->shader(), nullptr);
    EXPECT_NE(b->shader(), original->shader());
    // The clone has a shader of its own that starts without this value, so the stored parameter
    // line must have been applied again.
    EXPECT_FLOAT_EQ(static_cast<RecordingShader*>(b->shader())->getParameter("glow")->getFloatv()[3], 4.0f);

    // The original goes as well, which leaves b as the only holder. Its clone must therefore hold
    // the geometry and the level in its own right and not borrow them.
    a.reset();
    original.reset();
    m.deleteUnusedResources();
    EXPECT_NE(m.getResourceByIndex(main), nullptr) << "the last clone still draws it";
    EXPECT_NE(m.getResourceByIndex(level), nullptr);

    b.reset();
    m.deleteUnusedResources();
    EXPECT_EQ(m.getResourceByIndex(main), nullptr) << "nobody uses it any more";
    EXPECT_EQ(m.getResourceByIndex(level), nullptr);
}

TEST_F(GraphicsObjects, Version10TexturesAreGivenBackSoAPurgeFreesThem) {
    // The same text is loaded twice and cloned once, giving three holders of one texture: two that
    // loaded it by name and one that copied the handle.
    const std::string hull =
        "gobj 10\nhull\n\t../data/obj/ship.geomb\n../data/obj/hull.dds\nplain\n0 0 0 2 2 2\n";
    auto first = load("hull.gobj", hull);
    auto second = load("hull.gobj", hull);
    std::unique_ptr<GraphicsObject> copy(first->clone(nullptr));
    const int texture = first->getTexHandle().getIndex();
    ASSERT_GE(texture, 0);
    EXPECT_EQ(second->getTexHandle().getIndex(), texture);
    ITextureManager& m = *ITextureManager::manager;
    first.reset();
    second.reset();
    m.deleteUnusedResources();
    EXPECT_NE(m.getResourceByIndex(texture), nullptr) << "the clone still draws it";
    copy.reset();
    m.deleteUnusedResources();
    EXPECT_EQ(m.getResourceByIndex(texture), nullptr);
}

TEST_F(GraphicsObjects, FileNamesLeavingTheGameAreRefused) {
    // Outside names are refused before anything opens them: the geometry
    // fails the load, a texture or shader name is left empty.
    const std::string back = "../" + std::filesystem::path(tree.root()).filename().string();
    auto far =
        load("far.gobj", "gobj 10\nfar\n\t../" + back + "/data/obj/ship.geomb\n-\nplain\n0 0 0 2 2 2\n");
    ASSERT_TRUE(far);
    EXPECT_EQ(far->getReadOnlyGeom(), nullptr);
    // Both the texture and the shader are absolute paths. The object keeps its geometry, and the
    // shader manager is still asked for a shader, but with an empty name.
    auto v10 =
        load("v10.gobj", "gobj 10\nv10\n\t../data/obj/ship.geomb\n/etc/hostname\n/etc/passwd\n0 0 0 2 2 2\n");
    ASSERT_TRUE(v10);
    EXPECT_NE(v10->getReadOnlyGeom(), nullptr);
    EXPECT_TRUE(v10->getTexHandle().isNull());
    EXPECT_EQ(shaders->names.back(), "");
    auto named = load("v11.gobj", v11("v11", "t\tbaseTex\t../" + back + "/data/obj/x.dds\n", 1));
    ASSERT_TRUE(named);
    // An empty log means that the shader was not even asked to load the texture.
    EXPECT_TRUE(shaders->last->log.empty());
    EXPECT_TRUE(shaders->last->getParameter("baseTex")->getTexture().isNull());
    // The texture manager itself refuses them too, whoever asks.
    EXPECT_TRUE(ITextureManager::manager->load("/etc/hostname", true, true).isNull());
    EXPECT_TRUE(
        ITextureManager::manager->load(("../" + back + "/data/obj/x.dds").c_str(), true, true).isNull());
    // The counter-check: the same x.dds loads when it is named the usual way.
    EXPECT_FALSE(ITextureManager::manager->load("../data/obj/x.dds", true, true).isNull());
}

} // namespace

namespace {

TEST_F(GraphicsObjects, CharacterBoundsStandOnTheRootBone) {
    // The same object in a character's folder and in another: only the
    // character's bounds are moved by its root bone's initial position.
    for (const char* folder : {"characters/hero", "props/crate"}) {
        const std::string dir = std::string("data/") + folder + "/";
        tree.write(dir + "b.body", "b.skel\nnone\nnone\nb.graph\nnone\n");
        // The bone stands at 1 2 3 with no rotation, three different numbers, so a mix-up of the
        // axes would show.
        tree.write(dir + "b.skel", "VER 3\n1\nbone\n0\n-1\n0\n1 2 3 1 0 0 0\n0\nend\n");
        tree.write(dir + "b.graph", "1\ngraphicsSector\n0\n\t../data/obj/hull.gobj\n1\n0\nend\n");
        // Called for the file it writes, which b.graph names; the object it returns is dropped at
        // once.
        load("hull.gobj", "gobj 10\nhull\n\t../data/obj/ship.geomb\n-\nplain\n0 0 0 2 2 2\n");
        std::unique_ptr<Body> body(
            Body::loadBody(("../" + dir.substr(0, dir.size() - 1)).c_str(), "b.body", true));
        ASSERT_TRUE(body) << folder;
        ASSERT_EQ(body->getNumGraphObjs(), 1) << folder;
        const Bounds* b = body->getGraphicsObject(0)->getBounds();
        const bool character = std::strstr(folder, "characters") != nullptr;
        // The bone's position is subtracted from the box of 0 to 2: the lowest y becomes 0 - 2 =
        // -2 and the highest z 2 - 3 = -1.
        EXPECT_FLOAT_EQ(b->min[1], character ? -2.0f : 0.0f) << folder;
        EXPECT_FLOAT_EQ(b->max[2], character ? -1.0f : 2.0f) << folder;
        // The largest bounds have to move along with the others: the centre in x goes from 1 to 1
        // - 1 = 0.
        EXPECT_FLOAT_EQ(body->getGraphicsObject(0)->getMaxBounds()->centre[0], character ? 0.0f : 1.0f)
            << folder;
    }
}

} // namespace
