#include "AssetGen.h"
#include "Fonts.h"
#include "Picture.h"
#include "SimFramework.h"
#include "foundation/File.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GeometryData.h"
#include "graphics/AnimationController.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "graphics/memory/MemoryRenderer.h"
#include "graphics/shader/ShaderDef.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> generatedList() {
    std::vector<std::string> files;
    std::istringstream in(readAll(fs::path(VX_SOURCE_DIR) / "data/generated.txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            files.push_back(line);
    return files;
}

std::vector<std::string> withExtension(const std::string& ext) {
    std::vector<std::string> out;
    for (const std::string& f : generatedList())
        if (fs::path(f).extension() == ext)
            out.push_back(f);
    return out;
}

// What the build put into data/ is what the generator writes now, byte for
// byte: a stale or hand-edited file, or a generator that is not
// deterministic, shows here.
TEST(GeneratedArt, DataHoldsWhatTheGeneratorWritesNow) {
    fs::path scratch = fs::temp_directory_path() / ("vx_assetgen_" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    Output out(scratch.string());
    ASSERT_TRUE(generateAssets(out));
    std::vector<std::string> listed = generatedList();
    EXPECT_EQ(listed.size() + 1, out.written().size()); // the list does not list itself
    for (const std::string& rel : out.written()) {
        std::string fresh = readAll(scratch / rel), built = readAll(fs::path(VX_SOURCE_DIR) / rel);
        EXPECT_FALSE(fresh.empty()) << rel;
        EXPECT_TRUE(fresh == built) << rel << " differs from what the generator writes; rebuild";
    }
    fs::remove_all(scratch);
}

// The encoder's rows come out of our reader the way up it stores them: the
// file's top row last.
TEST(GeneratedArt, DdsEncodingReadsBackThroughOurReader) {
    RunTree tree;
    Picture p(4, 2);
    p.set(0, 0, 1, 0, 0, 1);    // top left red
    p.set(3, 1, 0, 0, 1, 0.5f); // bottom right blue, half transparent
    for (DdsKind kind : {DdsKind::BGRA32, DdsKind::BGR24, DdsKind::LUMINANCE_ALPHA}) {
        tree.write("p.dds", encodeDds(p, kind, true));
        Image img;
        ASSERT_TRUE(img.load(tree.path("p.dds").c_str()));
        EXPECT_EQ(img.getWidth(), 4);
        EXPECT_EQ(img.getHeight(), 2);
        EXPECT_EQ(img.getNumMipmaps(), 3);
        const uint8_t* d = img.getData();
        if (kind == DdsKind::BGRA32) {
            // Memory row 0 is the picture's bottom row.
            EXPECT_EQ(d[3 * 4 + 0], 255); // blue of (3, bottom)
            EXPECT_EQ(d[3 * 4 + 3], 128);
            EXPECT_EQ(d[4 * 4 + 2], 255); // red of (0, top)
        } else if (kind == DdsKind::BGR24) {
            EXPECT_EQ(d[3 * 3 + 0], 255);
            EXPECT_EQ(d[4 * 3 + 2], 255);
        } else {
            EXPECT_EQ(d[3 * 2 + 1], 128);
            EXPECT_EQ(d[4 * 2 + 0], 85);
        }
    }
}

uint32_t u32At(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}

// The splash and the icon are 24-bit bitmaps whose sizes agree with their
// headers; the splash is 512 x 256. Rows are stored bottom up and padded.
TEST(GeneratedArt, BitmapsAre24BitWithTheirSizes) {
    struct Case {
        const char* rel;
        uint32_t width, height;
    };
    for (const Case& c : {Case{"data/bitmaps/111.bmp", 512, 256}, Case{"data/bitmaps/102.bmp", 32, 32}}) {
        std::string b = readAll(fs::path(VX_SOURCE_DIR) / c.rel);
        ASSERT_GT(b.size(), 54u) << c.rel;
        EXPECT_EQ(b.substr(0, 2), "BM") << c.rel;
        EXPECT_EQ(u32At(b, 2), b.size()) << c.rel;
        EXPECT_EQ(u32At(b, 18), c.width) << c.rel;
        EXPECT_EQ(u32At(b, 22), c.height) << c.rel;
        EXPECT_EQ(static_cast<uint8_t>(b[28]), 24) << c.rel;
        EXPECT_EQ(b.size(), 54u + ((c.width * 3 + 3) & ~3u) * c.height) << c.rel;
    }
    // The bottom row comes first: a picture red at the top, blue below.
    Picture p(3, 2);
    p.set(0, 0, 1, 0, 0);
    p.set(0, 1, 0, 0, 1);
    std::string b = encodeBmp(p);
    ASSERT_EQ(b.size(), 54u + 12u * 2);
    EXPECT_EQ(static_cast<uint8_t>(b[54]), 255);          // blue of the bottom row, stored first
    EXPECT_EQ(static_cast<uint8_t>(b[54 + 12 + 2]), 255); // red of the top row
}

TEST(GeneratedArt, EveryTextureLoadsAndIsNotFlat) {
    std::vector<std::string> all = withExtension(".dds");
    ASSERT_FALSE(all.empty());
    for (const std::string& rel : all) {
        Image img;
        ASSERT_TRUE(img.load((std::string(VX_SOURCE_DIR) + "/" + rel).c_str())) << rel;
        std::set<uint8_t> values(img.getData(),
                                 img.getData() + img.getWidth() * img.getHeight() * img.getBpp());
        EXPECT_GT(values.size(), 2u) << rel << " is a flat colour";
    }
}

// The battle screen's sprite sheets: square frames side by side.
TEST(GeneratedArt, TheBattleScreensStripsHoldTheirFrames) {
    const struct {
        const char* rel;
        int width, height;
    } sheets[] = {{"gui/PostoljeMilitary.dds", 128, 128},
                  {"gui/cooldown_strip.dds", 32 * 32, 32},
                  {"gui/harvest_anim.dds", 8 * 32, 32},
                  {"gui/warning_sign.dds", 32, 32}};
    for (const auto& s : sheets) {
        Image img;
        ASSERT_TRUE(img.load((std::string(VX_SOURCE_DIR) + "/data/resources/textures/" + s.rel).c_str()))
            << s.rel;
        EXPECT_EQ(img.getWidth(), s.width) << s.rel;
        EXPECT_EQ(img.getHeight(), s.height) << s.rel;
    }
}

// The glyph cells hold the characters the table gives them, Cyrillic
// included, and both textures fit the 16 x 32 cell grid.
TEST(GeneratedArt, FontsHoldTheirGlyphs) {
    EXPECT_EQ(fonts::codePointOf(0), 0u);
    EXPECT_EQ(fonts::codePointOf(33), static_cast<uint32_t>('A'));
    EXPECT_EQ(fonts::codePointOf(293), 0x40Eu);
    EXPECT_EQ(fonts::codePointOf(429), 9632u);
    EXPECT_EQ(fonts::codePointOf(430), 0u);
    for (const char* name : {"default", "small", "title", "tooltip", "new", "debug"}) {
        const std::string base = std::string(VX_SOURCE_DIR) + "/data/resources/fonts/" + name;
        std::istringstream widths(readAll(base + ".fnt"));
        std::vector<int> w;
        for (int v; widths >> v;)
            w.push_back(v);
        ASSERT_EQ(w.size(), 512u) << name;
        if (std::string(name) == "debug")
            EXPECT_EQ(w[33], w[1]) << "the debug face is monospaced";
        else
            EXPECT_GT(w[33], w[1]) << name << ": 'A' is wider than '!'";
        Image full, low;
        ASSERT_TRUE(full.load((base + ".dds").c_str()));
        ASSERT_TRUE(low.load((base + "_low.dds").c_str()));
        EXPECT_EQ(full.getWidth(), 2 * low.getWidth());
        EXPECT_EQ(full.getWidth() % 16, 0);
        EXPECT_EQ(full.getHeight() % 32, 0);
        int cell = full.getWidth() / 16;
        // Alpha inside the cell of glyph g (row counted from the image's top).
        auto inked = [&](int g) {
            int sum = 0;
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x) {
                    int row = full.getHeight() - 1 - ((g / 16) * cell + y);
                    sum += full.getData()[(static_cast<size_t>(row) * full.getWidth() + (g % 16) * cell + x) *
                                              4 +
                                          3];
                }
            return sum;
        };
        EXPECT_EQ(inked(0), 0) << name;
        for (int g : {33, 224, 293, 340, 381})
            EXPECT_GT(inked(g), 0) << name << " glyph " << g;
    }
    EXPECT_TRUE(fs::exists(fs::path(VX_SOURCE_DIR) / "data/resources/fonts/LICENSE-DejaVu.txt"));
}

// A run tree whose data/ is the repository's, for readers that take paths
// relative to bin/.
class GameData : public ::testing::Test {
protected:
    GameData() {
        fs::remove_all(sim.tree().path("data")); // the tree's own, empty
        fs::create_directory_symlink(fs::path(VX_SOURCE_DIR) / "data", sim.tree().path("data"));
    }
    SimFramework sim;
    MemoryRenderer renderer;
};

TEST_F(GameData, EveryMeshLoads) {
    std::vector<std::string> all = withExtension(".geomb");
    for (const std::string& g : withExtension(".geom"))
        all.push_back(g);
    ASSERT_GE(all.size(), 12u);
    for (const std::string& rel : all) {
        ResourceHandle<GeometryData> h = GeomDataManager::manager->load(("../" + rel).c_str());
        GeometryData* g = GeomDataManager::manager->getResourceByIndex(h.getIndex());
        ASSERT_NE(g, nullptr) << rel;
        EXPECT_EQ(g->numVertexBuffers(), 3) << rel;
        EXPECT_GT(g->numIndices(), 0) << rel;
        EXPECT_NE(g->getVertexBuffer(VAREG_NORMAL, 3, VATYPE_FLOAT), nullptr) << rel;
        EXPECT_NE(g->getVertexBuffer(VAREG_TEX0, 2, VATYPE_FLOAT), nullptr) << rel;
    }
}

// A tag's name: its text up to the typed keys.
std::string tagName(const Tag* tag) {
    std::string text = tag->getDescription();
    return text.substr(0, text.find(' '));
}

// Each hull: its mount, engine glow, a turret bone carrying the turret's
// mesh, its tag and a muzzle, and organs of the organ table on bones of
// their own with the animations the game shows their values by.
TEST_F(GameData, ShipsHaveMountsGlowATurretAndTheirOrgans) {
    struct Case {
        const char* ship;
        std::vector<std::string> objects; // after the hull and the turret
        int animations;                   // of the first organ
    } cases[] = {
        {"scout", {}, 0},
        {"cruiser", {"artillery"}, 1},
        {"ark", {"mil_mothership"}, 1},
        {"hive", {"def_laboratory_garage_left", "def_laboratory_garage_right"}, 2},
        {"hauler", {"mehur"}, 1},
    };
    for (const Case& c : cases) {
        const std::string folder = std::string("../data/resources/bodies/") + c.ship;
        std::unique_ptr<Body> b(
            Body::loadBody(folder.c_str(), (std::string(c.ship) + ".body").c_str(), true));
        ASSERT_NE(b, nullptr) << c.ship;
        ASSERT_EQ(b->getNumBones(), 2 + int(c.objects.size())) << c.ship;
        EXPECT_EQ(b->getNumPhysicsSectors(), 1);
        ASSERT_EQ(b->getNumGraphObjs(), 2 + int(c.objects.size())) << c.ship;
        EXPECT_STREQ(b->getGraphicsObject(0)->getName(), c.ship);
        EXPECT_STREQ(b->getGraphicsObject(1)->getName(), "turret");
        EXPECT_EQ(b->getGraphicsObject(1)->getBoneId(0), 1);
        Bone* root = b->getBone(0);
        ASSERT_NE(root, nullptr);
        std::set<std::string> tags;
        for (int i = 0; i < root->getNumTags(); ++i)
            tags.insert(tagName(root->getTag(i)));
        EXPECT_TRUE(tags.count("mount") && tags.count("engine_glow")) << c.ship;
        Bone* turret = b->getBone(1);
        ASSERT_NE(turret, nullptr);
        EXPECT_EQ(turret->getParent(), root);
        ASSERT_EQ(turret->getNumTags(), 2);
        EXPECT_EQ(tagName(turret->getTag(0)), "turret");
        EXPECT_EQ(tagName(turret->getTag(1)), "weapon_turret");
        for (size_t k = 0; k < c.objects.size(); ++k) {
            GraphicsObject* g = b->getGraphicsObject(2 + int(k));
            EXPECT_EQ(g->getName(), c.objects[k]) << c.ship;
            EXPECT_EQ(g->getBoneId(0), 2 + int(k)) << c.ship;
            ASSERT_TRUE(g->hasAnimCtrl()) << c.objects[k];
            if (k == 0) {
                EXPECT_EQ(g->getAnimCtrl()->getNumAnimations(), c.animations) << c.ship;
            }
            EXPECT_EQ(b->getBone(2 + int(k))->getParent(), root);
        }
    }
    std::unique_ptr<Body> scout(Body::loadBody("../data/resources/bodies/scout", "scout.body", true));
    ASSERT_NE(scout, nullptr);
    EXPECT_GE(scout->getSkelAnimId("turret_spin"), 0);
    std::set<std::string> tags;
    for (int i = 0; i < scout->getBone(0)->getNumTags(); ++i)
        tags.insert(tagName(scout->getBone(0)->getTag(i)));
    EXPECT_TRUE(tags.count("weapon_left") && tags.count("weapon_right"));
    // the bursts' small shard: a mesh of few corners, so that many fit the particle mesh
    std::unique_ptr<GraphicsObject> shard(
        GraphicsObject::create("../data/resources/bodies/particles/shard.gobj"));
    ASSERT_NE(shard, nullptr);
    ASSERT_NE(shard->getReadOnlyGeom(), nullptr);
    EXPECT_GT(shard->numVertices(), 3);
    EXPECT_LE(shard->numVertices(), 64);
    AnimationController::loader.clear();
}

TEST_F(GameData, EveryBodyLoads) {
    std::vector<std::string> all = withExtension(".body");
    ASSERT_GE(all.size(), 6u);
    for (const std::string& rel : all) {
        fs::path p(rel);
        // the defaults draw nothing (see below)
        if (rel.find("bodies/default/") != std::string::npos)
            continue;
        std::unique_ptr<Body> b(
            Body::loadBody(("../" + p.parent_path().string()).c_str(), p.filename().c_str(), true));
        ASSERT_NE(b, nullptr) << rel;
        ASSERT_GE(b->getNumGraphObjs(), 1) << rel;
        EXPECT_GT(b->getRadius(), 0.0f) << rel;
        // Its objects found their meshes, textures and shaders.
        for (int i = 0; i < b->getNumGraphObjs(); ++i) {
            GraphicsObject* g = b->getGraphicsObject(i);
            ASSERT_NE(g->getReadOnlyGeom(), nullptr) << rel << " " << i;
            EXPECT_EQ(g->numIndices(), g->getReadOnlyGeom()->numIndices()) << rel;
            EXPECT_GT(g->numIndices(), 0) << rel;
            EXPECT_NE(ITextureManager::manager->getResourceByIndex(g->getTexHandle().getIndex()), nullptr)
                << rel;
            EXPECT_NE(g->shader(), nullptr) << rel;
        }
    }
}

// The altar prop's organs play mesh animations of their own, and its tags
// name the valve and the smoke's vent.
TEST_F(GameData, TheAltarHasAnimatedOrgansAndItsTags) {
    std::unique_ptr<Body> b(Body::loadBody("../data/resources/bodies/altar", "altar.body", true));
    ASSERT_NE(b, nullptr);
    GraphicsObject* g = b->getGraphicsObject(0);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->hasAnimCtrl());
    EXPECT_EQ(g->getAnimCtrl()->getNumAnimations(), 2);
    std::vector<std::string> tags;
    for (Bone* bone : b->getBones())
        for (int i = 0; i < bone->getNumTags(); ++i)
            tags.push_back(bone->getTag(i)->getDescription());
    EXPECT_EQ(tags, (std::vector<std::string>{"valve Type:Valve", "vent Type:AltarSmoke"}));
    AnimationController::loader.clear();
}

