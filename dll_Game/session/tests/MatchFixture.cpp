/*
 * Builds a small but complete engine around each test: authored stub files in the run tree, a
 * framework, a world with a catalog of five prototypes, and a match state. Watched events go
 * through the event reactor to one recorder, which turns them into text lines that posted() hands
 * out. The prototype and event lists are function statics, so the plain callbacks can reach them;
 * set-up refills both for each test. Tear-down takes each object out of the framework before
 * deleting it.
 */
#include "MatchFixture.h"

#include "foundation/LineTokens.h"
#include "framework/ObjectFactory.h"
#include "flow/luafunctions/LuaFunctions.h"
#include "lua/EventReactor.h"
#include "script/Type.h"
#include "scriptlib/GameClasses.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Messenger.h"

#include <cstdio>

namespace {

struct Proto {
    const char* name;
    EntityParams params;
};

// The catalog's create hook passes on the address of an element's params, so the list must not be
// resized while a world made from it exists.
std::vector<Proto>& prototypes() {
    static std::vector<Proto> list;
    return list;
}

EntityParams params(uint32_t type, const char* specific) {
    EntityParams p;
    p.type = type;
    p.collisionType = Entity::SPHERE;
    p.acceptsMessages = true;
    p.specificClass = specific;
    p.bodyPath = "../data/bodies/ship";
    return p;
}

// The named events the tests look at.
const char* const WATCHED[] = {
    "show_announce",     "show_animated_announce",    "players_initialized",
    "show_sticky_note",  "ACTIVE_PLAYER_IS_DEFEATED", "ACTIVE_PLAYER_IS_VICTORIOUS",
    "objectivesUpdated", "EREFRESH_PRODUCE_MENU",     "SHOW_DIPLOMACY_ROOM_TITLE"};

std::vector<std::string>& seen() {
    static std::vector<std::string> list;
    return list;
}

// Strings come out as they are and numbers through %g, so 3.0 reads "3" and 0.5 reads "0.5".
// Tables recurse over their values and drop the keys: values 1 and "a" give "{1,a}". Other types
// become "?".
std::string text(const EventData& d) {
    char number[64];
    switch (d.getType()) {
    case EventData::STRING:
        return (const char*)d;
    case EventData::NUMBER:
        std::snprintf(number, sizeof number, "%g", double(d));
        return number;
    case EventData::TABLE: {
        std::string out = "{";
        // The size is 1 while only the brace is there, so the first value gets no comma.
        for (const auto& kv : *d.getTable())
            out += (out.size() > 1 ? "," : "") + text(kv.second);
        return out + "}";
    }
    default:
        return "?";
    }
}

// The user pointer is the event's own name, given at registration, which lets one function serve
// every watched event. The first NONE argument ends the list, so unused trailing arguments do not
// show up in the line.
void record(const std::vector<EventData>& args, void* user) {
    std::string line = static_cast<const char*>(user);
    line += "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].getType() == EventData::NONE)
            break;
        line += (i ? "," : "") + text(args[i]);
    }
    seen().push_back(line + ")");
}

} // namespace

// Restarts the manager's shared iterator, so calling this inside another walk over the playing
// sounds would disturb that walk.
int CountingSoundManager::playing(int prototype) {
    int n = 0;
    resetIterator();
    while (PlayingSound* s = nextPlayingSound())
        if (s->prototype == prototype)
            ++n;
    return n;
}

// Names match without regard to case, and several prototypes may share one, so their counts are
// added up.
int CountingSoundManager::playing(const char* name) {
    int n = 0;
    for (int i = 0; i < getPrototypeCount(); ++i)
        if (LineTokens::sameNoCase(getPrototype(i)->name, name))
            n += playing(i);
    return n;
}

