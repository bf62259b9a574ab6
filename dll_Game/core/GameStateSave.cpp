// The saved match state: "game_state.txt" with the presentation state, the
// map locations and the party blocks, and "game_state_exact.txt" beside it
// with what the text form rounds or leaves out.
#include "core/GameState.h"

#include "foundation/CheckedNumber.h"
#include "foundation/File.h"
#include "foundation/IntConvert.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "foundation/NamedValueLine.h"
#include "foundation/Random.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "platform/MessageBox.h"
#include "script/Type.h"
#include "core/ExactState.h"
#include "core/MapLocation.h"
#include "core/Party.h"
#include "core/Player.h"
#include "core/PlayerObjective.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "world/Entity.h"
#include "world/EntityState.h"
#include "world/Filter.h"
#include "world/Group.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

enum { LINE = 1100 };

void putInt(File& f, const char* key, int value, const char* comment = "") {
    char line[LINE];
    saveInt(line, key, value, comment);
    f.putLine(line);
}

void putBool(File& f, const char* key, bool value) {
    char line[LINE];
    saveBool(line, key, value, "");
    f.putLine(line);
}

void putString(File& f, const char* key, const char* value) {
    char line[LINE];
    saveString(line, key, value, "");
    f.putLine(line);
}

bool getInt(File& f, const char* key, int& out) {
    const char* line = f.getLine();
    return line && loadInt(line, key, out, true);
}

bool getInt32(File& f, const char* key, int32_t& out) {
    int v = 0;
    if (!getInt(f, key, v))
        return false;
    out = v;
    return true;
}

// An optional key: without it the line stays for the next reader.
bool getOptional(File& f, const char* key, int32_t& out) {
    const char* line = f.getLine();
    if (!line)
        return false;
    int v = 0;
    if (!loadInt(line, key, v, false)) {
        f.ungetLine();
        return false;
    }
    out = v;
    return true;
}

// An optional key whose value must lie inside low..high: without it the line
// stays for the next reader; with it a value outside is refused (false, and
// refused set) with the file, line and value.
bool getOptional(File& f, const char* key, int32_t& out, int64_t low, int64_t high, bool& refused) {
    const char* line = f.getLine();
    if (!line)
        return false;
    LineTokens tokens(line, File::LINE_SIZE);
    const char* name = tokens.next();
    const bool named = name && LineTokens::sameNoCase(name, key);
    f.ungetLine();
    if (!named)
        return false;
    refused = !readInt(f, key, out, low, high, true);
    return !refused;
}

// The name of the element with that value in a script type, "" when none.
const char* elementName(int typeId, int value) {
    Type* type = Type::getType(typeId);
    if (!type)
        return "";
    int index = type->elements.findIndex(value, false);
    return index < 0 ? "" : type->elements[index].name;
}

// A look-up id that names nothing of the world: the refusal with the file,
// line and value.
bool refuseId(const File& f, const char* key, int value, const char* what) {
    char text[500];
    std::snprintf(text, sizeof text, "%.300s(%d): %s %d is no %s", f.getName(), f.getLineNumber(), key, value,
                  what);
    platform::showMessageBox(text, "Load error", MB_OK);
    return false;
}

void loadError(const char* what) {
    char text[200];
    std::snprintf(text, sizeof text, "Error loading %s", what);
    platform::showMessageBox(text, "Load error", MB_OK);
}

enum { WORDS_PER_LINE = 20, MAX_QUEUED = 100000, MAX_TRADED_ITEMS = 10000 };

// A line of n numbers; each token is copied out before the next is asked for.
bool getNumbers(File& f, int* out, int n) {
    const char* line = f.getLine();
    if (!line)
        return false;
    LineTokens t(line, File::LINE_SIZE);
    for (int i = 0; i < n; ++i) {
        const char* token = t.next();
        if (!token)
            return false;
        out[i] = std::atoi(token);
    }
    return true;
}

