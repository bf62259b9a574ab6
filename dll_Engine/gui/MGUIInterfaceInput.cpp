// The GUI's input routing: the frame's input becomes a queue of messages,
// and each message becomes control events for the control under the
// pointer, the one holding the pressed button and the one with keyboard
// focus; tooltips, drag and drop, double clicks and the repeated editing
// keys come out of the same pass.
#include "input/FilteredInput.h"
#include "lua/EventReactor.h"
#include "gui/MBaseControl.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"
#include "gui/MGlobalMsg.h"
#include "gui/VirtualKeys.h"

#include <algorithm>

namespace MsGUI {

namespace {

// In seconds of m_GuiClock, which adds up the dt of each UpdateInput.
const float DOUBLE_CLICK_TIME = 0.3f;
const float TOOLTIP_FADE_TIME = 0.3f;
const float DRAG_CLICK_TIME = 0.3f;
const float FIRST_REPEAT_DELAY = 0.15f;
const float SHORTEST_REPEAT_DELAY = 0.07f;

// The keys that repeat while held, and those sent once a press, with the
// virtual keys they send; 0 for any other scan code.
int repeatingKey(int scanCode) {
    switch (scanCode) {
    case SC_LEFT:
        return VK_LEFT;
    case SC_RIGHT:
        return VK_RIGHT;
    case SC_UP:
        return VK_UP;
    case SC_DOWN:
        return VK_DOWN;
    case SC_DELETE:
        return VK_DELETE;
    default:
        return 0;
    }
}

int onceKey(int scanCode) {
    switch (scanCode) {
    case SC_ESCAPE:
        return VK_ESCAPE;
    case SC_SYSRQ:
        return VK_SNAPSHOT;
    case SC_HOME:
        return VK_HOME;
    case SC_END:
        return VK_END;
    default:
        return 0;
    }
}

} // namespace

// ---- queuing -----------------------------------------------------------------------

void MGUIInterface::HandleMessage(MGlobalMsg* m) {
    if (m)
        QueueMessage(m->type, m->param1, m->param2, m->param3);
}

// Types 1 and 2 are the left button's press and release, 6 and 7 the right's, 11 a pointer move
// with its wheel turn, and 14 a key. The button types are stored as they are, because Update
// switches on the same numbers.
void MGUIInterface::QueueMessage(int type, int a, int b, int c) {
    MMessage m;
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        m.button = type;
        m.x = a;
        m.y = b;
        break;
    case 11:
        m.moved = 1;
        m.x = a;
        m.y = b;
        m.wheel = c;
        break;
    case 14:
        m.character = a;
        // A key has no position, so y carries its second value, which OnKeyPress hands to
        // HandleKey.
        m.y = b;
        break;
    default:
        // Queued empty; it does nothing.
        break;
    }
    m_Messages.push_back(m);
}

// The order of queuing matters. Keys go first, so they reach the control that had the focus before
// this frame's press. Buttons go before the move, so a press lands on the control hovered as of
// the move before it. The move is queued even when the pointer rests, which keeps tooltips and
// drags running each frame.
void MGUIInterface::UpdateInput(FilteredInput* in, MCursor* cursor, float dt) {
    m_GuiClock += dt;
    ProcessKeyBuffer(in, dt);
    int x = 0, y = 0, wheel = 0;
    if (cursor)
        cursor->GetExactPosition(x, y, wheel);
    if (in) {
        m_ShiftCtrlState = in->GetShiftAndCtrlState();
        // A press of one button while the other is held is ignored, and so
        // is the release of a button that did not start the press.
        if (in->isLeftMouseDown() && !in->isRightMousePressed()) {
            // 4 marks a press begun by the left button, 64 one begun by the right, 0 none. With
            // the left held, a right press is not queued and the owner stays 4; the right release
            // then fails its test for 64, and only the left release is queued.
            m_ButtonPressOwner = 4;
            QueueMessage(1, x, y, 0);
        }
        if (in->isLeftMouseUp() && m_ButtonPressOwner == 4) {
            m_ButtonPressOwner = 0;
            QueueMessage(2, x, y, 0);
        }
        if (in->isRightMouseDown() && !in->isLeftMousePressed()) {
            m_ButtonPressOwner = 64;
            QueueMessage(6, x, y, 0);
        }
        if (in->isRightMouseUp() && m_ButtonPressOwner == 64) {
            m_ButtonPressOwner = 0;
            QueueMessage(7, x, y, 0);
        }
    }
    QueueMessage(11, x, y, wheel);
}

