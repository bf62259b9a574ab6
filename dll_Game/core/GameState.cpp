/*
 * Runs one match tick by tick and answers the questions other code asks about its parties and
 * ships. Each advance first applies the polled network and script events to the party table, then
 * rebuilds the lists of spheres, viewers and entity groups from the world, lets the active players
 * act, judges victory and finally computes visibility. The radius queries read the ship list and
 * grid left by the last rebuild, so they describe that tick. Party numbers index fixed tables, so
 * each entry point that takes one from outside checks its range first. The state owns its groups,
 * map locations and world definition.
 */
#include "core/GameState.h"

#include "foundation/TextCut.h"
#include "core/MorphTable.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/Log.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "flow/EngineLuaFunctions.h"
#include "flow/GameFlow.h"
#include "lua/EventReactor.h"
#include "sound/SoundManager.h"
#include "graphics/Bounds.h"
#include "view/Scene3DSpace.h"
#include "core/MatchHooks.h"
#include "core/MatchObserver.h"
#include "net/ClientSession.h"
#include "script/Action.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "core/MapLocation.h"
#include "core/PlayerObjective.h"
#include "core/MatchEvents.h"
#include "core/TextFormat.h"
#include "core/Attribute.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/Filter.h"
#include "world/Group.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"
#include "world/World.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int32_t GameState::morphingSound = -1;

namespace {

// The events the match state listens to, in the order it registers them.
const int LISTENED_EVENTS[] = {77, 58, 59, 60, 61, 62, 63, 64, 68, 69, 70, 71,
                               72, 73, 74, 75, 38, 66, 65, 67, 78, 80, 79};
// The order the destructor gives them back.
const int UNREGISTERED_EVENTS[] = {77, 58, 59, 60, 61, 62, 63, 64, 68, 69, 70, 71,
                                   72, 73, 74, 75, 38, 78, 66, 65, 67, 80, 79};

// Null without a framework, so start-up and tear-down code can run before or after the framework
// exists; callers test the result.
Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

// Zero without a framework, which keeps both the activation at tick 5 and the unforced victory
// check from firing.
int tickCount() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}

// Accepts type bits 1 and 4, a wider test than the ships group, which takes bit 1 alone. An entity
// with bit 4 can therefore be a viewer or a sphere without being found by the radius queries.
bool isShipLike(const Entity* e) {
    return (e->getType() & (1u | 4u)) != 0;
}

// The match state made last and still alive: the framework's engine state
// is nearly always it, and then current() needs no run-time type search.
GameState* newest = nullptr;

} // namespace

// The fast path only compares addresses, so newest is returned just when the framework holds that
// same object. Otherwise the run-time cast decides, and gives null for an engine state of another
// kind or for none.
GameState* GameState::current() {
    if (!Framework::framework)
        return nullptr;
    EngineState* s = Framework::framework->engineState;
    if (s && s == static_cast<EngineState*>(newest))
        return newest;
    return dynamic_cast<GameState*>(s);
}

// The four groups are allocated here and live as long as the state; between ticks they are
// emptied, not replaced, so pointers to them stay valid.
GameState::GameState()
    : fadingMusic(Handle::dummy()), music(Handle::dummy()), solids(new Group()), ships(new Group()),
      typeF0Entities(new Group()), type800Entities(new Group()) {
    newest = this;
}

GameState::~GameState() {
    // Only the latest instance clears the pointer: destroying an older one must not hide a newer
    // one that is still alive.
    if (newest == this)
        newest = nullptr;
    // The messenger may already be gone at shutdown, in which case there is nothing to unregister
    // from.
    if (Messenger* m = messenger())
        for (int id : UNREGISTERED_EVENTS)
            m->unregisterListener(id);
    deleteWorldDef();
    delete solids;
    delete ships;
    delete typeF0Entities;
    delete type800Entities;
    deleteMapLocations();
}

// ---- life cycle ----