// The events already queued for later ticks: a save taken while commands
// are on their way must deliver them after the load as well.
void saveQueuedEvents(File& f) {
    Messenger* m = Framework::framework ? Framework::framework->messenger : nullptr;
    int count = 0;
    for (int id = 0; m && id < Messenger::NUM_EVENTS; ++id)
        count += m->getQueue(id)->getSize();
    putInt(f, "numQueuedEvents", count);
    char line[LINE];
    for (int id = 0; m && id < Messenger::NUM_EVENTS; ++id) {
        const Collection<Message*>& queue = *m->getQueue(id);
        const int words = Messenger::eventBytes(id) / 4;
        for (int i = 0; i < queue.getSize(); ++i) {
            std::snprintf(line, sizeof line, "%d %d %d", id, queue[i]->tickNo, words);
            f.putLine(line);
            std::string text;
            for (int w = 0; w < words; ++w) {
                text += std::to_string(queue[i]->parameters[w].bits) + " ";
                if ((w + 1) % WORDS_PER_LINE == 0 || w + 1 == words) {
                    f.putLine(text.c_str());
                    text.clear();
                }
            }
        }
    }
}

bool loadQueuedEvents(File& f) {
    int count = 0;
    if (!getInt(f, "numQueuedEvents", count) || count < 0 || count > MAX_QUEUED)
        return false;
    Messenger* m = Framework::framework ? Framework::framework->messenger : nullptr;
    for (int i = 0; i < count; ++i) {
        int head[3];
        if (!getNumbers(f, head, 3))
            return false;
        const int id = head[0], tick = head[1], words = head[2];
        if (id < 0 || id >= Messenger::NUM_EVENTS || words != Messenger::eventBytes(id) / 4)
            return false;
        int32_t data[Message::NUM_PARAMETERS] = {};
        for (int w = 0; w < words;) {
            const char* line = f.getLine();
            if (!line)
                return false;
            LineTokens values(line, File::LINE_SIZE);
            for (int k = 0; k < WORDS_PER_LINE && w < words; ++k, ++w) {
                const char* token = values.next();
                if (!token)
                    return false;
                data[w] = std::atoi(token);
            }
        }
        if (m)
            m->injectEvent(id, data, tick);
    }
    return true;
}

class NewEntities : public Filter {
public:
    bool test(Entity* e) override { return e && e->getState() == Entity::NEW; }
};

class AnyEntity : public Filter {
public:
    bool test(Entity* e) override { return e != nullptr; }
};

// The entities made in the save's tick, still new: they join the map at the
// next tick's start, which a load must not bring forward. Then every
// entity's slot by its id: the handles that commands and the update order
// name stay those of the saved match.
void saveEntities(File& f) {
    World* w = World::current();
    Group fresh, all;
    NewEntities isNew;
    AnyEntity any;
    if (w) {
        w->fillGroup(&fresh, &isNew);
        w->fillGroup(&all, &any);
    }
    putInt(f, "numNewEntities", fresh.getSize());
    for (int i = 0; i < fresh.getSize(); ++i)
        putInt(f, "newEntity", fresh.getMember(i).getId());
    putInt(f, "numEntitySlots", all.getSize());
    char line[LINE];
    for (int i = 0; i < all.getSize(); ++i) {
        const Handle h = all.getMember(i);
        std::snprintf(line, sizeof line, "%d %d", h.getId(), h.getIndex());
        f.putLine(line);
    }
}

// Files written before these were kept go on with "numParties".
bool loadEntities(File& f, std::vector<int32_t>& newIds, std::map<int32_t, int32_t>& slots) {
    newIds.clear();
    slots.clear();
    int32_t count = 0;
    if (!getOptional(f, "numNewEntities", count))
        return true;
    if (count < 0 || count > MAX_QUEUED)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        if (!getInt32(f, "newEntity", id))
            return false;
        newIds.push_back(id);
    }
    if (!getOptional(f, "numEntitySlots", count))
        return true;
    if (count < 0 || count > MAX_QUEUED)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int v[2];
        if (!getNumbers(f, v, 2) || v[0] < 0 || v[1] < 0)
            return false;
        slots[v[0]] = v[1];
    }
    return true;
}

