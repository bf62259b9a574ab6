/*
 * Defines the global game framework pointer, null until something assigns it.
 */
#include "session/GameFramework.h"

GameFramework* gameFramework = nullptr;