// Keeps one entry for each held key in m_KeyRepeat, by scan code. A count of 1 is a press not yet
// sent; 2 or more means it has been sent.
void MGUIInterface::ProcessKeyBuffer(FilteredInput* in, float dt) {
    if (in) {
        InputBuffer<KeyBufferData, 128> changes;
        in->processUnprocessedClicks(changes);
        for (int i = 0; i < changes.count; ++i) {
            const KeyBufferData& k = changes.entries[i];
            if (k.down) {
                MKeyRepeatState& s = m_KeyRepeat[k.key];
                s.count = 1;
                s.released = 0;
                s.scanCode = k.key;
            } else {
                // Uses find, not the index operator, so the release of a key without an entry,
                // such as one held when OnLostMessages cleared the map, does not create one.
                auto it = m_KeyRepeat.find(k.key);
                if (it != m_KeyRepeat.end())
                    it->second.released = 1;
            }
        }
    }
    if (!m_KeyRepeat.empty())
        m_RepeatTimer += dt;
    // Released keys leave before the sending loop, so none of them repeats again. erase returns
    // the next iterator, which keeps the walk valid.
    for (auto it = m_KeyRepeat.begin(); it != m_KeyRepeat.end();)
        it = it->second.released ? m_KeyRepeat.erase(it) : std::next(it);
    // In scan-code order, the map's.
    for (auto& entry : m_KeyRepeat) {
        MKeyRepeatState& s = entry.second;
        if (int vk = repeatingKey(s.scanCode)) {
            if (s.count == 1) {
                QueueMessage(14, vk, 1, 0);
                m_RepeatTimer = 0.0f;
                m_RepeatDelay = FIRST_REPEAT_DELAY;
                s.count = 2;
            } else if (s.count >= 2 && m_RepeatTimer > m_RepeatDelay) {
                QueueMessage(14, vk, 1, 0);
                // The timer is shared, so a repeat uses it up for the keys after it in the map: of
                // several repeating keys held, the one with the lowest scan code goes on
                // repeating.
                m_RepeatTimer = 0.0f;
                ++s.count;
                // The repeats speed up to a floor. The first waits 0.15 s; it raises the count to
                // 3, giving 0.15 - 0.075 = 0.075 s. The next gives 0.05 s, which is held at 0.07
                // s, as are those that follow.
                m_RepeatDelay = std::max(FIRST_REPEAT_DELAY - (float)s.count * 0.025f, SHORTEST_REPEAT_DELAY);
            }
        } else if (int once = onceKey(s.scanCode)) {
            // Once the count is 2 no branch matches, so the key stays silent until a new press
            // sets it back to 1.
            if (s.count == 1) {
                QueueMessage(14, once, 1, 0);
                m_RepeatTimer = 0.0f;
                m_RepeatDelay = FIRST_REPEAT_DELAY;
                ++s.count;
            }
        }
    }
}

// ---- processing --------------------------------------------------------------------