// The briefing's speaker: state, action and transition animations of two
// poses with casual states, talking and silent faces of two moods, a head
// and two eyes.
TEST_F(GameData, TheSpeakerHasItsPosesMoodsEyesAndHead) {
    std::unique_ptr<Body> b(
        Body::loadBody("../data/resources/bodies/characters/speaker", "speaker.body", true));
    ASSERT_NE(b, nullptr);
    for (const char* anim : {"s_normal_casual", "s_normal_casual_look", "a_normal_nod", "t_normal_sit",
                             "s_sit_casual", "a_sit_shake", "t_sit_normal"})
        EXPECT_GE(b->getSkelAnimId(anim), 0) << anim;
    GraphicsObject* g = b->getGraphicsObject(0);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->hasAnimCtrl());
    for (const char* face :
         {"default_talk1", "default_talk2", "default_silent1", "stern_talk1", "stern_silent1"})
        EXPECT_GE(g->getAnimCtrl()->getAnimationId(face), 0) << face;
    std::vector<std::string> tags;
    for (Bone* bone : b->getBones())
        for (int i = 0; i < bone->getNumTags(); ++i)
            tags.push_back(bone->getTag(i)->getDescription());
    EXPECT_EQ(std::count(tags.begin(), tags.end(), std::string("head")), 1);
    EXPECT_EQ(
        std::count_if(tags.begin(), tags.end(), [](const std::string& t) { return t.rfind("eye_", 0) == 0; }),
        2)
        << "an eye in each socket of the head";
    AnimationController::loader.clear();
}

