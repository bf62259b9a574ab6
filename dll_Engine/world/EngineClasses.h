#pragma once

// Registers the engine's entity kinds ("CameraEntity", "LightEntity",
// "Sequence", "Trajectory", parent "SpecificEntity") with the class registry.
// Least form: the world subsystem adds the registrations.
void registerEngineClasses();
void unregisterEngineClasses();
