// The computer player's two ways in from outside: the mission scripts'
// requests (first byte even) and its saved block (first byte odd).
// Requests: every code with arbitrary values (parties, serials, styles,
// floats of any bits) and groups of live, stale and null handles, with turns
// in between; every request is taken, serials stay unique, and what the
// party then saves reads back to the same lines. A block: the reader leaves
// the closing line to the engine, and what reads writes lines that read
// back the same.
#include "FuzzShips.h"
#include "foundation/FloatBits.h"

#include "foundation/File.h"
#include "script/Func.h"
#include "script/VCollection.h"
#include "script/builtins/BuiltinSteps.h"
#include "core/AIReply.h"
#include "core/AIRequest.h"
#include "strategist/Goal.h"
#include "strategist/Strategist.h"

#include <set>
#include <string>
#include <vector>

namespace {

// OWN and ENEMY index the match's players. Request code c takes its parameter list from function
// 245 + c, so codes 0 to 52 cover functions 245 to 297.
enum { OWN = 1, ENEMY = 2, FIRST_FUNCTION = 245, NUM_CODES = 53 };

// Hands out the input byte by byte. Past the end byte() gives 0, so a request cut short is
// completed with zeros and callers need no length checks; more() is what ends the request loop.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    // The first byte is the highest: 0, 0, 1, 2 gives 258. The shift is done unsigned because
    // shifting bits into the sign of a signed value is not portable.
    int32_t word() {
        int32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = int32_t(uint32_t(v) << 8 | byte());
        return v;
    }
};

// Adds the closing line after the saved block, as the text is later fed to readBack, which expects
// to find it. The inner block ends the writer before the text is read.
std::string saved(Strategist* s, const std::string& rel) {
    {
        File out(("../" + rel).c_str(), File::WRITE, File::TEXT);
        s->save(&out);
        out.putLine("\t}");
    }
    return fuzz::tree().read(rel);
}

// Creates a strategist from a saved block, then takes the next line from the same File to see
// where reading stopped. That check runs even when create returns null, so a refused block must
// leave the closing line too. The caller deletes the result.
Strategist* readBack(Entity* e, const std::string& rel) {
    File in(("../" + rel).c_str(), File::READ, File::TEXT);
    AIScriptParams p;
    p.entity = e;
    p.stateFile = &in;
    Strategist* s = static_cast<Strategist*>(Strategist::create(&p));
    const char* next = in.getLine();
    fuzz::check(next != nullptr && std::string(next).find('}') != std::string::npos,
                "the closing line is left to the engine");
    return s;
}

// Saves, reads and saves again, then compares the two texts. The extra "next" line catches a
// reader that goes one line too far: it would take the "}" itself, and readBack would then get
// "next", which holds no brace.
void checkRoundTrip(Strategist* s, Entity* e) {
    const std::string first = saved(s, "temp/out1.txt");
    fuzz::tree().write("temp/again.txt", first + "next\n");
    Strategist* copy = readBack(e, "temp/again.txt");
    fuzz::check(copy != nullptr, "written lines read");
    if (!copy)
        return;
    fuzz::check(saved(copy, "temp/out2.txt") == first, "written lines read back");
    delete copy;
}

// Only ships get a specific class, and a null script creates the entity without an AI class. The
// result can be null and callers must test it.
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