void GameState::initAppStart() {
    EngineState::initAppStart();
    // Registration comes once per application start, not per match; the destructor gives the same
    // ids back.
    if (Messenger* m = messenger())
        for (int id : LISTENED_EVENTS)
            m->registerListener(id);
    if (Framework::framework && Framework::framework->soundManager)
        morphingSound = Framework::framework->soundManager->getPrototype("interface/morphing", 32);
    makeWorldDef();
    // The count is kept because a missing or short file fills fewer than MAX_COLORS entries; it is
    // 0 when the file can't be opened.
    numColors = loadColors("../data", "playerColors.txt", colors);
    nextAnnouncementId = 0;
    titleShown = false;
    activePlayer = -1;
    skipping = false;
    nextGeneId = 1;
}

// Resets what belongs to one world. Called from initGameStart before the players are set up, so
// nothing from the previous match is left when party data is filled in.
void GameState::initWorldDependentState() {
    playAreaRegion = -1;
    // The handles are only forgotten here; stopping a theme that still plays is the work of
    // shutdownPlay.
    fadingMusic = Handle::dummy();
    music = Handle::dummy();
    initMapLocations();
    titleShown = false;
    GameFlow* flow = Framework::framework ? Framework::framework->gameFlow : nullptr;
    // The local player's number comes from the game flow; -1 means that no party is the local one,
    // and GetActivePlayer then answers null.
    activePlayer = flow ? flow->playerId : -1;
    firstHumanParty = -1;
    skipping = false;
    loadedFromSave = false;
    defaultVictoryCheck = true;
    allowInitialAISpawn = true;
    currentBackground[0] = 0;
    objectiveText[0] = 0;
    // The last match's obstacles and viewers name entities that are gone.
    clearTickLists();
    initAnnouncements();
    nextGeneId = 1;
}

void GameState::initGameStart() {
    EngineState::initGameStart();
    // The morphs of the last match name entities that are gone.
    MorphTable::instance()->clear();
    // The reset has to precede initPlayers and the event after it, because it overwrites
    // activePlayer and the map locations that later steps may read.
    initWorldDependentState();
    initPlayers();
    gEventReactor.postEvent("players_initialized");
    GameFlow* flow = Framework::framework ? Framework::framework->gameFlow : nullptr;
    if (flow)
        flow->markLoadPhase("Background");
    setBackground(worldBackground());
    // Stays -1 when no theme is named, the setting is off or missing, or there is no sound
    // manager.
    musicPrototype = -1;
    const char* theme = worldMusic();
    CfgVar* playTheme = Framework::framework ? Framework::framework->config->get("playTheme") : nullptr;
    // A non-null playTheme also proves that the framework exists, which is why it is used below
    // without another test.
    if (theme && *theme && playTheme && playTheme->getBool()) {
        if (flow)
            flow->markLoadPhase("Music");
        if (SoundManager* sm = Framework::framework->soundManager) {
            char name[160];
            std::snprintf(name, sizeof name, "music/%s", theme);
            musicPrototype = sm->getPrototype(name, 1);
            // A negative prototype means the sound was not found, so music keeps its dummy handle.
            if (musicPrototype >= 0)
                music = sm->play(musicPrototype);
        }
    }
}

void GameState::shutdownPlay() {
    if (Framework::framework && Framework::framework->soundManager)
        Framework::framework->soundManager->stop(music);
}

// ---- per tick ----

void GameState::advance() {
    // Events go first so that commands of this tick already count when the players act and victory
    // is judged.
    processEvents();
    // Searched again each tick until a human party is found, then kept for the rest of the match;
    // the lowest party number wins.
    if (firstHumanParty == -1)
        for (int i = 0; i < MAX_PARTIES; ++i)
            if (players[i].state == Player::HUMAN) {
                firstHumanParty = i;
                break;
            }
    // The test is for equality, so the activation happens at that one tick. The unforced victory
    // check starts at tick 5 too and runs later in this method, after the parties are active.
    if (tickCount() == ACTIVATION_TICK && allowInitialAISpawn)
        setActiveParties(nullptr);
    // Must run before the players act and before updateVisibility, which works from the viewers
    // gathered here.
    fillTickLists();
    for (int i = 0; i < MAX_PARTIES; ++i)
        if (takesPart(i) && players[i].active)
            players[i].advance();
    checkForVictoryOrLoss(false);
    updateVisibility();
    Action::numErrors = 0;
}

