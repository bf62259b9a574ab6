// The engine's Lua functions, called from a Lua script run through
// GlobalScript on a headless game flow: every function with right and wrong
// argument counts, and what the calls reach natively.
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "flow/EngineLuaFunctions.h"
#include "lua/EventData.h"
#include "lua/EventReactor.h"
#include "sound/ExtendedProtoSound.h"
#include "framework/Framework.h"
#include "lua/LuaScript.h"
#include "flow/PlayerProfile.h"
#include "sound/SilentSoundManager.h"
#include "video/WMVideoPlayer.h"
#include "flow/luafunctions/NativeBinder.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "net/OfflineGameSPY.h"
#include "platform/Time.h"

#include "RunTree.h"
#include "TestMedia.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Records what the Lua functions hand to the game flow.
class LuaTestFlow : public TestGameFlow {
public:
    // A missing name leaves value as it was and answers false, the case in which mGetRegistryKey
    // gives no result.
    bool getRegistryKey(const char* name, std::string& value) override {
        auto it = registry.find(name);
        if (it == registry.end())
            return false;
        value = it->second;
        return true;
    }
    bool setRegistryKey(const char* name, const char* value) override {
        registry[name] = value;
        return true;
    }
    // The command is noted and not carried out, so mPause does not change tickMode in these tests.
    void sendChatMsg(const char* text) override { chat.push_back(text); }
    // Counts the passes of the main loop; the delay test also drives its clock with this count.
    void GameRender() override { ++passes; }

    std::map<std::string, std::string> registry;
    std::vector<std::string> chat;
    int passes = 0;
};

// Keeps the last extended sound definition.
class RecordingSound : public SilentSoundManager {
public:
    unsigned createBufferEx(const ExtendedProtoSound& proto) override {
        // A copy is needed, since the definition is a local of mSoundProtoEx and is gone when that
        // returns.
        last = proto;
        ++defined;
        // A fixed number, which mSoundProtoEx hands on to the script as its result.
        return 42;
    }
    ExtendedProtoSound last;
    int defined = 0;
};

// An online service that answers: one stored area, commits and matches recorded.
class AnsweringService : public OfflineGameSPY {
public:
    Storage getProfileStorage(int index, int profileId, Storage::type_t type, const char* password) override {
        // Notes the call as "index profile type password", with "(null)" for a password that was
        // not given.
        opened.push_back(std::to_string(index) + " " + std::to_string(profileId) + " " +
                         std::to_string(type) + " " + (password ? password : "(null)"));
        // The area comes with two entries, so a test can see whether a write adds to the stored
        // data or replaces it.
        return Storage(this, index, profileId, type, {{"KEY", "v"}, {"7", "seven"}});
    }
    inetres_t commitStorage(const Storage& storage) override {
        // Keeps a copy, as the storage written by mSetProfileStorage is a local there.
        committed.push_back(storage);
        return IRES_OK;
    }
    void startAutoMatch(int count, const char* text) override {
        // The quotes make an empty text visible in the record.
        matches.push_back(std::to_string(count) + " '" + text + "'");
    }
    inetres_t setMyProfileId(unsigned long id, const char*) override {
        // The result of the load is ignored: the service answers success for any id.
        profile.load(static_cast<unsigned>(id), nullptr);
        return IRES_OK;
    }
    PlayerProfile* getProfile() override { return &profile; }

    std::vector<std::string> opened;
    std::vector<Storage> committed;
    std::vector<std::string> matches;
    PlayerProfile profile;
};

struct TestTexture : ITexture {
    void dispose() override {}
    bool setImage(Image* image, int, int) override {
        // Notes the image's description and keeps no pointer to the image.
        info = TexImageInfo(*image);
        return true;
    }
    bool setCubeFace(int, Image*) override { return false; }
    bool update(Image*) override { return true; }
    void setAddressMode(TexAddress, TexAddress, TexAddress) override {}
};