void MGUIInterface::Update(float dt, FilteredInput* in) {
    // Event handlers run inside the update may call it again.
    static bool inside = false;
    if (inside)
        return;
    inside = true;
    // Set before anything is delivered, because the tooltip fade and the drag items read it during
    // the pass.
    m_FrameDeltaTime = dt;
    // Walks a copy, so a root added or removed during an update does not disturb the iteration.
    for (MBaseControl* c : std::list<MBaseControl*>(m_Controls))
        c->UpdateControl(dt);
    // By index: handlers may queue messages while the walk runs. Those are
    // delivered in the same pass up to a bound, so that a handler queuing a
    // message for each message cannot hold the frame for ever.
    const size_t limit = m_Messages.size() + MAX_MESSAGES_QUEUED_IN_PASS;
    size_t i = 0;
    for (; i < m_Messages.size() && i < limit; ++i) {
        // A copy, not a reference: a handler that queues a message may make the vector reallocate.
        const MMessage m = m_Messages[i];
        if (m.moved)
            OnMouseMove(m);
        if (m.character)
            OnKeyPress(m);
        switch (m.button) {
        case 1:
            OnLeftMouseDown(m);
            break;
        case 2:
            OnLeftMouseUp(m);
            break;
        case 6:
            OnRightMouseDown(m);
            break;
        case 7:
            OnRightMouseUp(m);
            break;
        default:
            break;
        }
        // The wheel comes after the move, so it scrolls the control that OnMouseMove has just made
        // the hover control.
        if (m.moved)
            OnMouseScrolling(m);
    }
    // Drops just the i messages delivered. With 3 queued at the start the limit is 259, and a
    // message beyond it stays at the front for the next call.
    m_Messages.erase(m_Messages.begin(), m_Messages.begin() + (long)i);
    if (in)
        in->clearClicks();
    inside = false;
}

void MGUIInterface::OnKeyPress(const MMessage& m) {
    if (m_pFocusControl)
        m_pFocusControl->HandleKey(m.character, m.y);
}

void MGUIInterface::OnMouseScrolling(const MMessage& m) {
    if (m.wheel && m_pHoverControl)
        m_pHoverControl->ScrollControl(m.wheel);
}

// Works out the wanted tip id t, -1 for none, swaps tips when it differs from the present one,
// then advances the fade.
void MGUIInterface::UpdateToolTip(MBaseControl* c, const MPoint& p) {
    int t = -1;
    if (c) {
        bool overTip = false;
        // The pointer over the tip itself, or over a descendant of it, keeps the tip. Otherwise a
        // tip brought to the front over its owner would take the pointer from it and close.
        if (m_ToolTipControlID >= 0)
            for (MBaseControl* a = c; a; a = a->GetParentControl())
                overTip |= a->GetID() == m_ToolTipControlID;
        t = overTip ? m_ToolTipControlID : c->GetToolTip(p, m_FrameDeltaTime);
    }
    if (t != m_ToolTipControlID) {
        // Ids come from scripts' tables: act only on controls that exist.
        if (MBaseControl* owner = GetControl(m_ToolTipOwnerID))
            owner->GetToolTip(p, 0.0f);
        if (MBaseControl* old = GetControl(m_ToolTipControlID))
            old->SetVisible(0);
        m_ToolTipControlID = t;
        // t can be 0 or more only when c was set, so c is not null where its id is read.
        m_ToolTipOwnerID = t < 0 ? -1 : c->GetID();
        m_ToolTipOpacity = 0.0f;
        m_ToolTipTime = 0.0f;
        if (MBaseControl* tip = t >= 0 ? GetControl(t) : nullptr) {
            tip->SetVisible(1);
            tip->BringControlToFront();
        }
    }
    if (m_ToolTipControlID > 0 && m_ToolTipOpacity < 1.0f) {
        m_ToolTipTime += m_FrameDeltaTime;
        // The opacity grows in a straight line: 0.15 s after the swap it is 0.5, and from 0.3 s on
        // it is 1 and the block is skipped.
        m_ToolTipOpacity = std::min(m_ToolTipTime / TOOLTIP_FADE_TIME, 1.0f);
        if (MBaseControl* tip = GetControl(m_ToolTipControlID))
            tip->SetOpacity(m_ToolTipOpacity);
    }
}

