#include "WorldFixture.h"

#include "flow/EngineState.h"
#include "world/TickDriver.h"

namespace {

class RecordingState : public EngineState {
public:
    void advance() override { calls().push_back("state:advance"); }
};

class RecordingInterface : public TickDriver::Interface {
public:
    void flush() override { calls().push_back("ui:flush"); }
    void advance() override { calls().push_back("ui:advance"); }
};

} // namespace

// The loop's order: the world's phases, the interface's flush, then the
// advance of the world, the engine state, the interface and the messenger.
TEST_F(WorldTest, TickRunsTheEngineInTheLoopsOrder) {
    EntityParams p = shipParams();
    addPrototype("ship", p);
    const float at[3] = {0, 0, 0};
    Entity* ship = spawn("ship", "s", at);
    ASSERT_NE(ship, nullptr);
    // Its first tick makes it live.
    TickDriver::tick();
    take();
    RecordingState state;
    fw->engineState = &state;
    RecordingInterface ui;
    // An event due next tick is delivered by the messenger's advance.
    fw->messenger->injectEvent(76, nullptr, fw->tickCount + 1);
    EXPECT_EQ(fw->messenger->pollEvent(76), 0);

    TickDriver::tick(&ui);
    EXPECT_EQ(fw->tickCount, 2);
    std::vector<std::string> order;
    for (const std::string& c : take())
        if (c.rfind("s:", 0) != 0 || c == "s:advance" || c == "s:update")
            order.push_back(c);
    const std::vector<std::string> expected = {"s:update", "ui:flush", "s:advance", "state:advance",
                                               "ui:advance"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(fw->messenger->pollEvent(76), 1);

    // Without an interface and an engine state the rest still runs.
    fw->engineState = nullptr;
    TickDriver::tick();
    EXPECT_EQ(fw->tickCount, 3);
}