struct TestTextures : ITextureManager {
    // Stands in as the texture manager from here until its destructor clears the pointer, so the
    // object must outlive the part of a test that needs textures.
    TestTextures() { manager = this; }
    ~TestTextures() override { manager = nullptr; }

protected:
    ITexture* createFromParams(const TextureCreateParams&) override { return new TestTexture(); }
};

// The arguments of every "kinds" event.
std::vector<std::vector<EventData>> kinds;
void onKinds(const std::vector<EventData>& args, void*) {
    kinds.push_back(args);
}

// Collects the messages Lua sends to _ALERT, so a failed call can be reported with its reason.
// SetUp empties it for each test.
std::string alerts;
int luaAlert(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    alerts += text ? text : "";
    return 0;
}

// Takes one argument more than NativeBinder::MAX_ARGS allows.
int five(int a, int, int, int, int) {
    return a;
}
// A namespace object, because luaFunction takes the binder's address as a template argument and
// that address must be fixed when compiling.
const NativeBinder FIVE = NativeBinder::bind(&five);

// Starting values of different types; the configuration test checks afterwards that types and
// values have changed, such as i1 from 3 to the bool 0.
const char* const EXTRA_CONFIG = "b1 = true\ni1 = 3\ni2 = 4\nf1 = 0.5\ns1 = \"abc\"\ns2 = \"x\"\n";

// Gives each test a new framework, flow and sound manager and loads the Lua script, whose sections
// are functions called through run(). Checks made in Lua come back through the global FAILURES,
// and checks on the native side read the recording objects.
class EngineLuaFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Written first, because the Framework made next is given this file's path.
        tree.write("data/Demo.cfg", testConfig("NoRenderer") + EXTRA_CONFIG);
        new Framework("../data/Demo.cfg");
        // The framework's own system is freed before the pointer is overwritten by the test one.
        delete Framework::framework->system;
        Framework::framework->system = new TestSystem;
        flow = new LuaTestFlow;
        sound = new RecordingSound;
        Framework::framework->soundManager = sound;
        flow->initLuaStuff();
        // Registered after initLuaStuff, which sets up the Lua state anew and would lose an
        // earlier registration.
        GlobalScript.Register("_ALERT", luaAlert);
        alerts.clear();
        kinds.clear();

        std::ifstream in(VX_SOURCE_DIR "/dll_Engine/flow/luafunctions/tests/engine_functions_test.lua");
        std::stringstream text;
        text << in.rdbuf();
        std::string script = text.str();
        // An unreadable script gives an empty text, which would run without an error and define no
        // sections.
        ASSERT_FALSE(script.empty());
        // Running the script defines the section functions. Zero means success; otherwise alerts
        // holds the message.
        ASSERT_EQ(GlobalScript.DoBuffer(script.data(), script.size(), "engine_functions_test.lua"), 0)
            << alerts;
    }
    void TearDown() override {
        // The delay test's clock reads the flow's pass count, so it is taken away before the flow
        // is deleted.
        platform::setCalendarClock(nullptr);
        // The reactor is global, so handlers left in it would reach into the next test.
        gEventReactor.ClearAll();
        delete flow;
        delete Framework::framework;
    }

    // Runs one section of the script; its failures become test failures.
    void run(const char* section) {
        // Noted so that the stack can be put back at the end, whatever the section or the reading
        // of FAILURES left on it.
        int top = GlobalScript.GetTop();
        std::string call = std::string(section) + "()";
        // A Lua error that stops the section shows up here, while checks that failed without
        // stopping it are read from FAILURES below.
        EXPECT_EQ(GlobalScript.DoString(call.c_str()), 0) << section << ": " << alerts;
        lua_getglobal(GlobalScript, "FAILURES");
        int n = lua_getn(GlobalScript, -1);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(GlobalScript, -1, i);
            ADD_FAILURE() << section << ": " << lua_tostring(GlobalScript, -1);
            lua_pop(GlobalScript, 1);
        }
        GlobalScript.SetTop(top);
        // Emptied so that a second run() in the same test does not report the same failures again.
        GlobalScript.DoString("FAILURES = {}");
    }

    CfgVar* cfg(const char* name) { return Framework::framework->config->get(name); }

    RunTree tree;
    LuaTestFlow* flow = nullptr;
    RecordingSound* sound = nullptr;
};

} // namespace

