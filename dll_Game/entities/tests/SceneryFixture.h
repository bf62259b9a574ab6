#pragma once

// The game's data and the first world in a run tree, with the memory
// renderer's managers, a world whose catalog holds the ships and the
// scenery, and helpers to place scenery and run ticks.
#include "../../core/tests/AuthoredFixture.h"

#include "core/EffectDefinitionTable.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "graphics/memory/MemoryRenderer.h"
#include "script/Type.h"
#include "core/Attribute.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/TickDriver.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace scenery {

inline TextBuffer lines(std::initializer_list<const char*> texts) {
    TextBuffer b;
    for (const char* t : texts)
        std::snprintf(b.allocateLine(), std::size_t(TextBuffer::LINE_CHARS), "%s", t);
    return b;
}

class SceneryTest : public authored::AuthoredShipsTest {
protected:
    SceneryTest() {
        sim.fw().renderer = &renderer;
        std::snprintf(sim.fw().worldFolder, sizeof sim.fw().worldFolder, "%s", "../worlds/first");
        sim.fw().tickLength = 1.0f / 15.0f;
        sim.fw().tickCount = 0;
        Order::init();
    }
    // The world's graphics give their buffers back to this renderer: it goes
    // before the renderer, not in the base's destructor after it.
    ~SceneryTest() override {
        sim.fw().world = nullptr;
        delete world;
        world = nullptr;
        sim.fw().renderer = nullptr;
    }

    Entity* spawn(const char* proto, const TextBuffer* params = nullptr, const float* at = nullptr,
                  float scale = 1.0f, int player = -1) {
        Entity* e = world->createEntity(proto, -1, player, at, nullptr, nullptr, nullptr, scale, proto,
                                        params, nullptr);
        // in play from this tick on
        world->admitNewEntities();
        return e;
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            TickDriver::update(0.0);
            TickDriver::tick();
        }
    }
    Messenger* messenger() { return sim.fw().messenger; }
    // A local message for the entity, due this tick.
    void send(Entity* to, int type, float amount) {
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setFloat(amount);
        messenger()->send(Handle(), to->getHandle(), type, 0, words, -1);
    }
    // The index of an effect definition by its name.
    int effectIndex(const char* name) {
        Type* t = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
        return t ? t->elements.findIndex(name, false) : -1;
    }
    int effectValue(const char* name) {
        Type* t = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
        const int i = t ? t->elements.findIndex(name, false) : -1;
        return i >= 0 ? t->elements[i].value : -1;
    }
    // A prototype from a definition the test writes (not in the catalog).
    Entity* define(const std::string& name, const std::string& text) {
        const std::string path = "data/objects/entities/scenery/" + name + ".ent";
        write(path, text);
        return world->createEntityFromDef(name.c_str(), ("../" + path).c_str());
    }
    bool shownText(const std::string& text) const {
        for (const std::string& b : authored::shown())
            if (b.find(text) != std::string::npos)
                return true;
        return false;
    }

    MemoryRenderer renderer;
};

} // namespace scenery