// The behaviour of every unit the set file keeps (alive, standing
// somewhere) and of each party's controller, by entity id: a set file holds
// only what spawns a unit anew, so a production line or a computer player's
// plans would start afresh.
bool saveBehaviours(const char* dir, const Player* players, int n) {
    World* w = World::current();
    std::vector<Entity*> kept;
    if (w) {
        AnyEntity any;
        Group all;
        w->fillGroup(&all, &any);
        for (int i = 0; i < all.getSize(); ++i) {
            Handle h = all.getMember(i);
            Entity* e = w->getEntity(h);
            if (!e || !e->getAIScript() || e->getState() == Entity::DEAD)
                continue;
            bool controller = false;
            for (int p = 0; p < n && !controller; ++p)
                controller = players[p].controller.getId() == e->getHandle().getId();
            if (controller || ((e->getType() & 1u) != 0 && e->hasBody()))
                kept.push_back(e);
        }
    }
    File f;
    const std::string path = std::string(dir) + "/behaviour_state.txt";
    if (!f.open(path.c_str(), File::WRITE, File::TEXT))
        return false;
    putInt(f, "numBehaviours", int(kept.size()));
    bool ok = true;
    for (Entity* e : kept) {
        putInt(f, "entity", e->getHandle().getId());
        putBool(f, "started", EntityState::behaviourStarted(*e));
        // A unit in its producer's slot is hidden and passes through.
        putBool(f, "drawable", e->isDrawable());
        putBool(f, "collidable", e->isCollidable());
        ok = EntityState::saveBehaviour(*e, &f) && ok;
    }
    return ok;
}

bool inUse(const TradeOffer& o) {
    return o.reserved || o.open || o.accepted || !o.items.empty() || o.cell != -1 || o.blood != 0;
}

// The trade window and the open offers: a trade under way at the save goes
// on after the load.
void saveTrade(File& f, const Player& p) {
    putBool(f, "tradeWindowOpen", p.tradeWindowOpen);
    putBool(f, "tradeFlag", p.tradeFlag);
    putInt(f, "tradePartner", p.tradePartner);
    int count = 0;
    for (const TradeOffer& o : p.offers)
        count += inUse(o);
    putInt(f, "numOffers", count);
    char line[LINE];
    for (int i = 0; i < Player::MAX_PARTIES; ++i) {
        const TradeOffer& o = p.offers[i];
        if (!inUse(o))
            continue;
        std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d", i, o.reserved, o.open, o.cell, o.blood,
                      o.accepted, static_cast<int>(o.items.size()));
        f.putLine(line);
        for (const TradedItem& item : o.items) {
            std::snprintf(line, sizeof line, "%d %d %d %d %d %d", item.kind, item.x, item.y,
                          item.ship.getIndex(), item.ship.getId(), item.geneId);
            f.putLine(line);
        }
    }
}

// Saves written before the trade was kept end their party here: the line
// stays for the next reader.
bool loadTrade(File& f, Player& p) {
    const char* line = f.getLine();
    if (!line)
        return true;
    bool open = false;
    if (!loadBool(line, "tradeWindowOpen", open, false)) {
        f.ungetLine();
        return true;
    }
    bool flag = false;
    int partner = -1, count = 0;
    if (!(line = f.getLine()) || !loadBool(line, "tradeFlag", flag, true) ||
        !getInt(f, "tradePartner", partner) || partner < -1 || partner >= Player::MAX_PARTIES ||
        !getInt(f, "numOffers", count) || count < 0 || count > Player::MAX_PARTIES)
        return false;
    p.tradeWindowOpen = open;
    p.tradeFlag = flag;
    p.tradePartner = partner;
    for (TradeOffer& o : p.offers) {
        o.reset();
        o.reserved = false;
    }
    for (int i = 0; i < count; ++i) {
        int head[7];
        if (!getNumbers(f, head, 7) || head[0] < 0 || head[0] >= Player::MAX_PARTIES || head[6] < 0 ||
            head[6] > MAX_TRADED_ITEMS)
            return false;
        TradeOffer& o = p.offers[head[0]];
        o.reserved = head[1] != 0;
        o.open = head[2] != 0;
        o.cell = head[3];
        o.blood = head[4];
        o.accepted = head[5] != 0;
        for (int k = 0; k < head[6]; ++k) {
            int v[6];
            if (!getNumbers(f, v, 6) || v[0] < TradedItem::SHIP || v[0] > TradedItem::FRIENDSHIP ||
                v[1] < 0 || v[1] > 4 || v[2] < 0 || v[2] > MAX_TRADED_ITEMS)
                return false;
            TradedItem item;
            item.kind = v[0];
            item.x = v[1];
            item.y = v[2];
            item.ship = Handle(v[3], v[4]);
            item.geneId = v[5];
            o.items.push_back(item);
        }
    }
    return true;
}

} // namespace

// ---- Player ----

