#pragma once

#include "gui/MGameSignal.h"

#include <vector>

class World;

namespace MsGUI {

// The world signals of the in-game screens: where an objective is (following
// the entity that carries it) and where something happened recently (for a
// fixed time). Entities add an objective signal when a flagged effect is
// attached to them and remove it when the effect goes, through the world's
// two hooks, which the GUI installs while it runs (InstallEntityHooks). The
// in-game interface binds the list to the world when play starts, advances
// it once a frame and draws it on its minimap; the game flow unbinds it when
// play ends, so that nothing reads a world that is gone.
//
// Main thread only.
class MGameEvent {
public:
    static MGameEvent* Instance();

    // Binds the world (null unbinds it) and starts a fresh list.
    void Initialize(World* world);
    void ClearEvents();

    void AddEvent(const MMath::MVector3& position, MSIGNAL_TYPE kind, float lifetime, const Handle& entity,
                  int objective);
    // An objective signal at the entity's current position; nothing when no
    // world is bound or the handle does not resolve.
    void AddObjectiveEvent(const Handle& entity, int objective);
    // Removes the first signal with that objective id.
    void RemoveObjectiveEvent(int objective);
    // Runs the lifetimes down by dt, moves objective signals with their
    // entities and removes expired timed signals.
    void UpdateGameEvents(float dt);
    std::vector<MGameSignal>* GetAllEvents() { return &m_signals; }
    World* GetWorld() const { return m_world; }

    // The world's objective-signal hooks lead here while installed.
    static void InstallEntityHooks();
    static void RemoveEntityHooks();

    static MGameEvent* m_instance;

private:
    MGameEvent() { Init(); }
    // Empties the list and appends the placeholder the first update removes.
    void Init();

    std::vector<MGameSignal> m_signals;
    World* m_world = nullptr;
};

} // namespace MsGUI
