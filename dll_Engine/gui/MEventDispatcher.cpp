/*
 * Matches key messages against the bindings held in sets and posts the bound events.
 * GetRowMessages has to come before Execute in a frame, which drains the queue. Sets and
 * activation are kept apart, so an id can be active before its set exists or after it is gone.
 */
#include "gui/MEventDispatcher.h"

#include "lua/EventReactor.h"

#include <algorithm>

namespace MsGUI {

MEventDispatcher gEventDispatcher;

namespace {

const uint32_t KIND_BITS = (1u << 25) | (1u << 26) | (1u << 27);
const uint32_t DOWN_BIT = 1u << 27;
const uint32_t UP_BIT = 1u << 25;

} // namespace

void MEventDispatcher::GetRowMessages(const std::vector<unsigned>& msgs) {
    m_queue.insert(m_queue.end(), msgs.begin(), msgs.end());
    // An empty batch resets the last key but leaves messages already queued in place.
    m_lastKey = msgs.empty() ? 0 : msgs.back();
}

void MEventDispatcher::Execute() {
    for (uint32_t m : m_queue) {
        // The test runs before the decrement, so the body sees size - 1 down to 0 and an empty
        // list is skipped.
        for (size_t i = m_active.size(); i-- > 0;) {
            auto set = m_sets.find(m_active[i]);
            if (set == m_sets.end())
                continue;
            // The whole value must match, modifier and kind bits included.
            auto action = set->second.actions.find(m);
            if (action != set->second.actions.end()) {
                const MKeyAction& a = action->second;
                const char* name = a.name.GetString();
                gEventReactor.postEvent(name ? name : "", a.args[0], a.args[1], a.args[2], a.args[3],
                                        a.args[4], a.args[5], a.args[6]);
            }
            if (set->second.exclusive)
                break;
        }
    }
    m_queue.clear();
}

void MEventDispatcher::ActivateSet(int id, int clearOthers) {
    if (clearOthers)
        m_active.clear();
    if (!IsActive(id))
        m_active.push_back(id);
}

void MEventDispatcher::DeactivateSet(int id) {
    m_active.erase(std::remove(m_active.begin(), m_active.end(), id), m_active.end());
}

bool MEventDispatcher::IsActive(int id) const {
    return std::find(m_active.begin(), m_active.end(), id) != m_active.end();
}

void MEventDispatcher::ClearAll() {
    m_active.clear();
    m_queue.clear();
    m_sets.clear();
}

uint32_t MEventDispatcher::GetLastKeyDown() const {
    // Modifiers stay in the result: 0x8800001E, left shift with code 30 going down, gives
    // 0x8000001E.
    return (m_lastKey & DOWN_BIT) ? (m_lastKey & ~KIND_BITS) : 0;
}

uint32_t MEventDispatcher::GetLastKeyUp() const {
    return (m_lastKey & UP_BIT) ? (m_lastKey & ~KIND_BITS) : 0;
}

const MActionSet* MEventDispatcher::GetActionSet(int id) const {
    auto it = m_sets.find(id);
    return it == m_sets.end() ? nullptr : &it->second;
}

} // namespace MsGUI