bool Player::save(File& file) {
    putInt(file, "partyIndex", partyIndex);
    putInt(file, "state", state);
    if (state != HUMAN && state != COMPUTER)
        return true;
    putString(file, "name", name);
    putInt(file, "faction", faction);
    putInt(file, "team", team);
    putInt(file, "color", color);
    putInt(file, "lifeStatus", lifeStatus);
    putInt(file, "victoryStatus", victoryStatus);
    putInt(file, "startPos", startPos);
    putInt(file, "startMaintenanceLimit", startMaintenanceLimit);
    // Whatever the blood became, the save holds a value its reader takes.
    putInt(file, "bloodAmount",
           std::clamp(IntConvert::toInt(bloodAmount), -int32_t(BLOOD_LIMIT), int32_t(BLOOD_LIMIT)));
    genePool->save(&file, 0);
    blueprints->save(&file, 0);
    putInt(file, "numObjectives", static_cast<int>(objectives.size()));
    for (PlayerObjective* o : objectives) {
        const char* title = o->title && o->title->getNumLines() > 0 ? o->title->getLine(0) : "";
        putInt(file, "objective->id", o->id, title ? title : "");
        putInt(file, "objective->state", o->state);
    }
    putInt(file, "numParties", MAX_PARTIES);
    std::string line;
    char number[16];
    for (int i = 0; i < MAX_PARTIES; ++i) {
        std::snprintf(number, sizeof number, "%d ", attitude[i]);
        line += number;
    }
    file.putLine(line.c_str());
    putInt(file, "upgradeFlags", upgradeFlags, nullptr);
    putInt(file, "productionFlags", productionFlags, nullptr);
    putInt(file, "isMaintenanceLocked", isMaintenanceLocked ? 1 : 0, nullptr);
    return true;
}

bool Player::load(File& file) {
    clear();
    // Every number in the range its use allows: indices of the match's
    // tables, the states the match knows, the economy's limits.
    if (!readInt(file, "partyIndex", partyIndex, 0, MAX_PARTIES - 1, true) ||
        !readInt(file, "state", state, HUMAN, COMPUTER, true))
        return false;
    if (state != HUMAN && state != COMPUTER)
        return true;
    const char* line = file.getLine();
    if (!line || !loadString(line, "name", name, true))
        return false;
    int32_t blood = 0;
    if (!readInt(file, "faction", faction, -1, Party::MAX_FACTION, true) ||
        !readInt(file, "team", team, -1, MAX_PARTIES - 1, true) ||
        !readInt(file, "color", color, -1, GameState::MAX_COLORS - 1, true) ||
        !readInt(file, "lifeStatus", lifeStatus, 0, 2, true) ||
        !readInt(file, "victoryStatus", victoryStatus, UNDECIDED, DEFEATED, true) ||
        !readInt(file, "startPos", startPos, -1, Party::MAX_INDEX, true) ||
        !readInt(file, "startMaintenanceLimit", startMaintenanceLimit, -MAINTENANCE_LIMIT, MAINTENANCE_LIMIT,
                 true) ||
        !readInt(file, "bloodAmount", blood, -BLOOD_LIMIT, BLOOD_LIMIT, true))
        return false;
    bloodAmount = static_cast<float>(blood);
    genePool->load(&file);
    blueprints->load(&file);
    int32_t n = 0;
    if (!readInt(file, "numObjectives", n, 0, MAX_OBJECTIVES, true))
        return false;
    for (int i = 0; i < n; ++i) {
        int id = -1;
        int32_t st = 0;
        if (!getInt(file, "objective->id", id))
            return false;
        // An objective names a text of the world (or none).
        if (id != -1 && !elementName(Type::TEXT, id)[0])
            return refuseId(file, "objective->id", id, "text of the world");
        if (!readInt(file, "objective->state", st, PlayerObjective::OPEN, PlayerObjective::FAILED, true))
            return false;
        PlayerObjective* o = new PlayerObjective(id);
        o->state = st;
        objectives.push_back(o);
    }
    int32_t m = 0;
    if (!readInt(file, "numParties", m, 0, MAX_PARTIES, true))
        return false;
    line = file.getLine();
    if (!line)
        return false;
    LineTokens tokens(line, File::LINE_SIZE);
    for (int i = 0; i < m && i < MAX_PARTIES; ++i) {
        const char* t = tokens.next();
        if (!t)
            break;
        int32_t a = 0;
        if (!CheckedNumber::parseInt(t, HOSTILE, FRIENDLY, a)) {
            platform::showMessageBox(CheckedNumber::outside(file.getName(), file.getLineNumber(), "attitude",
                                                            t, int64_t(HOSTILE), int64_t(FRIENDLY))
                                         .c_str(),
                                     "Load error", MB_OK);
            return false;
        }
        attitude[i] = displayedAttitude[i] = a;
    }
    // The flags hold only the defined bits; the lock is yes or no.
    bool refused = false;
    if (getOptional(file, "upgradeFlags", upgradeFlags, 0, ALL_FLAGS, refused) &&
        getOptional(file, "productionFlags", productionFlags, 0, ALL_FLAGS, refused)) {
        int32_t locked = 0;
        if (getOptional(file, "isMaintenanceLocked", locked, 0, 1, refused))
            isMaintenanceLocked = locked != 0;
    }
    return !refused;
}

