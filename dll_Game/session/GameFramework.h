#pragma once

#include "framework/Framework.h"

// The engine's root object as the game builds it: the engine's framework
// with nothing added.
class GameFramework : public Framework {
public:
    explicit GameFramework(const char* path) : Framework(path) {}
    ~GameFramework() override = default;
};

// The one instance, beside Framework::framework.
extern GameFramework* gameFramework;