TEST_F(EngineLuaFunctionsTest, EventsArePostedAndReceived) {
    gEventReactor.registerHandler("lua_evt", onKinds, nullptr);
    gEventReactor.registerHandler("kinds", onKinds, nullptr);
    run("test_events_post");
    // Delivers what the section posted, so it must come before kinds is examined.
    gEventReactor.ExecuteAll();
    // (5, "text", nil, 7), then ("12", {}, "x", 1, 2, 3, 4, 5, 6): texts that
    // read as numbers are numbers, values without a text are none, values
    // after the seventh are dropped.
    const EventData::type_t N = EventData::NUMBER, S = EventData::STRING, O = EventData::NONE;
    std::vector<std::vector<EventData::type_t>> expected = {{N, S, O, N, O, O, O}, {N, O, S, N, N, N, N}};
    std::vector<std::vector<double>> numbers = {{5, 0, 0, 7, 0, 0, 0}, {12, 0, 0, 1, 2, 3, 4}};
    // Stops the test on a wrong count, since the loop uses the same index for the expected lists.
    ASSERT_EQ(kinds.size(), expected.size());
    for (size_t e = 0; e < kinds.size(); ++e) {
        ASSERT_EQ(kinds[e].size(), 7u);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(kinds[e][i].getType(), expected[e][i]) << "event " << e << " argument " << i + 1;
            // An argument that holds no number reads as 0, which is why the text and the empty
            // ones have 0 in numbers.
            EXPECT_EQ(static_cast<double>(kinds[e][i]), numbers[e][i])
                << "event " << e << " argument " << i + 1;
        }
    }
    EXPECT_STREQ(static_cast<const char*>(kinds[0][1]), "text");
    EXPECT_STREQ(static_cast<const char*>(kinds[1][2]), "x");

    run("test_events_received");
    gEventReactor.ExecuteAll();
    run("test_events_unregistered");
}

TEST_F(EngineLuaFunctionsTest, LocalProfiles) {
    run("test_profiles");
    // The first profile's file must be gone, while the second one's must hold the name that the
    // script saved.
    EXPECT_FALSE(tree.exists("users/1.profile"));
    EXPECT_NE(tree.read("users/2.profile").find("name = Ann\n"), std::string::npos);
}

TEST_F(EngineLuaFunctionsTest, OnlineCallsAnswerNoBackendOrPassTheServiceOn) {
    run("test_online_no_backend");
    // With no service set, the flow's current profile is the local one.
    EXPECT_EQ(flow->getProfile(), flow->getLocalProfile());

    AnsweringService service;
    flow->gameSpy = &service;
    run("test_online_service");
    // The service is a local of this test and the flow is deleted later, in TearDown, so the flow
    // must let go of it here.
    flow->gameSpy = nullptr;
    // The first entry was opened with the password "pw", the second without one, which arrives as
    // a null pointer.
    std::vector<std::string> opened = {"1 42 3 pw", "2 42 1 (null)"};
    EXPECT_EQ(service.opened, opened);
    // Two areas were opened but one commit is expected, the one for index 2: reading an area must
    // not write it.
    ASSERT_EQ(service.committed.size(), 1u);
    const GameSPY::Storage& s = service.committed[0];
    EXPECT_EQ(s.getIndex(), 2);
    EXPECT_EQ(s.getProfileId(), 42);
    EXPECT_EQ(s.getType(), GameSPY::Storage::PRIVATE_RW);
    // Text keys as texts, number keys as integers; a table has no text.
    std::map<std::string, std::string> data = {
        {"2", "two"}, {"5", "6"}, {"7", "seven"}, {"KEY", "v"}, {"name", "x"}};
    // "7" and "KEY" were in the area already, and the others come from the Lua table, so a write
    // adds to the stored data.
    EXPECT_EQ(s.getAllData(), data);
    // The first entry is what mStartAutoMatch passes on when it gets neither a number nor a text.
    std::vector<std::string> matches = {"0 ''", "3 'go'"};
    EXPECT_EQ(service.matches, matches);
    // The profile chosen through the service stays the current one even after gameSpy has been
    // cleared.
    EXPECT_EQ(flow->getProfile(), &service.profile);
}