// ---- GameState ----

bool GameState::save(const char* dir) {
    if (!EngineState::save(dir))
        return false;
    std::string path = std::string(dir) + "/game_state.txt";
    {
        File f;
        if (!f.open(path.c_str(), File::WRITE, File::TEXT))
            return false;
        putString(f, "currentBackground", currentBackground);
        const char* desc = "";
        int loc = findLocationById(currentLocation);
        if (currentLocation != -1 && loc >= 0 && mapLocations[loc]->descId != -1)
            desc = elementName(Type::TEXT, mapLocations[loc]->descId);
        putString(f, "currentLocDescription", desc);
        putBool(f, "defaultVictoryCheck", defaultVictoryCheck);
        f.putLine("");
        putInt(f, "currentLocation", currentLocation);
        putInt(f, "previousLocation", previousLocation);
        for (MapLocation* m : mapLocations) {
            putInt(f, "loc.status", m->status, elementName(MAP_LOCATION_STATUS_TYPE, m->status));
            putInt(f, "loc.descId", m->descId, m->name);
        }
        f.putLine("");
        putInt(f, "numParties", MAX_PARTIES);
        for (Player& p : players) {
            p.save(f);
            f.putLine("");
        }
    }
    return saveExact(dir) && saveBehaviours(dir, players, MAX_PARTIES) && ExactState::save(dir);
}

std::string GameState::checkSave(const char* dir) const {
    return ExactState::check(dir);
}

bool GameState::load(const char* dir) {
    loadedNewEntities.clear();
    loadedBehaviours = std::string(dir) + "/behaviour_state.txt";
    loadedFolder = dir;
    if (!EngineState::load(dir))
        return false;
    initWorldDependentState();
    std::string path = std::string(dir) + "/game_state.txt";
    File f;
    if (!f.open(path.c_str(), File::READ, File::TEXT))
        return false;
    const char* line = f.getLine();
    if (!line || !loadString(line, "currentBackground", currentBackground, true))
        return false;
    // The one rule for data names: a background leaves no folder.
    if (currentBackground[0] && !FileServer::isSafeFileName(currentBackground)) {
        loadError("currentBackground");
        currentBackground[0] = 0;
        return false;
    }
    // The scene is new and has no sky yet: the saved one gives it its
    // background box, dust and lights, as the start of the match did.
    setBackground(std::string(currentBackground).c_str());
    if (!f.getLine()) // the description's name, written for the reader's eyes
        return false;
    line = f.getLine();
    if (!line || !loadBool(line, "defaultVictoryCheck", defaultVictoryCheck, true))
        return false;
    // The locations and their descriptions name what the world has (or none).
    if (!getInt32(f, "currentLocation", currentLocation))
        return false;
    if (currentLocation != -1 && findLocationById(currentLocation) < 0)
        return refuseId(f, "currentLocation", currentLocation, "location of the world");
    if (!getInt32(f, "previousLocation", previousLocation))
        return false;
    if (previousLocation != -1 && findLocationById(previousLocation) < 0)
        return refuseId(f, "previousLocation", previousLocation, "location of the world");
    for (MapLocation* m : mapLocations) {
        int desc = -1;
        // A status is one the map knows: the star map shows no other.
        if (!readInt(f, "loc.status", m->status, MapLocation::HIDDEN, MapLocation::OBJECTIVE, true) ||
            !getInt(f, "loc.descId", desc))
            return false;
        if (desc != -1 && !elementName(Type::TEXT, desc)[0])
            return refuseId(f, "loc.descId", desc, "text of the world");
        m->setDescription(desc);
    }
    for (int i = 0; i < MAX_PARTIES; ++i) {
        players[i].partyIndex = i;
        players[i].state = Player::CLOSED;
        players[i].passive = false;
        players[i].clear();
    }
    int n = 0;
    if (!getInt(f, "numParties", n))
        return false;
    // A block that does not read would shift every later party's lines onto
    // another party: the load fails instead.
    for (int i = 0; i < n && i < MAX_PARTIES; ++i) {
        if (!players[i].load(f) || players[i].partyIndex != i) {
            char what[64];
            std::snprintf(what, sizeof what, "party block %d", i);
            loadError(what);
            players[i].partyIndex = i;
            return false;
        }
    }
    if (!loadExact(dir))
        return false;
    loadedFromSave = true;
    return true;
}

