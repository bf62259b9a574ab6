// The sets the computer player's supply goals spawn: an outpost's garrison
// blueprint (first byte even) respawned by the outpost goal, or a station's
// shipment set (first byte odd) spawned by the trade goal. Whatever the file
// holds, the spawn never crashes, every garrison ship joins the outpost's
// squad as one of the party's, and a convoy stays hidden and the party's
// until it appears.
#include "FuzzShips.h"

#include "strategist/Goals.h"
#include "strategist/OutpostBlueprint.h"
#include "strategist/Strategist.h"
#include "strategist/TradeRecord.h"

#include <cstring>
#include <string>

namespace {

enum { OWN = 1 };

// Builds an entity for the given party. Only a SHIP gets a specific class name, so other types
// pass null there. The result can be null, which callers test before use.
Entity* makeEntity(World* world, uint32_t type, int party, const char* script) {
    EntityParams p;
    p.type = type;
    p.acceptsMessages = true;
    p.specificClass = type == EntityType::SHIP ? "Ship" : nullptr;
    p.aiScriptClass = script;
    p.player = party;
    SpecificParams kind;
    return world->createEntity(&p, &kind);
}

// Writes the text as a blueprint and ties it to a fresh defend goal through the goal's serial, so
// the garrison can be checked in that goal's squad. The respawn goal is a local run by hand, never
// appended to the strategist.
void outpost(Strategist* s, const std::string& text, bool atOrigin) {
    fuzz::tree().write("temp/outpost.fuzz.blp", text);
    auto* d = new DefendRegionGoal(s, Handle(), 0, false, false);
    s->appendGoal(d);
    auto* b = new OutpostBlueprint("../temp/outpost.fuzz.blp");
    b->goalSerial = d->serial;
    // Starting in RESPAWNING makes the first execute() do the spawn, which the SETTLING check
    // right after it depends on.
    b->state = OutpostBlueprint::RESPAWNING;
    b->position[0] = atOrigin ? 0.0f : 2500.0f;
    b->position[2] = atOrigin ? 0.0f : -2500.0f;
    s->outpostBlueprints.push_back(b);
    RespawnOutpostsGoal g(s);
    g.execute();
    fuzz::check(b->state == OutpostBlueprint::SETTLING, "the respawn settles");
    for (int i = 0; i < d->squad.units.getSize(); ++i) {
        Entity* e = d->squad.units.getEntity(i);
        fuzz::check(!e || e->getPlayer() == s->party(), "the garrison is the party's");
    }
    g.execute();
    g.execute();
    fuzz::check(b->state == OutpostBlueprint::WATCHING, "settled two ticks later");
}

void shipment(Strategist* s, World* world, const std::string& text) {
    fuzz::tree().write("worlds/fuzz/sets/convoy.set", text);
    Entity* station = makeEntity(world, EntityType::SHIP, OWN, nullptr);
    Ship* st = station ? Ship::of(station) : nullptr;
    if (!st)
        return;
    st->category = Ship::STATION;
    st->trade.maxBlood = -1.0f;
    st->trade.maxGenes = 5;
    Ship::Shipment sh;
    std::snprintf(sh.name, sizeof sh.name, "convoy.set");
    // A single shipment with one cycle, so three executes may leave no more than one record.
    sh.numCycles = 1;
    st->shipments = {sh};
    s->stations.add(station->getHandle());
    auto* t = new TradeGoal(s);
    s->appendGoal(t);
    for (int i = 0; i < 3; ++i)
        t->execute();
    fuzz::check(t->records.size() <= 1, "one run at most");
    for (TradeRecord* r : t->records)
        for (int i = 0; i < r->convoy.getSize(); ++i)
            if (Entity* e = r->convoy.getEntity(i)) {
                fuzz::check(e->getPlayer() == OWN, "the convoy is the party's");
                // A drawable ship is accepted only once its record has left state 0.
                fuzz::check(!e->isDrawable() || r->state != 0, "hidden until it appears");
            }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* world = fuzz::shipWorld();
    if (size < 1)
        return 0;
    Strategist::resetInstanceCounter();
    Framework::framework->tickCount = 100;
    // Matches the folder shipment() writes its set under, so the shipment needs only the bare file
    // name.
    std::snprintf(Framework::framework->worldFolder, sizeof Framework::framework->worldFolder,
                  "../worlds/fuzz");
    Entity* controller = makeEntity(world, EntityType::COMPUTER_AI, OWN, "Strategist");
    Strategist* s = controller ? dynamic_cast<Strategist*>(controller->getAIScript()) : nullptr;
    if (!s)
        return 0;
    s->mode = Strategist::TRADER;
    // The explicit length keeps zero bytes inside the text; a one-byte input gives an empty file.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Bit 0 picks the path and bit 1 the outpost's place: 2 puts it at the origin, 4 at (2500,
    // -2500), and 3 runs a shipment, where bit 1 is ignored.
    if (data[0] & 1)
        shipment(s, world, text);
    else
        outpost(s, text, data[0] & 2);
    // The match's ship lists are emptied before the world, so no entry of this input is left for
    // the next.
    GameState* match = GameState::current();
    match->players[OWN].shipsList.clear();
    match->ships->clear();
    world->clear();
    return 0;
}
