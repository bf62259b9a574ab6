#pragma once

// Stand-ins for the game module's 59 script type classes, registered under
// their class names ("TShipOrder", "TObjective", ...) with the behaviour
// their rows inherit, so that Type::init runs in tests as it does with the
// game module loaded. Registering again changes nothing.
void registerScriptTypeStandIns();
// Removes one stand-in (to see the start-up refuse a missing class).
void unregisterScriptTypeStandIn(const char* className);