// "game_state_exact.txt": every value as text of its exact bits.
bool GameState::saveExact(const char* dir) {
    std::string path = std::string(dir) + "/game_state_exact.txt";
    File f;
    if (!f.open(path.c_str(), File::WRITE, File::TEXT))
        return false;
    Random* random = Framework::framework ? Framework::framework->random : nullptr;
    putInt(f, "nextGeneId", nextGeneId);
    putInt(f, "randomUsage", random ? random->getUsage() : 0);
    saveQueuedEvents(f);
    saveEntities(f);
    putInt(f, "numParties", MAX_PARTIES);
    char number[48];
    for (Player& p : players) {
        putInt(f, "partyIndex", p.partyIndex);
        putInt(f, "bloodBits", FloatBits::signedOf(p.bloodAmount));
        putInt(f, "noStationBits", FloatBits::signedOf(p.noStationTimer));
        putInt(f, "bestTrader", p.bestTrader);
        putBool(f, "active", p.active);
        putInt(f, "controllerIndex", p.controller.getIndex());
        putInt(f, "controllerId", p.controller.getId());
        // Gene ids in list order: commands name genes by id.
        for (DNA* dna : {p.genePool, p.blueprints}) {
            putInt(f, "numGeneIds", dna->getSize());
            for (int i = 0; i < dna->getSize(); ++i)
                putInt(f, "geneId", dna->getGene(i)->id);
        }
        // Tensions that are not zero, or have a tick (none is -1), with the other party.
        int count = 0;
        for (int i = 0; i < MAX_PARTIES; ++i)
            count += p.tension[i] != 0.0f || p.tensionTick[i] != -1;
        putInt(f, "numTensions", count);
        for (int i = 0; i < MAX_PARTIES; ++i)
            if (p.tension[i] != 0.0f || p.tensionTick[i] != -1) {
                std::snprintf(number, sizeof number, "%d %d %d", i, FloatBits::signedOf(p.tension[i]),
                              p.tensionTick[i]);
                f.putLine(number);
            }
        saveTrade(f, p);
    }
    return true;
}