void MatchTest::SetUp() {
    tree.write("data/Demo.cfg", "rtProfiling = false\nannounceSpeed = 20.0\nplayTheme = false\n"
                                "tooltipFont = \"tooltip\"\n");
    tree.write("data/bodies/ship/ship.body", "ship.skel\nship.phys\nnone\nnone\nnone\n");
    tree.write("data/bodies/ship/ship.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n2\n"
                                             "1 0 0 1 0 0 0 \"front\"\n-3 2 0 1 0 0 0 \"back\"\n}\n");
    tree.write("data/bodies/ship/ship.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
    // Bounds 4 wide and 8 deep, for the obstacles' radius rules.
    tree.write("data/bodies/ship/ship.graph",
               "1\ngraphicsSector\n0\n\t../data/bodies/ship/ship.gobj\n1\n0\nend\n");
    tree.write("data/bodies/ship/ship.gobj", "gobj 10\nship\n\t../data/bodies/ship/ship.geomb\n"
                                             "../data/bodies/ship/ship.dds\nship\n-2 0 -4 2 1 4\n");
    tree.write("data/playerColors.txt", "3\nred\n255 0 0\ngreen\n0 255 0\nblue\n0 0 255\n");
    // The framework reads its configuration from the run tree, so the files above have to be
    // written first.
    fw = new Framework("../data/Demo.cfg");
    sound = new CountingSoundManager();
    fw->soundManager = sound;
    world = new World();
    fw->world = world;
    world->init();
    registerGameClasses();
    Type::init();
    prototypes() = {{"ship", params(EntityType::SHIP, "Ship")},
                    {"sentinel", params(EntityType::GHOST, "Ship")},
                    {"solid", params(EntityType::SOLID, nullptr)},
                    {"shot", params(EntityType::PROJECTILE, nullptr)},
                    {"quaker", params(EntityType::QUAKER, "Quaker")}};
    // The hooks read the list at the time of the call, so a world sees what prototypes() holds
    // then.
    World::catalog.count = [] { return int(prototypes().size()); };
    World::catalog.name = [](int i) { return prototypes()[std::size_t(i)].name; };
    World::catalog.create = [](World* w, int i, const char*) {
        return w->createPrototype(&prototypes()[std::size_t(i)].params, nullptr);
    };
    // Handlers and lines left by an earlier test in the same process would otherwise mix with this
    // one's.
    gEventReactor.ClearAll();
    seen().clear();
    for (const char* name : WATCHED)
        gEventReactor.registerHandler(name, record, const_cast<char*>(name));
    luafunctions::setGlobalText("TXT_GAME_PLAYER_IS_DEFEATED", "%s is defeated");
    luafunctions::setGlobalText("TXT_GAME_PLAYER_IS_VICTORIOUS", "%s is victorious");
    luafunctions::setGlobalText("TXT_GAME_ACQUIRE_NEW_BLUEPRINT", "New blueprint:");
    luafunctions::setGlobalText("TXT_GAME_PLAYER_NEED_STATION_TIMER", "Build a station: %.0f s left");
    state = new GameState();
    // The state is hooked into the framework before its start-up runs, the same order the other
    // fixtures keep.
    fw->engineState = state;
    state->initAppStart();
}

void MatchTest::TearDown() {
    for (const char* name : WATCHED)
        gEventReactor.unregisterHandler(name, record);
    gEventReactor.ClearAll();
    // Cleared before the delete so that nothing finds a dead state through the framework.
    fw->engineState = nullptr;
    delete state;
    fw->world = nullptr;
    delete world;
    Type::shutdown();
    World::catalog = World::PrototypeCatalog();
    fw->soundManager = nullptr;
    delete sound;
    delete fw;
}

Entity* MatchTest::spawn(const char* proto, int party, const float* at, float scaling) {
    return world->createEntity(proto, -1, party, at, nullptr, nullptr, nullptr, scaling, "", nullptr,
                               nullptr);
}

Entity* MatchTest::ship(int party, int category, const float* at, int lifeState, const char* proto) {
    Entity* e = spawn(proto, party, at);
    // Prototypes that are not made with the Ship class, such as "solid", keep their defaults:
    // category and life state are then ignored.
    if (Ship* s = shipOf(e)) {
        s->category = category;
        s->lifeState = lifeState;
    }
    return e;
}

Ship* MatchTest::shipOf(Entity* e) {
    return Ship::of(e);
}

void MatchTest::party(int index, int partyState) {
    state->players[index].state = partyState;
    state->players[index].partyIndex = index;
}

void MatchTest::event(int id, const std::vector<int32_t>& words) {
    // The event gets a block of 150 words with zeros after the given ones, so {7, 2} arrives as 7,
    // 2, 0, 0 and so on. At most 150 words fit.
    std::vector<int32_t> data(150, 0);
    std::copy(words.begin(), words.end(), data.begin());
    fw->messenger->injectEvent(id, data.data(), fw->tickCount);
}

void MatchTest::tick(int n) {
    for (int i = 0; i < n; ++i)
        TickDriver::tick();
}

std::vector<std::string> MatchTest::posted() {
    // Events wait in the reactor until they are executed, so the lines exist only after this call.
    // The swap then empties the record, and the next call starts from nothing.
    gEventReactor.ExecuteAll();
    std::vector<std::string> out;
    out.swap(seen());
    return out;
}