// The grid is invalidated together with the ship list because it hands out positions in that list,
// which mean nothing once the list is refilled.
void GameState::clearTickLists() {
    movingSpheres.clear();
    viewers.clear();
    solids->clear();
    ships->clear();
    shipGrid.invalidate();
    typeF0Entities->clear();
    type800Entities->clear();
}

// Walks every entity once and sorts it into the groups, the sphere list and the viewer list.
// Without a world the lists stay empty, so no entity of an earlier tick lingers.
void GameState::fillTickLists() {
    clearTickLists();
    World* world = World::current();
    if (!world)
        return;
    // Spheres are a substitute used only while the world offers no collision information;
    // otherwise movingSpheres stays empty.
    const bool spheres = !world->IsCollisionInfoAvailable();
    int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        // The tests form a chain, so an entity joins one group at most: type 513, with bits 512
        // and 1, would go to solids and not to ships.
        const uint32_t type = e->getType();
        if (type & (16u | 32u | 64u | 128u))
            typeF0Entities->add(e->getHandle());
        else if (type & 512u)
            solids->add(e->getHandle());
        else if (type & 1u)
            ships->add(e->getHandle());
        else if (type & 2048u)
            type800Entities->add(e->getHandle());

        Ship* ship = isShipLike(e) ? Ship::of(e) : nullptr;
        if (spheres && e->isDrawable()) {
            // Here the type must equal 512 exactly, while the group test above accepts any type
            // containing that bit. A ship counts unless its category is 64 or its life state is 1
            // or 2.
            bool counts = type == 512u ||
                          (ship && ship->category != 64 && ship->lifeState != 1 && ship->lifeState != 2);
            if (counts) {
                MovingSphere s;
                s.id = e->getHandle().getId();
                s.radius = e->getRadius();
                // Position and velocity are zeroed first so that the sphere holds defined values
                // even if a getter writes nothing.
                std::fill(s.position, s.position + 3, 0.0f);
                std::fill(s.velocity, s.velocity + 3, 0.0f);
                e->getPosition(s.position, 1);
                e->getVelocity(s.velocity, 1);
                const Bounds* b = e->getBounds();
                // Stations and entities without a trajectory take their radius from their bounds
                // instead of the entity's own radius. Only the x and z extents count; height is
                // ignored.
                if (b && ((ship && ship->category == Ship::STATION) || !e->hasTrajectory())) {
                    float u = (b->max[0] - b->min[0]) / 2.0f;
                    float v = (b->max[2] - b->min[2]) / 2.0f;
                    float scale = e->getProtoScaling() * e->getInstScaling();
                    // A ship uses the mean of the two half extents, anything else the larger. With
                    // half extents 20 and 10 and scale 2, a ship gets (20 + 10) * 2 * 0.5 = 30 and
                    // another entity 20 * 2 = 40.
                    s.radius = ship ? (u + v) * scale * 0.5f : std::max(u, v) * scale;
                }
                movingSpheres.push_back(s);
            }
        }
        // Category 64 sees even when dead or not drawable; other ships must be alive and drawable.
        // All of them need a body.
        if (ship && (ship->category == 64 || (!ship->isDead && e->isDrawable())) && e->hasBody()) {
            Viewer v;
            v.owner = e->getPlayer();
            std::fill(v.position, v.position + 3, 0.0f);
            e->getPosition(v.position, 1);
            v.radius = e->getRadius();
            // Perception plus one, but at least 1: perception 4 gives 5, and a negative one still
            // gives 1.
            v.sight = std::max(1.0f, ship->getAbility(Attribute::PERCEPTION) + 1.0f);
            viewers.push_back(v);
        }
    }
    // The iterator opened above is given back here; a new early exit from the loop would have to
    // close it as well.
    world->closeIterator(it);
}

// ---- queries ----

bool GameState::takesPart(int party) const {
    // The range test comes first, so callers may pass any number and rely on a true result to
    // index players.
    if (party < 0 || party >= MAX_PARTIES)
        return false;
    int s = players[party].state;
    return s == Player::HUMAN || s == Player::COMPUTER;
}

