#pragma once

// Key codes as DirectInput numbers them (its scan codes, 0-255): every key
// code of the engine, the scripts' constants included, is one of these.

// The DirectInput key code of an SDL scan code; 0 for keys it has none for.
int sdlScancodeToKeyCode(int sdlScancode);

// The virtual-key code of a DirectInput key code as the keyboard layout maps
// scan codes; 0 when there is none (all codes from 128 up).
int keyCodeToVirtualKey(int keyCode);