// A body file naming the defaults gets the default folder's bone and sector.
TEST_F(GameData, DefaultEntriesHaveTheirFiles) {
    sim.tree().write("probe/probe.body", "default\ndefault\nnone\ndefault\nall\n");
    std::unique_ptr<Body> b(Body::loadBody("../probe", "probe.body", true));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getNumBones(), 1);
    EXPECT_EQ(b->getNumPhysicsSectors(), 1);
    EXPECT_EQ(b->getNumGraphObjs(), 0);
    // the body of entities made without a prototype
    std::unique_ptr<Body> sentinel(
        Body::loadBody("../data/resources/bodies/default/default", "default.body", true));
    ASSERT_NE(sentinel, nullptr);
    EXPECT_EQ(sentinel->getNumBones(), 1);
}

TEST_F(GameData, EveryShaderParses) {
    int parsed = 0;
    for (const auto& e : fs::directory_iterator(fs::path(VX_SOURCE_DIR) / "data/shaders")) {
        if (e.path().extension() != ".shader")
            continue;
        ShaderDef def;
        EXPECT_TRUE(IShaderManager::manager->parseFromFile(e.path().filename().c_str(), &def)) << e.path();
        EXPECT_FALSE(def.techniques.empty()) << e.path();
        ++parsed;
    }
    EXPECT_GT(parsed, 0);
}