bool GameState::loadExact(const char* dir) {
    ExactState::beginLoad();
    std::string path = std::string(dir) + "/game_state_exact.txt";
    if (!File::exists(path.c_str()))
        return true;
    File f;
    if (!f.open(path.c_str(), File::READ, File::TEXT))
        return true;
    int geneId = 0, usage = 0, n = 0;
    std::map<int32_t, int32_t> slots;
    if (!getInt(f, "nextGeneId", geneId) || !getInt(f, "randomUsage", usage) || !loadQueuedEvents(f) ||
        !loadEntities(f, loadedNewEntities, slots) || !getInt(f, "numParties", n) || n != MAX_PARTIES)
        return false;
    for (Player& p : players) {
        int index = -1, blood = 0, timer = 0, ci = -1, cid = -1;
        bool active = true;
        const char* line = nullptr;
        if (!getInt(f, "partyIndex", index) || index != p.partyIndex || !getInt(f, "bloodBits", blood) ||
            !getInt(f, "noStationBits", timer) || !getInt32(f, "bestTrader", p.bestTrader) ||
            !(line = f.getLine()) || !loadBool(line, "active", active, true) ||
            !getInt(f, "controllerIndex", ci) || !getInt(f, "controllerId", cid))
            return false;
        p.bloodAmount = FloatBits::toFloat(static_cast<uint32_t>(blood));
        p.noStationTimer = FloatBits::toFloat(static_cast<uint32_t>(timer));
        p.active = active;
        p.controller = Handle(ci, cid);
        for (DNA* dna : {p.genePool, p.blueprints}) {
            int count = 0;
            if (!getInt(f, "numGeneIds", count) || count != dna->getSize())
                return false;
            for (int i = 0; i < count; ++i)
                if (!getInt32(f, "geneId", dna->getGene(i)->id))
                    return false;
        }
        int count = 0;
        if (!getInt(f, "numTensions", count) || count < 0 || count > MAX_PARTIES)
            return false;
        for (int i = 0; i < count; ++i) {
            int values[3];
            if (!getNumbers(f, values, 3))
                return false;
            if (values[0] < 0 || values[0] >= MAX_PARTIES)
                return false;
            p.tension[values[0]] = FloatBits::toFloat(static_cast<uint32_t>(values[1]));
            p.tensionTick[values[0]] = values[2];
        }
        if (!loadTrade(f, p))
            return false;
    }
    nextGeneId = geneId;
    loadedGeneId = geneId;
    // The load's spawns put every saved entity back into its slot.
    if (World* w = World::current())
        w->reserveSlots(slots);
    // No set holds the computer controllers: they come back with their handles.
    if (World::current())
        for (int i = 0; i < MAX_PARTIES; ++i) {
            Player& p = players[i];
            const Handle at = p.controller;
            p.controller = Handle::dummy();
            if (takesPart(i) && p.active && p.state == Player::COMPUTER && at.getIndex() >= 0)
                makeController(i, at);
        }
    // Setting the seed cleared the usage the checksum sums.
    if (Framework::framework && Framework::framework->random)
        Framework::framework->random->setUsage(usage);
    return true;
}

void GameState::finishLoad() {
    if (loadedGeneId >= 0)
        nextGeneId = loadedGeneId;
    loadedGeneId = -1;
    // The load made every spawned entity live; those new at the save wait
    // for the next tick as they did.
    if (World* w = World::current()) {
        if (!loadedFolder.empty())
            ExactState::makeEntities(loadedFolder.c_str());
        for (int32_t id : loadedNewEntities)
            w->keepNew(w->getEntity(id));
        w->reserveSlots({});
    }
    loadedNewEntities.clear();
}

bool GameState::loadBehaviours() {
    const std::string folder = loadedFolder;
    loadedFolder.clear();
    if (!readBehaviours())
        return false;
    // The saved tick ended by listing the obstacles and viewers the next
    // tick steers and sees by; they come from the restored entities as they
    // did then, not from what the last match left, and a save that kept
    // them exactly gives them back as they were.
    fillTickLists();
    // So did each party's list of its ships, which its computer player
    // counts its strength by in the next tick.
    for (int i = 0; i < MAX_PARTIES; ++i)
        if (takesPart(i) && players[i].active)
            players[i].fillShips();
    return folder.empty() || ExactState::load(folder.c_str());
}

// Saves written before behaviours were kept have no file: their units start
// afresh.
bool GameState::readBehaviours() {
    const std::string path = loadedBehaviours;
    loadedBehaviours.clear();
    World* w = World::current();
    if (path.empty() || !w || !File::exists(path.c_str()))
        return true;
    File f;
    if (!f.open(path.c_str(), File::READ, File::TEXT))
        return true;
    int32_t count = 0;
    if (!getInt32(f, "numBehaviours", count) || count < 0 || count > MAX_QUEUED) {
        loadError("behaviour count");
        return false;
    }
    std::vector<Entity*> started;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = -1;
        bool flags[3] = {false, true, true};
        Entity* e = getInt32(f, "entity", id) ? w->getEntity(id) : nullptr;
        bool read = e != nullptr;
        const char* keys[3] = {"started", "drawable", "collidable"};
        for (int k = 0; k < 3 && read; ++k) {
            const char* line = f.getLine();
            read = line && loadBool(line, keys[k], flags[k], true);
        }
        if (!read || !EntityState::loadBehaviour(e, &f)) {
            char what[64];
            std::snprintf(what, sizeof what, "behaviour of entity %d", int(id));
            loadError(what);
            return false;
        }
        e->setDrawable(flags[1]);
        e->setCollidable(flags[2]);
        if (flags[0])
            started.push_back(e);
    }
    // Once every behaviour is read: a start may look at the others.
    for (Entity* e : started)
        EntityState::startBehaviour(e);
    return true;
}