Player* GameState::GetPlayer(int party) {
    return takesPart(party) ? &players[party] : nullptr;
}

// Unlike GetPlayer, this checks the range only, not whether the party is human or computer.
Player* GameState::GetActivePlayer() {
    return activePlayer >= 0 && activePlayer < MAX_PARTIES ? &players[activePlayer] : nullptr;
}

int GameState::GetActivePlayerID() const {
    return activePlayer < MAX_PARTIES ? activePlayer : -1;
}

// The answer is one-sided: it is what party thinks of the owner, which may differ from what the
// owner thinks of party.
Player::Attitude GameState::attitude(int party, Entity* entity) {
    if (party < 0 || party >= MAX_PARTIES || !entity)
        return Player::HOSTILE;
    int owner = entity->getPlayer();
    if (owner < 0 || owner >= MAX_PARTIES)
        return Player::HOSTILE;
    return Player::Attitude(players[party].attitude[owner]);
}

namespace {

// Member i of the tick's ship list through the world's inline look-up on a
// copy of its handle: the entity the group's own look-up answers (a handle
// kept by id alone is found alike, only not written back).
Entity* shipAt(Group* ships, World* world, int i) {
    // Positions come from the grid, so they are checked against the current size of the list
    // before use.
    if (i < 0 || i >= ships->getSize())
        return nullptr;
    Handle h = (*ships)[i];
    return world->getEntity(h);
}

} // namespace

// Adds to whatever out already holds and returns its whole size, not the number added: a group of
// 3 that gains 2 ships gives 5. A null world or point leaves it unchanged.
int GameState::shipsInRadius(Group* out, const float* point, float radius, Filter* filter) {
    World* world = World::current();
    if (!world || !out || !point)
        return out ? out->getSize() : 0;
    const float r2 = radius * radius;
    const int tickNo = Framework::framework ? Framework::framework->getTickCount() : 0;
    // The grid only narrows the search; the exact distance test inside decides. The tick number
    // goes along with the list so the grid can tell which tick it serves.
    shipGrid.forNear(ships, tickNo, point, radius, [&](int i) {
        Entity* e = shipAt(ships, world, i);
        if (!e || (filter && !filter->applyTo(e)))
            return;
        float p[3] = {0.0f, 0.0f, 0.0f};
        e->getPosition(p, 1);
        float dx = p[0] - point[0], dy = p[1] - point[1], dz = p[2] - point[2];
        // Squares are compared to avoid a root, and the edge is outside: with radius 5, an offset
        // of (3, 4, 0) gives 25 < 25 and is left out.
        if (dx * dx + dy * dy + dz * dz < r2)
            out->add(e->getHandle());
    });
    return out->getSize();
}

// Same walk and distance test as shipsInRadius without the filter; change both together, since
// forShipsInRadius promises the same ships in the same order. The user pointer is passed through
// untouched.
void GameState::visitShipsInRadius(const float* point, float radius, void (*visit)(void*, Entity*),
                                   void* user) {
    World* world = World::current();
    if (!world || !point)
        return;
    const float r2 = radius * radius;
    const int tickNo = Framework::framework ? Framework::framework->getTickCount() : 0;
    shipGrid.forNear(ships, tickNo, point, radius, [&](int i) {
        Entity* e = shipAt(ships, world, i);
        if (!e)
            return;
        float p[3] = {0.0f, 0.0f, 0.0f};
        e->getPosition(p, 1);
        float dx = p[0] - point[0], dy = p[1] - point[1], dz = p[2] - point[2];
        if (dx * dx + dy * dy + dz * dz < r2)
            visit(user, e);
    });
}

// Returns the position in mapLocations, not the id. The two can differ because placeholders are
// skipped when the list is built.
int GameState::findLocationById(int id) const {
    for (std::size_t i = 0; i < mapLocations.size(); ++i)
        if (mapLocations[i]->id == id)
            return int(i);
    return -1;
}

// ---- presentation ----

