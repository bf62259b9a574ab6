#pragma once

#include "../../session/tests/MatchFixture.h"

#include "TestGameFlow.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiInfoCollector.h"
#include "world/OrderReplay.h"

#include <string>
#include <vector>

// A match in play (state 2) with an order record, the local party 0, and
// the definite orders "move", "store" and "heal"; the collector is fresh.
class InterfaceTest : public MatchTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A ship whose order panel holds those definite orders, enabled.
    Entity* unit(int party, const std::vector<const char*>& orders, float x = 0.0f, float z = 0.0f,
                 float scaling = 1.0f);
    // The recorded orders, oldest first.
    std::vector<OrderReplay::Data*> records() const;
    Group groupOf(const std::vector<Entity*>& members) const;
    // A global message whose text is the last part of its key, followed by
    // the places given (such as " %p").
    struct Text {
        int message;
        const char* key; // under "global_messages/common/"
        const char* places;
    };
    // Registers those messages as the game does at load.
    void useTexts(const std::vector<Text>& texts);
    // The first announcement shown since the last call, or "".
    std::string announced();
    // The first `count` words of the first event of that id due in this
    // tick, or empty; the tick's events are then let go.
    std::vector<int32_t> eventWords(int id, int count);

    TestGameFlow* flow = nullptr;
    MsGUI::MGuiInfoCollector* gui = nullptr;
    MsGUI::MGameOrderDispatcher* orders = nullptr;
};
