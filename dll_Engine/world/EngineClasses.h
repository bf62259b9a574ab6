#pragma once

// Registers the engine's entity kinds ("CameraEntity", "LightEntity",
// "Sequence", "Trajectory", parent "SpecificEntity") with the class registry,
// before the game module registers its own.
void registerEngineClasses();
void unregisterEngineClasses();

// The script language makes the "Sequence" kind; it sits above the world, so
// the engine's start-up installs its create function here
// (flow/EngineStartup.cpp). Without one the kind creates nothing.
extern void* (*createSequenceEntity)(void* specificParams);