void GameState::setBackground(const char* name) {
    // The name comes from the world or a save: a name that leaves the
    // backgrounds' folder is no background.
    if (name && *name && !FileServer::isSafeFileName(name)) {
        if (Framework::framework && Framework::framework->log)
            Framework::framework->log->append("Background name refused: \"%.100s\"\n", name);
        name = "";
    }
    TextCut::copy(currentBackground, sizeof currentBackground, name);
    // An empty or refused name clears the stored one but leaves the scene's picture as it was.
    if (!currentBackground[0])
        return;
    World* world = World::current();
    // Only a 3D scene can show a background; with any other scene, or no world, just the name is
    // remembered.
    if (Scene3DSpace* scene = world ? dynamic_cast<Scene3DSpace*>(world->getScene()) : nullptr) {
        char path[200];
        std::snprintf(path, sizeof path, "../data/resources/bodies/backgrounds/%s", currentBackground);
        scene->setBackground(path);
    }
}

void GameState::startTitle(Entity*, const char* text) {
    titleShown = true;
    TextCut::copy(titleText, sizeof titleText, text);
    titleColor[0] = titleColor[1] = titleColor[2] = 0.9f;
    EventData colour;
    // The event's slots count from 1, the colour array from 0.
    for (int i = 0; i < 3; ++i)
        colour[i + 1] = double(titleColor[i]);
    colour[4] = 1;
    gEventReactor.postEvent("SHOW_DIPLOMACY_ROOM_TITLE", EventData(1), EventData(titleText), colour);
}

void GameState::stopTitle() {
    titleShown = false;
    gEventReactor.postEvent("SHOW_DIPLOMACY_ROOM_TITLE", EventData(0));
}

// ---- parties ----

void GameState::setActiveParties(VCollection* parties) {
    // Replaces each participant's controller and activity. A null list activates all participants;
    // otherwise only the listed ones become active, and those left out lose their controller.
    World* world = World::current();
    for (int i = 0; i < MAX_PARTIES; ++i) {
        if (!takesPart(i))
            continue;
        Player& p = players[i];
        if (world) {
            // The old controller is marked dead before its handle is dropped, otherwise it would
            // go on acting beside the new one.
            if (Entity* old = world->getEntity(p.controller))
                old->setState(Entity::DEAD);
        }
        p.controller = Handle::dummy();
        int32_t index = i;
        p.active = !parties || parties->contains(&index);
        // Humans become active but get no controller entity; only active computer parties do.
        if (!p.active || p.state != Player::COMPUTER || !world)
            continue;
        makeController(i, Handle());
    }
}

// The caller guarantees that party is in range and that a world exists. A handle with an index of
// 0 or more recreates the entity at that place, as a load needs; any other asks for a fresh one.
void GameState::makeController(int party, const Handle& at) {
    World* world = World::current();
    Player& p = players[party];
    // A passive party is type 0 whatever the world definition says.
    const int aiType = p.passive ? 0 : worldPartyAiType(party);
    EntityParams params;
    params.type = 33554432u;
    params.aiScriptClass = "Strategist";
    // Allies' help calls reach the computer player as messages.
    params.acceptsMessages = true;
    params.player = party;
    params.protoScaling = 1.0f;
    SpecificParams specific;
    Entity* e = at.getIndex() >= 0 ? world->createEntityAt(at, &params, &specific)
                                   : world->createEntity(&params, &specific);
    if (!e)
        return;
    // Type 3 (user defined) has no label of its own: it runs as a strategist.
    const char* label = aiType == 0 ? "Passive" : aiType == 2 ? "Trader" : "Strategist";
    char instance[80];
    // The label is padded to ten characters, so names line up in a column; an overlong result is
    // cut to the 80 bytes.
    std::snprintf(instance, sizeof instance, "%-10s %s", label, p.name);
    e->setInstanceName(instance);
    // This handle is how setActiveParties later finds the controller to retire it.
    p.controller = e->getHandle();
    if (matchHooks().setControllerMode)
        matchHooks().setControllerMode(e, aiType);
}