void MGUIInterface::OnMouseMove(const MMessage& m) {
    const MPoint p(m.x, m.y);
    // Disabled controls are asked for too, so they can show a tooltip and still cover what lies
    // below them. The hover test further down lets only enabled ones through.
    MBaseControl* c = GetControlAtPoint(&p, 0);
    UpdateToolTip(c, p);
    // While a drag runs no control hears of the pointer.
    if (!m_DragItems.empty()) {
        DragControls(&p);
        return;
    }
    // The pressed and the focus control follow the pointer even when it is elsewhere. A control
    // that is pressed, focused and hovered hears the same move three times.
    if (m_pPressedControl)
        m_pPressedControl->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &p);
    if (m_pFocusControl)
        m_pFocusControl->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &p);
    if (c && c->GetEnable()) {
        if (c != m_pHoverControl) {
            if (m_pHoverControl)
                m_pHoverControl->HandleEvent(CONTROL_EVENT_MOUSE_LEAVE, &p);
            // Changed between the two events: LEAVE still finds the old hover control, ENTER
            // already finds the new one.
            m_pHoverControl = c;
            c->HandleEvent(CONTROL_EVENT_MOUSE_ENTER, &p);
            if (globalCursor)
                c->ShowControlCursor(globalCursor);
            m_ActiveGroup = c->GetGroupID();
        }
    } else if (m_pHoverControl) {
        // Reached over empty space or a disabled control. The pointer is cleared before LEAVE goes
        // out, hence the local copy.
        MBaseControl* left = m_pHoverControl;
        m_pHoverControl = nullptr;
        left->HandleEvent(CONTROL_EVENT_MOUSE_LEAVE, &p);
    }
    if (m_pHoverControl)
        m_pHoverControl->HandleEvent(CONTROL_EVENT_MOUSE_MOVE, &p);
}

// The press goes to the hover control, not to a fresh hit test at the point. A control that can
// have focus hears FOCUS_GAINED in place of LEFT_DOWN, also when it already had the focus; it then
// gets no FOCUS_LOST, since old and new are the same.
void MGUIInterface::OnLeftMouseDown(const MMessage& m) {
    const MPoint p(m.x, m.y);
    MBaseControl* old = m_pFocusControl;
    m_pFocusControl = nullptr;
    if (MBaseControl* c = m_pHoverControl) {
        m_pPressedControl = c;
        if (c->CanHaveFocus()) {
            c->HandleEvent(CONTROL_EVENT_FOCUS_GAINED, &p);
            m_pFocusControl = c;
        } else {
            c->HandleEvent(CONTROL_EVENT_LEFT_DOWN, &p);
        }
    }
    // A press on empty space takes the focus away too. A control deleted
    // by the events above is no longer in the id map.
    const bool oldExists =
        std::any_of(m_ControlsById.begin(), m_ControlsById.end(),
                    [old](const std::pair<const int, MBaseControl*>& e) { return e.second == old; });
    // old may dangle by now, so it was only compared by address above and is used only if the map
    // still holds it.
    if (old && old != m_pFocusControl && oldExists)
        old->HandleEvent(CONTROL_EVENT_FOCUS_LOST, &p);
}

// Unlike the left button, a right press leaves the keyboard focus where it is.
void MGUIInterface::OnRightMouseDown(const MMessage& m) {
    const MPoint p(m.x, m.y);
    if (MBaseControl* c = m_pHoverControl) {
        m_pPressedControl = c;
        c->HandleEvent(CONTROL_EVENT_RIGHT_DOWN, &p);
    }
}

void MGUIInterface::OnMouseUp(const MMessage& m, CONTROL_EVENTS outside, CONTROL_EVENTS click) {
    if (!m_DragItems.empty()) {
        // The pressed control stays set until the next press.
        StopDragControl();
        return;
    }
    MBaseControl* c = m_pPressedControl;
    if (!c)
        return;
    const MPoint p(m.x, m.y);
    if (c != m_pHoverControl)
        c->HandleEvent(outside, &p);
    else
        HandleEvent(c, click, &p);
    // Cleared after the event, so a handler can still ask for the pressed control.
    m_pPressedControl = nullptr;
}

void MGUIInterface::OnLeftMouseUp(const MMessage& m) {
    OnMouseUp(m, CONTROL_EVENT_LEFT_UP_OUTSIDE, CONTROL_EVENT_CLICK);
}

void MGUIInterface::OnRightMouseUp(const MMessage& m) {
    OnMouseUp(m, CONTROL_EVENT_RIGHT_UP_OUTSIDE, CONTROL_EVENT_RIGHT_CLICK);
}

