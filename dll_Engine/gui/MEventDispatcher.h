#pragma once

#include "gui/MActionSet.h"

#include <cstdint>
#include <map>
#include <vector>

namespace MsGUI {

// The keyboard shortcuts of the screens. A script builds an action set (key
// messages to named events) and activates it; once a frame the game flow
// hands the frame's key messages here and, unless a GUI control has the
// keyboard focus, Execute walks the active sets from the last activated one
// down for every message and posts the event of each matching action to the
// event reactor. An exclusive set ends the walk: the sets activated before
// it never see the key.
//
// A key message is an unsigned 32-bit value: bits 0-7 the scan code, bit 25
// up, bit 26 repeated, bit 27 down, bits 28-31 right control, left control,
// right shift, left shift. Set ids share the GUI's id counter with the
// controls.
//
// Main thread only. The one instance is MsGUI::gEventDispatcher.
class MEventDispatcher {
public:
    // Appends the frame's key messages; the last one is remembered.
    void GetRowMessages(const std::vector<unsigned>& msgs);
    // Posts the events of the queued messages and empties the queue.
    void Execute();
    void EmptyMessages() { m_queue.clear(); }

    // A copy of the set under id, replacing any set there.
    void AddActionSet(int id, const MActionSet& set) { m_sets[id] = set; }
    // The id stays in the active list, where Execute skips it.
    void RemoveActionSet(int id) { m_sets.erase(id); }
    // clearOthers empties the active list first; an active id keeps its place.
    void ActivateSet(int id, int clearOthers);
    void DeactivateSet(int id);
    // Sets, active ids and queued messages.
    void ClearAll();

    // The last message of the frame when it went down (up), without its
    // kind bits; 0 otherwise.
    uint32_t GetLastKeyDown() const;
    uint32_t GetLastKeyUp() const;

    const MActionSet* GetActionSet(int id) const;
    const std::vector<int>& GetActiveSets() const { return m_active; }

    // The Lua functions and the key constants.
    void RegisterLuaFunctions();

private:
    bool IsActive(int id) const;

    std::vector<uint32_t> m_queue;
    uint32_t m_lastKey = 0;
    std::map<int, MActionSet> m_sets;
    std::vector<int> m_active;
};

extern MEventDispatcher gEventDispatcher;

} // namespace MsGUI