// Indexes the table without a range test, so callers must pass 0 to MAX_PARTIES - 1.
bool GameState::takesPartInVictory(int party) const {
    const Player& p = players[party];
    if (p.lifeStatus != 0)
        return false;
    if (p.state == Player::HUMAN)
        return true;
    return p.state == Player::COMPUTER && worldPartyType(party) == 0 && !p.passive;
}

// Defeats are settled for all parties before any victory is judged, so a party that loses its last
// enemy in this tick can win in the same tick. A status once decided is not changed again here.
void GameState::checkForVictoryOrLoss(bool force) {
    // Force skips both the match's own switch and the wait for tick 5.
    if (!force && !(defaultVictoryCheck && tickCount() > 4))
        return;
    for (int i = 0; i < MAX_PARTIES; ++i) {
        Player& p = players[i];
        if (!takesPartInVictory(i) || p.victoryStatus != Player::UNDECIDED || !p.isDefeated())
            continue;
        p.victoryStatus = Player::DEFEATED;
        // A forced check records the defeat silently: no announcement, no change of the active
        // player and no closed channel.
        if (force)
            continue;
        announcePartyText("TXT_GAME_PLAYER_IS_DEFEATED", p.name);
        if (i == activePlayer) {
            p.defeatTick = tickCount();
            // From here on this machine has no active player, so the victory event below can no
            // longer be posted for it.
            activePlayer = -1;
            gEventReactor.postEvent("show_sticky_note");
            gEventReactor.postEvent("ACTIVE_PLAYER_IS_DEFEATED");
            // The framework needs no test: an unforced check gets here only with a tick count
            // above 4, which is 0 without a framework.
            GameFlow* flow = Framework::framework->gameFlow;
            if (flow && flow->isMultiplayer && Framework::framework->session)
                Framework::framework->session->closeCommandChannel();
        }
    }
    for (int i = 0; i < MAX_PARTIES; ++i) {
        Player& p = players[i];
        if (!takesPartInVictory(i) || p.victoryStatus != Player::UNDECIDED)
            continue;
        // Counts undefeated parties this one regards as hostile. If parties 0 and 1 are friends
        // and party 2 has been defeated, both 0 and 1 find no opponent and both win.
        int opponents = 0;
        for (int j = 0; j < MAX_PARTIES; ++j)
            if (takesPartInVictory(j) && !players[j].isDefeated() && p.attitude[j] == Player::HOSTILE &&
                j != i)
                ++opponents;
        if (opponents)
            continue;
        p.victoryStatus = Player::VICTORIOUS;
        announcePartyText("TXT_GAME_PLAYER_IS_VICTORIOUS", p.name);
        if (i == activePlayer)
            gEventReactor.postEvent("ACTIVE_PLAYER_IS_VICTORIOUS");
    }
}

void GameState::announcePartyText(const char* textName, const char* partyName) {
    char text[Announcement::TEXT_SIZE];
    // The party's name is set into the translated text, and party -1 addresses the announcement to
    // everyone.
    formatName(text, sizeof text, GetGlobalText(textName), partyName);
    announce(text, -1);
}

// ---- palette ----

int GameState::loadColors(const char* folder, const char* file, float (*out)[3]) {
    char path[400];
    std::snprintf(path, sizeof path, "%s/%s", folder, file);
    File f;
    if (!f.open(path, File::READ, File::TEXT))
        return 0;
    const char* line = f.getLine();
    if (!line)
        return 0;
    long count = std::strtol(line, nullptr, 10);
    if (count <= 0)
        return 0;
    // Only MAX_COLORS entries are stored, whatever the file claims.
    int stored = 0;
    while (stored < count && stored < MAX_COLORS) {
        const char* nameLine = f.getLine();
        if (!nameLine)
            break;
        // The width of 29 in the scan leaves room for the closing zero in the 30 bytes.
        char name[COLOR_NAME_SIZE] = {};
        if (std::sscanf(nameLine, "%29s", name) != 1)
            break;
        const char* rgbLine = f.getLine();
        float r = 0, g = 0, b = 0;
        if (!rgbLine || std::sscanf(rgbLine, "%f %f %f", &r, &g, &b) != 3)
            break;
        TextCut::copy(colorNames[stored], COLOR_NAME_SIZE, name);
        // Components are limited to 0..255 and scaled to 0..1: 51 becomes 0.2, and 300 becomes 1.
        out[stored][0] = std::clamp(r, 0.0f, 255.0f) / 255.0f;
        out[stored][1] = std::clamp(g, 0.0f, 255.0f) / 255.0f;
        out[stored][2] = std::clamp(b, 0.0f, 255.0f) / 255.0f;
        ++stored;
    }
    return stored;
}