TEST_F(EngineLuaFunctionsTest, GameFlowPauseAndDelay) {
    run("test_flow_menu");
    std::vector<std::string> chat = {"/cmd pause", "/cmd resume"};
    EXPECT_EQ(flow->chat, chat);
    // No pass of the main loop may run in this section.
    EXPECT_EQ(flow->passes, 0);

    // Both states are set by hand, as the recording flow does not act on the chat commands.
    flow->gameState = GameFlow::PLAY;
    flow->tickMode = GameFlow::TICK_PAUSED;
    run("test_flow_playing_paused");
    flow->gameState = GameFlow::MENU;
    flow->tickMode = GameFlow::TICK_RUNNING;

    // The calendar moves on a tenth of a second a loop pass.
    static LuaTestFlow* passing;
    // Static, like passing, because the clock's lambda captures nothing and can reach only such
    // variables.
    static int startTenths;
    passing = flow;
    startTenths = 0;
    // Ten passes make a second: from a start of 0, pass 20 is the first to read as second 2.
    platform::setCalendarClock([]() -> int64_t { return (startTenths + passing->passes) / 10; });

    // A handler run by the first loop pass cancels a long wait.
    int before = flow->passes;
    run("test_delay_cancel");
    // The cancel comes during the first pass and is seen by the test before the second.
    EXPECT_EQ(flow->passes - before, 1);
    // mDelay clears the flag when it starts, not when it ends, so the cancel can still be seen.
    EXPECT_TRUE(flow->isCanceled());

    // The wait counts whole calendar seconds: 2 is between one and two.
    struct Case {
        int startTenths; // into the calendar's second
        // From 0 tenths the end is second 2, 20 passes away. From 9 tenths the second is still 0
        // and the end the same, so 11 passes do. From 10 tenths the end is second 3, again 20
        // passes.
        int passes;
    } cases[] = {{0, 20}, {9, 11}, {10, 20}};
    for (const Case& c : cases) {
        // The flow's count keeps growing from case to case. Taking it off makes the clock, which
        // adds it again, start at exactly c.startTenths.
        startTenths = c.startTenths - flow->passes;
        before = flow->passes;
        run("test_delay");
        EXPECT_EQ(flow->passes - before, c.passes) << "from " << c.startTenths << " tenths";
    }
}

