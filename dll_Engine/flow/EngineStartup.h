#pragma once

// The one place that fills the hooks every room below the game flow leaves
// open: the root object's messenger and font manager, the console's sink, the
// font measures, the game window's hand-over to the GUI, what the world and
// the scripts ask of the flow, the "Sequence" kind's create function and the
// world's prototype catalog.
//
// It runs when the engine library is loaded, before any program or test
// builds a Framework, so every run of the engine sees the same hooks; calling
// it again changes nothing. The engine's classes are registered afterwards,
// in GameFlow::init, in the start-up's order: registerEngineClasses, the game
// module's classes, Type::init, Func::init, bindEngineFuncs, the game's
// functions, Event::init.
void installEngineHooks();

// The world's prototypes are the elements of the script language's
// "Prototype" enumeration: the entity definitions of the data and the world,
// read from their files. Tests that give their own catalog put it back here.
void installPrototypeCatalog();
