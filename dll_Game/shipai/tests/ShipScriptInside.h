#pragma once

#include "shipai/ShipScript.h"

// Where a test sets up or reads a state the behaviour reaches only over many
// ticks, it reaches into the behaviour's records here, and only here.
struct ShipScriptInside {
    explicit ShipScriptInside(ShipScript& s)
        : orders(s.orders), flight(s.flight), combat(s.combat), dock(s.dock), production(s.production),
          life(s.life), ship(s.ship), flightModel(s.flightModel), restored(s.restored) {}
    ShipScript::OrderState& orders;
    ShipScript::FlightState& flight;
    ShipScript::CombatState& combat;
    ShipScript::DockingState& dock;
    ShipScript::ProductionState& production;
    ShipScript::LifeState& life;
    Ship*& ship;
    PhysicsScript*& flightModel;
    bool& restored;
};

inline ShipScriptInside insideOf(ShipScript& s) {
    return ShipScriptInside(s);
}
inline ShipScriptInside insideOf(ShipScript* s) {
    return ShipScriptInside(*s);
}