TEST_F(EngineLuaFunctionsTest, FilesRegistryConfigurationAndTexts) {
    // The empty lines at the top and the quotes exercise the joining of lines and the escaping in
    // mReadTextFile.
    tree.write("data/quote.txt", "\n\nsay \"hi\"\nsecond\n");
    // The text must be empty beforehand, else the later check would not prove that the script has
    // set it.
    EXPECT_STREQ(GetGlobalText("TXT_GAME_HELLO"), "");
    // The run tree's folder name, so the script can name its files from above it.
    std::string folder = tree.root().substr(tree.root().find_last_of('/') + 1);
    // The global has to exist before the section that reads it runs.
    GlobalScript.DoString(("GAME_FOLDER = \"" + folder + "\"").c_str());
    run("test_files");
    EXPECT_EQ(flow->registry["Volume"], "7");

    // Each function writes its own representation, whatever the type was.
    struct Case {
        const char* name;
        int type;
        const char* text;
    } cases[] = {
        {"b1", CfgVar::BOOL, "0"}, {"i1", CfgVar::BOOL, "0"},     {"i2", CfgVar::BOOL, "1"},
        {"s1", CfgVar::INT, "12"}, {"f1", CfgVar::FLOAT, "2.25"},
    };
    for (const Case& c : cases) {
        CfgVar* v = cfg(c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->type, c.type) << c.name;
        // Reads the value's member that fits the expected type. A float prints with six decimals,
        // so "2.250000" is cut to "2.25".
        std::string value = c.type == CfgVar::BOOL  ? std::to_string(v->value.b)
                            : c.type == CfgVar::INT ? std::to_string(v->value.i)
                                                    : std::to_string(v->value.f).substr(0, 4);
        EXPECT_EQ(value, c.text) << c.name;
    }
    EXPECT_EQ(cfg("s2")->type, CfgVar::STRING);
    // The configuration keeps at most 127 characters of a text.
    EXPECT_EQ(std::string(cfg("s2")->value.s), std::string(127, 'y'));
    // Writing to an unknown variable must not create it.
    EXPECT_EQ(cfg("noSuchVariable"), nullptr);

    EXPECT_STREQ(GetGlobalText("TXT_GAME_HELLO"), "Hello");
    // A name in lower case passes the prefix test as well, and its number is stored as a text.
    EXPECT_STREQ(GetGlobalText("txt_game_number"), "5");
    EXPECT_STREQ(GetGlobalText("TXT_GAME_YES"), "1");
    // A table has no text and is skipped. The name in the next line lacks the underscore after
    // "TXT_GAME" and so fails the prefix test.
    EXPECT_STREQ(GetGlobalText("TXT_GAME_TABLE"), "");
    EXPECT_STREQ(GetGlobalText("TXT_GAMEX"), "");
    // The table outlives the Lua state.
    flow->initLuaStuff();
    EXPECT_STREQ(GetGlobalText("TXT_GAME_HELLO"), "Hello");
}

TEST_F(EngineLuaFunctionsTest, SoundAndVideoReachTheirManagers) {
    run("test_sound");
    // The script's calls may define one sound in total, so a call without a table must not reach
    // the manager.
    ASSERT_EQ(sound->defined, 1);
    EXPECT_STREQ(sound->last.sampleName, "boom.wav");
    // The volume of 1 and the priority of 255 are the upper limits that mSoundProtoEx enforces.
    EXPECT_FLOAT_EQ(sound->last.volume, 1.0f);
    EXPECT_EQ(sound->last.priority, 255);
    EXPECT_EQ(sound->last.loops, 2);
    EXPECT_FLOAT_EQ(sound->last.distance, 5.0f);
    EXPECT_FALSE(sound->last.is3D);
    EXPECT_TRUE(sound->last.isStream);

    TestPictures black;
    black.width = 32;
    black.height = 24;
    black.count = 5;
    black.greyStep = 0;
    std::string error;
    // The clip must exist before the section opens it, so a failure to write it ends the test here
    // with its reason.
    ASSERT_TRUE(writeTestMedia("clip.wmv", &black, nullptr, &error)) << error;
    // Made before the section runs, so a texture manager is in place when a player needs a
    // texture.
    TestTextures textures;
    // An existing file named from outside the game's folders.
    GlobalScript.ConfigSetString("_G", "ABSOLUTE_CLIP", (tree.root() + "/bin/clip.wmv").c_str());
    run("test_video");
}

TEST_F(EngineLuaFunctionsTest, DiagnosticsAndTheNativeBinder) {
    run("test_diagnostics");
    GlobalScript.Register("mFive", NativeBinder::luaFunction<&FIVE>);
    // Five arguments match what the function declares, so the error can come only from the limit,
    // which NativeBinder::call tests before the count.
    GlobalScript.DoString("FIVE = errorOf('mFive', 1, 2, 3, 4, 5)");
    lua_getglobal(GlobalScript, "FIVE");
    EXPECT_STREQ(lua_tostring(GlobalScript, -1), "too many arguments");
    // Takes the global's value off the stack again.
    GlobalScript.Pop();
}
