/*
 * Keeps the list of signals that in-game screens point out in the world. Entities reach it through
 * two static hooks that forward to a single instance, made on first use; that instance holds the
 * list and the bound world. An objective signal takes its position from its entity when added and
 * again on each update, while timed signals run down and drop out.
 */
#include "gui/MGameEvent.h"

#include "world/Entity.h"
#include "world/World.h"

namespace MsGUI {

MGameEvent* MGameEvent::m_instance = nullptr;

namespace {

void addFromEntity(const Handle& entity, int objective) {
    MGameEvent::Instance()->AddObjectiveEvent(entity, objective);
}

void removeFromEntity(int objective) {
    MGameEvent::Instance()->RemoveObjectiveEvent(objective);
}

// The entity's position in the current tick record; false when the world
// does not resolve the handle.
bool currentPosition(World* world, const Handle& h, MMath::MVector3& out) {
    if (!world)
        return false;
    Handle copy(h);
    Entity* e = world->getEntity(copy);
    if (!e)
        return false;
    // Seeded with the caller's values, so a component that getPosition leaves unwritten keeps its
    // old value.
    float p[3] = {out.x, out.y, out.z};
    e->getPosition(p, 1);
    out.Set(p[0], p[1], p[2]);
    return true;
}

} // namespace

MGameEvent* MGameEvent::Instance() {
    if (!m_instance)
        m_instance = new MGameEvent;
    return m_instance;
}

void MGameEvent::Initialize(World* world) {
    m_world = world;
    Init();
}

void MGameEvent::ClearEvents() {
    Init();
}

void MGameEvent::Init() {
    m_signals.clear();
    // Zero lifetime and a non-objective kind let the next update drop this entry.
    m_signals.emplace_back(MMath::MVector3(0, 0, 0), MSIGNAL_NONE, 0.0f, Handle(), -1);
}

void MGameEvent::AddEvent(const MMath::MVector3& position, MSIGNAL_TYPE kind, float lifetime,
                          const Handle& entity, int objective) {
    m_signals.emplace_back(position, kind, lifetime, entity, objective);
}

void MGameEvent::AddObjectiveEvent(const Handle& entity, int objective) {
    MMath::MVector3 position;
    if (currentPosition(m_world, entity, position))
        AddEvent(position, MSIGNAL_OBJECTIVE, 0.0f, entity, objective);
}

void MGameEvent::RemoveObjectiveEvent(int objective) {
    for (auto it = m_signals.begin(); it != m_signals.end(); ++it)
        if (it->objective == objective) {
            // Erasing invalidates the iterator, so the method returns before the loop can advance
            // it.
            m_signals.erase(it);
            return;
        }
}

void MGameEvent::UpdateGameEvents(float dt) {
    // The index moves on only when a signal is kept; an erase shifts the next signal into the same
    // slot.
    for (size_t i = 0; i < m_signals.size();) {
        MGameSignal& s = m_signals[i];
        s.lifetime -= dt;
        // Without a world, or once the entity is gone, it stays where it was.
        if (s.kind == MSIGNAL_OBJECTIVE)
            currentPosition(m_world, s.entity, s.position);
        if (s.lifetime <= 0 && s.kind != MSIGNAL_OBJECTIVE)
            m_signals.erase(m_signals.begin() + (long)i);
        else
            ++i;
    }
}

void MGameEvent::InstallEntityHooks() {
    Entity::addObjectiveSignal = addFromEntity;
    Entity::removeObjectiveSignal = removeFromEntity;
}

void MGameEvent::RemoveEntityHooks() {
    // Clears a hook only while it still points here, so one installed by other code survives.
    if (Entity::addObjectiveSignal == addFromEntity)
        Entity::addObjectiveSignal = nullptr;
    if (Entity::removeObjectiveSignal == removeFromEntity)
        Entity::removeObjectiveSignal = nullptr;
}

} // namespace MsGUI
