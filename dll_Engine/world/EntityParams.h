#pragma once

#include <cstdint>

class Quaternion;

// What an entity is created from: its kind bits and collision type, the
// names of its components, its body and sounds, and where it starts. Null
// texts and pointers mean "none" (a null pose part reads as zeros or the
// identity).
struct EntityParams {
    uint32_t type = 0;
    int32_t collisionType = 0;
    bool acceptsMessages = false;
    const char* protoName = nullptr;
    const char* specificClass = nullptr;
    const char* aiScriptClass = nullptr;
    const char* bodyPath = nullptr;
    const char* soundsPath = nullptr;
    int32_t realm = 0;
    int32_t player = 0;
    const float* position = nullptr;
    const Quaternion* orientation = nullptr;
    const float* velocity = nullptr;
    const float* rotation = nullptr;
    float protoScaling = 1.0f;
};