void MGUIInterface::HandleEvent(MBaseControl* c, CONTROL_EVENTS e, const MPoint* p) {
    if (!c)
        return;
    if (e == CONTROL_EVENT_CLICK || e == CONTROL_EVENT_RIGHT_CLICK) {
        // A click at 10.0 s and one at 10.2 s on the same control make a double click, as 10.3 >
        // 10.2. A third at 10.4 s is a double click again, being measured from the second. Both
        // buttons share the record, so a right click soon after a left one becomes a right double
        // click.
        if (m_LastClickControl == c->GetID() && m_LastClickTime + DOUBLE_CLICK_TIME > m_GuiClock)
            e = e == CONTROL_EVENT_CLICK ? CONTROL_EVENT_DOUBLE_CLICK : CONTROL_EVENT_RIGHT_DOUBLE_CLICK;
        m_LastClickTime = m_GuiClock;
        m_LastClickControl = c->GetID();
    }
    c->HandleEvent(e, p);
}

// ---- drag and drop -----------------------------------------------------------------

void MGUIInterface::StartDragControl(MBaseControl* c, const MPoint* p, int group) {
    if (!c || !p)
        return;
    auto add = [this, p](MBaseControl* x, CONTROL_EVENTS click) {
        MDragItem* item = new MDragItem;
        item->startPosition = x->GetPosition();
        item->currentPosition = x->CalculateParentTranslation(nullptr) + x->GetPosition();
        // The pointer's distance from the control's absolute corner: a control at (100, 50)
        // grabbed at (110, 60) gives (10, 10).
        item->grabOffset = *p - item->currentPosition;
        item->control = x;
        item->clickEvent = click;
        m_DragItems.push_back(item);
    };
    // A group drag needs a group id of 0 or more; otherwise c is dragged alone. The choice also
    // sets which click a short drag turns into: a right click for a group, a left one for a single
    // control.
    if (group && c->GetGroupID() >= 0) {
        for (MBaseControl* x : std::list<MBaseControl*>(c->GetContainer()))
            if (x->GetGroupID() == c->GetGroupID())
                add(x, CONTROL_EVENT_RIGHT_CLICK);
    } else {
        add(c, CONTROL_EVENT_CLICK);
    }
}

void MGUIInterface::DragControls(const MPoint* p) {
    if (!p)
        return;
    for (MDragItem* item : m_DragItems) {
        item->elapsed += m_FrameDeltaTime;
        // From the first move on this is the pointer's position, no longer the control's corner,
        // and StopDragControl hit-tests with it.
        item->currentPosition = *p;
    }
}

void MGUIInterface::StopDragControl() {
    // One item at a time off the list, so that a control deleted meanwhile
    // takes its own item with it (RemoveDragControl).
    while (!m_DragItems.empty()) {
        MDragItem* item = m_DragItems.front();
        m_DragItems.erase(m_DragItems.begin());
        const MPoint q = item->currentPosition;
        MBaseControl* c = item->control;
        if (c) {
            MBaseControl* target = GetControlAtPoint(&q, 1);
            // Released over itself after 0.2 s, the item counts as a click. After 0.4 s, or over
            // another control at any time, it is a drop.
            if (item->elapsed > DRAG_CLICK_TIME || target != c)
                c->Drop(&q);
            else
                HandleEvent(c, item->clickEvent, &q);
        }
        // The item left the list before its event ran, so this is the one place that still has to
        // free it.
        delete item;
    }
}

// ---- reset ---------------------------------------------------------------------------

void MGUIInterface::OnLostMessages() {
    const MPoint origin(0, 0);
    // The events go out while the pointers are still set, and a control in several of these roles
    // gets one for each.
    if (m_pHoverControl)
        m_pHoverControl->HandleEvent(CONTROL_EVENT_RESET, &origin);
    if (m_pPressedControl)
        m_pPressedControl->HandleEvent(CONTROL_EVENT_RESET, &origin);
    if (m_pFocusControl)
        m_pFocusControl->HandleEvent(CONTROL_EVENT_RESET, &origin);
    ClearDragControls();
    m_pHoverControl = m_pPressedControl = m_pFocusControl = nullptr;
    // A key let go while messages are lost reports no release, and its entry would go on
    // repeating.
    m_KeyRepeat.clear();
    gEventReactor.postEvent("EGui_Lost_Device");
    // With no owner, a later release of the interrupted press is not queued.
    m_ButtonPressOwner = 0;
}

} // namespace MsGUI