// Turns the input into requests and turns until it runs out or the 17th turn has been taken. The
// pool must not be empty, since handles are picked by remainder of its size.
void requests(Strategist* s, Input& in, const std::vector<Handle>& pool) {
    int turns = 0;
    while (in.more()) {
        // Of the 64 values, 60 to 63 are turns and the rest are request codes.
        const int code = in.byte() % 64;
        if (code >= 60) {
            // A turn.
            Framework::framework->tickCount += 1 + in.byte() % 16;
            s->think();
            if (++turns > 16)
                break;
            continue;
        }
        // Codes 53 to 59 have no function of their own: they borrow the parameters of function
        // 245, but the request still carries the unknown code. Code 10 uses function 255.
        const Func* f = Func::getFunc(FIRST_FUNCTION + (code < NUM_CODES ? code : 0));
        char* params = static_cast<char*>(Type::newStructure(f->params, f->paramCount, nullptr));
        const int32_t party = OWN;
        // The first parameter is fixed to the strategist's own party; the loop below fills the
        // others from index 1.
        std::memcpy(params, &party, sizeof party);
        for (int i = 1; i < f->paramCount; ++i) {
            char* at = params + steps::paramOffset(FIRST_FUNCTION + (code < NUM_CODES ? code : 0), i);
            const uint8_t pick = in.byte();
            // A collection gets up to four handles, possibly repeated: a pick of 7 adds 7 % 5 = 2.
            if (f->params[i].collection > 0) {
                VCollection* c = reinterpret_cast<VCollection*>(at);
                for (int k = 0; k < pick % 5; ++k) {
                    Handle h = pool[in.byte() % pool.size()];
                    steps::addCopy(c, &h);
                }
            } else if (f->params[i].typeId == Type::ENTITY || Type::getType(f->params[i].typeId)->size == 8) {
                const Handle h = pool[pick % pool.size()];
                std::memcpy(at, &h, sizeof h);
            } else {
                // Small values most of the time, any bits now and then.
                int32_t v = pick < 200 ? int32_t(pick % 12) - 2 : in.word();
                // The small values run from -2 to 9, and for floats they are scaled to -50 to 225:
                // a pick of 23 gives 9, stored as 225.0. The float is kept as its bit pattern so
                // that one copy serves both types.
                if (f->params[i].typeId == Type::FLOAT && pick < 200) {
                    v = FloatBits::signedOf(float(v) * 25.0f);
                }
                std::memcpy(at, &v, sizeof v);
            }
        }
        AIRequest r(Handle(), code);
        r.params = params;
        r.paramsSize = Type::calcStructureSize(f->params, f->paramCount);
        AIReply reply{Handle()};
        // An odd byte supplies a reply object, an even one passes null, so handling must work
        // without a reply.
        fuzz::check(s->handleRequest(&r, in.byte() & 1 ? &reply : nullptr), "every request is taken");
        Type::deleteStructure(f->params, f->paramCount, params);
        // Rebuilt after each request, so a duplicate serial is reported at the request after which
        // it first shows.
        std::set<int32_t> serials;
        for (Goal* g : s->goals)
            fuzz::check(serials.insert(g->serial).second, "goal serials are unique");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* world = fuzz::shipWorld();
    // Function tables are set up once for the process, not for each input.
    static const bool funcs = Func::init();
    if (!funcs || size < 1)
        return 0;
    GameState* match = GameState::current();
    // The folder the saved blocks are written into.
    fuzz::tree().write("temp/block.txt", "");
    // The counter and the tick outlive an input, so both are reset to make a run depend on its own
    // bytes alone.
    Strategist::resetInstanceCounter();
    Framework::framework->tickCount = 100;
    Entity* controller = makeEntity(world, EntityType::COMPUTER_AI, OWN, "Strategist");
    Strategist* s = controller ? dynamic_cast<Strategist*>(controller->getAIScript()) : nullptr;
    if (!s)
        return 0;
    if (data[0] & 1) {
        // The closing line is appended here, so the reader finds one even if the input has none.
        fuzz::tree().write("temp/block.txt",
                           std::string(reinterpret_cast<const char*>(data) + 1, size - 1) + "\n\t}\nnext\n");
        Strategist* read = readBack(controller, "temp/block.txt");
        if (read) {
            checkRoundTrip(read, controller);
            delete read;
        }
    } else {
        // Reading starts at 1 because byte 0 has already chosen the branch.
        Input in{data, size, 1};
        std::vector<Handle> pool = {Handle(), Handle(-1, 987654), controller->getHandle()};
        const int ships = 2 + in.byte() % 6;
        for (int i = 0; i < ships; ++i) {
            static const int CATEGORIES[] = {1, 2, 4, 8, 16, 32};
            // Ships 2 and 5 belong to the enemy, so with two to seven ships there may be none on
            // that side.
            const int party = i % 3 == 2 ? ENEMY : OWN;
            Entity* e = makeEntity(world, EntityType::SHIP, party, nullptr);
            if (!e)
                continue;
            if (Ship* sh = Ship::of(e))
                sh->category = CATEGORIES[in.byte() % 6];
            // Each ship is listed with its party and with the match, and both lists must be
            // emptied at the end.
            match->players[party].shipsList.add(e->getHandle());
            match->ships->add(e->getHandle());
            pool.push_back(e->getHandle());
        }
        s->mode = in.byte() % 3;
        s->start();
        requests(s, in, pool);
        checkRoundTrip(s, controller);
    }
    // The match is reused by the next input, so the handles are dropped from its lists along with
    // the ships that world->clear() removes.
    for (int p : {OWN, ENEMY})
        match->players[p].shipsList.clear();
    match->ships->clear();
    if (match->players[OWN].forbiddenEntities)
        match->players[OWN].forbiddenEntities->clear();
    world->clear();
    return 0;
}