// ---- map locations ----

void GameState::deleteMapLocations() {
    // The list owns its locations, so they are deleted before the pointers are dropped.
    for (MapLocation* m : mapLocations)
        delete m;
    mapLocations.clear();
}

void GameState::initMapLocations() {
    deleteMapLocations();
    const int ids[] = {Type::TEXT, MAP_LOCATION_TYPE};
    // The enumeration is filled before it is read below, since the locations are its elements.
    Type::initEnumerations(false, 2, ids);
    currentLocation = -1;
    previousLocation = -1;
    Type* t = Type::getType(MAP_LOCATION_TYPE);
    if (!t)
        return;
    for (int i = 0; i < t->elements.getSize(); ++i) {
        const EnumElement& e = t->elements[i];
        if (e.isPlaceholder())
            continue;
        mapLocations.push_back(new MapLocation(e.name, e.value));
    }
}

// ---- events ----

void GameState::objectivesNotice(int party) {
    // The engine event is generated only if something listens to event 21, while the script event
    // is posted in either case.
    Messenger* m = messenger();
    if (m && m->hasListeners(21)) {
        // A whole message's words: the messenger copies as many as the event
        // table gives the event.
        int32_t data[Message::NUM_PARAMETERS] = {party};
        m->generateEvent(MatchEvents::OBJECTIVES_UPDATED, data, false);
    }
    gEventReactor.postEvent("objectivesUpdated");
}

bool GameState::commandAllowed(int party) const {
    // Which participant may command which party is checked where the network
    // batch is taken in; here only the range, so no table is indexed outside.
    return party >= 0 && party < MAX_PARTIES;
}

// Three cases: the world's own events are refused, events outside the match's list pass, and match
// commands pass only if their first word equals the sending party.
bool GameState::eventAllowedFrom(int eventId, const uint8_t* data, int bytes, int party) const {
    if (!commandAllowed(party))
        return false;
    if (eventId == MatchEvents::DEFINE_GAME_PLAY_AREA || eventId == MatchEvents::SET_OBJECTIVE)
        return false;
    bool matchCommand = false;
    for (int id : MatchEvents::ORDER)
        matchCommand = matchCommand || id == eventId;
    if (!matchCommand)
        return true;
    // A payload under four bytes leaves -1, which equals no valid party, so the command is
    // refused. The copy avoids reading an unaligned word from the byte buffer.
    int32_t first = -1;
    if (data && bytes >= 4)
        std::memcpy(&first, data, sizeof first);
    return first == party;
}

// Handles the events kind by kind in the fixed ORDER, not by arrival across kinds; machines that
// compute alike depend on this order.
void GameState::processEvents() {
    Messenger* m = messenger();
    if (!m)
        return;
    for (int id : MatchEvents::ORDER) {
        int n = m->pollEvent(id);
        // Copies: handling an event may post events and refill the results.
        std::vector<Message> polled;
        const Collection<Message*>& results = m->getEventCollection();
        // Bounded by both the reported count and the collection's real size, so neither can lead
        // past the end.
        for (int k = 0; k < n && k < results.getSize(); ++k)
            polled.push_back(*results[k]);
        for (const Message& e : polled)
            handleEvent(id, e);
    }
}

