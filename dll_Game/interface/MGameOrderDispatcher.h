#pragma once

namespace MsGUI {

// Turns the player's clicks and buttons into orders. Least form: the
// singleton and its Lua registration.
class MGameOrderDispatcher {
public:
    // The one dispatcher, created on first use and kept.
    static MGameOrderDispatcher* Instance();
    MGameOrderDispatcher(const MGameOrderDispatcher&) = delete;
    MGameOrderDispatcher& operator=(const MGameOrderDispatcher&) = delete;

    // Registers the dispatcher's Lua functions and constants; none yet.
    void RegisterLuaFunctions() {}

    // The order being given (7: choosing a party to assist) and its
    // parameter.
    void SetOrderState(int state, int parameter) {
        orderState = state;
        orderParameter = parameter;
    }
    int GetOrderState() const { return orderState; }
    int GetOrderParameter() const { return orderParameter; }
    // The party asked to assist.
    void SetAssistantId(int party) { assistantId = party; }
    int GetAssistantId() const { return assistantId; }
    // Sends the order that an assisting party stops; the orders come with
    // the in-game interface, so the least form remembers the party.
    void DispatchOrderDISMISS(int party) { dismissedParty = party; }
    int GetDismissedParty() const { return dismissedParty; }

private:
    MGameOrderDispatcher() = default;
    int orderState = 0;
    int orderParameter = 0;
    int assistantId = -1;
    int dismissedParty = -1;
};

} // namespace MsGUI
