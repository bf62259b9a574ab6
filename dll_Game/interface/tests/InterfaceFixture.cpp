// The match fixture is shared with the session's tests.
#include "../../session/tests/MatchFixture.cpp"

#include "InterfaceFixture.h"
#include "foundation/FormattedLine.h"
#include "gui/MGameEvent.h"
#include "core/GlobalMessages.h"
#include "core/GlobalTexts.h"
#include "core/Order.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"

void InterfaceTest::SetUp() {
    MatchTest::SetUp();
    flow = new TestGameFlow();
    flow->gameState = GameFlow::PLAY;
    // The template orders come first because the loop below asks for their ids by name.
    Order::initTemplateOrders();
    for (const char* name : {"move", "store", "heal"})
        Order::createDefiniteOrder(name, ResourceHandle<ITexture>(), 0, nullptr, 0, DefiniteOrder::COMMON,
                                   Order::getOrderId(!strcmp(name, "move")    ? "MoveToLocation"
                                                     : !strcmp(name, "store") ? "Store"
                                                                              : "Heal"),
                                   nullptr);
    // Instance makes a collector on demand, so deleting the old one and asking again drops what an
    // earlier test left in it.
    delete MsGUI::MGuiInfoCollector::Instance();
    gui = MsGUI::MGuiInfoCollector::Instance();
    gui->SetActivePlayerID(0);
    orders = MsGUI::MGameOrderDispatcher::Instance();
    gui->ClearAll();
}

void InterfaceTest::TearDown() {
    // Play ends: nothing may read the world that goes.
    MsGUI::MGameEvent::Instance()->Initialize(nullptr);
    delete MsGUI::MGuiInfoCollector::Instance();
    Order::shutdown();
    // The flow takes the order record with it; the sound manager is the
    // match fixture's.
    fw->soundManager = nullptr;
    delete flow;
    // Put back before the base teardown, which still expects its own sound manager.
    fw->soundManager = sound;
    MatchTest::TearDown();
}

// Places the ship at height 0 and fills its first order panel in the order of the names. The names
// must be among the definite orders made in SetUp, and must fit the panel's buttons, as no limit
// is checked here.
Entity* InterfaceTest::unit(int party, const std::vector<const char*>& names, float x, float z,
                            float scaling) {
    const float at[3] = {x, 0.0f, z};
    Entity* e = spawn("ship", party, at, scaling);
    Ship* s = shipOf(e);
    s->numOrderPanels = 1;
    OrderPanel& panel = s->orderPanels[0];
    for (const char* name : names) {
        OrderButton& b = panel.buttons[panel.buttonCount++];
        b.definiteOrder = Order::getDefiniteOrderIndex(name);
        b.enabled = true;
    }
    return e;
}

std::vector<OrderReplay::Data*> InterfaceTest::records() const {
    std::vector<OrderReplay::Data*> out;
    // Walks the record from its start until next gives null. The vector only points at the
    // entries, so they must not be used after the record is gone.
    for (OrderReplay::Data* d = fw->orderReplay->rewind(); d; d = d->next())
        out.push_back(d);
    return out;
}

Group InterfaceTest::groupOf(const std::vector<Entity*>& members) const {
    Group g;
    for (Entity* e : members)
        g.add(e->getHandle());
    return g;
}

void InterfaceTest::useTexts(const std::vector<Text>& texts) {
    std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "%s", "../worlds/test");
    const std::string root = "global_messages/common/";
    for (const Text& t : texts) {
        const std::string key = t.key;
        // The key "trade/offer" with places " %p" writes "offer %p" to trade/offer.txt under the
        // root. For a key without a slash rfind gives npos, and adding 1 wraps to 0, so the whole
        // key is used.
        write("data/texts/" + root + key + ".txt", key.substr(key.rfind('/') + 1) + t.places + "\n\n");
    }
    state->initWorldDependentState();
    // The longer tests would see a party win on its own.
    state->defaultVictoryCheck = false;
    // Both stores are emptied before the loop registers this list, so texts from an earlier call
    // do not linger.
    clearGlobalTexts();
    FormattedLine::clear();
    for (const Text& t : texts)
        gGlobalMessages[t.message] = registerGlobalText((root + t.key).c_str());
}

std::string InterfaceTest::announced() {
    // Runs a tick first, so that an announcement caused just before the call has been posted.
    tick();
    for (const std::string& p : posted())
        if (p.rfind("show_announce(", 0) == 0)
            return p.substr(14, p.find(',') - 14);
    return "";
}

// Reads one event at most, and count must not exceed the parameters a message has. An empty result
// means no such event was due, which differs from an event whose words are 0.
std::vector<int32_t> InterfaceTest::eventWords(int id, int count) {
    std::vector<int32_t> out;
    if (fw->messenger->pollEvent(id) > 0) {
        const Message* m = fw->messenger->getEventCollection()[0];
        for (int i = 0; i < count; ++i)
            out.push_back(m->parameters[i].getInt());
    }
    // Done on both paths, so the next call does not meet this tick's results again.
    fw->messenger->clearResultEvents();
    return out;
}