// For most events the first word is the acting party, but the first two cases give it another
// meaning, so they return before it is used as an index.
void GameState::handleEvent(int id, const Message& e) {
    const Message::Parameter* w = e.parameters;
    const int party = w[0].getInt();
    if (id == MatchEvents::DEFINE_GAME_PLAY_AREA) {
        World* world = World::current();
        // Here the first two words form the region's handle; a region that no longer exists leaves
        // the play area unchanged.
        Handle h(w[0].getInt(), w[1].getInt());
        if (Entity* region = world ? world->getEntity(h) : nullptr) {
            playAreaRegion = region->getHandle().getId();
            world->SetGamePlayArea(region);
            if (matchObserver().gamePlayAreaDefined)
                matchObserver().gamePlayAreaDefined(world);
        }
        return;
    }
    if (id == MatchEvents::SET_OBJECTIVE) {
        char text[257];
        // The text fills the 256 bytes after the first word and may lack a closing zero, so one is
        // added behind them.
        std::memcpy(text, &w[1], 256);
        text[256] = 0;
        TextCut::copy(objectiveText, sizeof objectiveText, text);
        return;
    }
    if (!commandAllowed(party))
        return;
    Player& p = players[party];
    switch (id) {
    case MatchEvents::PRODUCE_GENE:
        if (takesPart(party))
            p.produceGene(w[1].getInt());
        break;
    case MatchEvents::SELL_GENE:
        if (takesPart(party))
            p.quickSell(w[1].getInt());
        break;
    case MatchEvents::REMOVE_OBJECTIVE:
        if (takesPart(party) && p.removeObjective(w[1].getInt()))
            objectivesNotice(party);
        break;
    case MatchEvents::REMOVE_ALL_OBJECTIVES:
        if (takesPart(party) && p.removeAllObjectives())
            objectivesNotice(party);
        break;
    case MatchEvents::ADD_OBJECTIVE:
        if (takesPart(party) && p.addObjective(w[1].getInt())) {
            objectivesNotice(party);
            // Relies on addObjective having put the new objective at the end of the list.
            PlayerObjective* o = p.objectives.back();
            char title[1024] = {};
            o->title->toFormattedString(title, sizeof title);
            announce(title, -1);
        }
        break;
    case MatchEvents::INSERT_OBJECTIVE:
        if (takesPart(party) && p.insertObjective(w[1].getInt(), w[2].getInt()))
            objectivesNotice(party);
        break;
    case MatchEvents::MARK_OBJECTIVE_COMPLETED:
        if (takesPart(party) && p.markObjectiveCompleted(w[1].getInt()))
            objectivesNotice(party);
        break;
    case MatchEvents::MARK_OBJECTIVE_FAILED:
        if (takesPart(party) && p.markObjectiveFailed(w[1].getInt()))
            objectivesNotice(party);
        break;
    case MatchEvents::SPY_GENE_LABORATORY: {
        const int enemy = w[1].getInt();
        // The enemy number comes from the message too and is checked before it indexes the table.
        if (commandAllowed(enemy) && players[enemy].state != Player::CLOSED)
            p.spyBlueprints(players[enemy]);
        break;
    }
    case MatchEvents::ENABLE_UPGRADE: {
        // Only the low byte of the word carries the switch; the upper bytes are ignored.
        const bool enabled = (w[1].getInt() & 0xff) != 0;
        const int32_t bit = w[2].getInt();
        if (enabled)
            p.upgradeFlags |= bit & Player::ALL_FLAGS; // no bit that a save could not hold
        else
            p.upgradeFlags &= (bit ^ 255);
        break;
    }
    case MatchEvents::ENABLE_PRODUCTION: {
        // An open production menu is refreshed whichever party the event concerns.
        if (matchObserver().produceMenuOpen && matchObserver().produceMenuOpen())
            gEventReactor.postEvent("EREFRESH_PRODUCE_MENU");
        const bool enabled = (w[1].getInt() & 0xff) != 0;
        const int32_t bit = w[2].getInt();
        if (enabled)
            p.productionFlags |= bit & Player::ALL_FLAGS; // no bit that a save could not hold
        else
            p.productionFlags &= (bit ^ 255);
        break;
    }
    default:
        // Trade events are recognised by their id range, and the acting party must be taking part
        // before they are passed on.
        if (id >= MatchEvents::CALL_TRADE && id <= MatchEvents::TRADE_FRIENDSHIP && takesPart(party))
            handleTradeEvent(id, e);
        break;
    }
}