// Every shader a graphics object names exists, and every texture it and the
// background's billboards name is one the generator wrote.
TEST_F(GameData, NamedFilesExist) {
    for (const std::string& rel : withExtension(".gobj")) {
        std::istringstream in(readAll(fs::path(VX_SOURCE_DIR) / rel));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        ASSERT_GE(lines.size(), 6u) << rel;
        EXPECT_TRUE(fs::exists(lines[2].substr(1))) << rel << ": " << lines[2];
        EXPECT_TRUE(lines[3] == "-" || fs::exists(lines[3])) << rel << ": " << lines[3];
        EXPECT_TRUE(fs::exists("../data/shaders/" + lines[4] + ".shader")) << rel << ": " << lines[4];
    }
    std::istringstream bb(
        readAll(fs::path(VX_SOURCE_DIR) / "data/resources/bodies/backgrounds/first/billboards.txt"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(bb, l);)
        if (!l.empty())
            lines.push_back(l);
    ASSERT_GE(lines.size(), 3u);
    int groups = std::stoi(lines[1]);
    size_t at = 2;
    for (int g = 0; g < groups; ++g) {
        ASSERT_LT(at + 1, lines.size());
        Image img;
        EXPECT_TRUE(img.load(lines[at].c_str())) << lines[at];
        at += 2 + static_cast<size_t>(std::stoi(lines[at + 1]));
    }
    EXPECT_EQ(at, lines.size());
}

} // namespace

// The synthesised sounds are 16-bit mono WAV files libsndfile reads back,
// with sound in them.
TEST(GeneratedArt, SoundsReadBackAndAreNotSilent) {
    for (const char* rel : {"data/resources/sounds/interface/morphing",
                            "data/resources/sounds/interface/message", "data/resources/sounds/music/first",
                            "data/resources/sounds/ship/death", "data/resources/sounds/interface/invalid"}) {
        const std::string path = std::string(VX_SOURCE_DIR) + "/" + rel;
        SF_INFO info = {};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << rel;
        EXPECT_EQ(info.channels, 1) << rel;
        EXPECT_EQ(info.samplerate, 22050) << rel;
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV) << rel;
        std::vector<float> samples(size_t(info.frames));
        EXPECT_EQ(sf_readf_float(f, samples.data(), info.frames), info.frames);
        sf_close(f);
        float peak = 0;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.1f) << rel;
        EXPECT_LE(peak, 1.0f) << rel;
    }
}
