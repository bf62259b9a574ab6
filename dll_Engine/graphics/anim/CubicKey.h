#pragma once

#include "graphics/anim/Key.h"
#include "graphics/anim/KeyTangentKind.h"

// A key with in and out tangents and the kinds that fill them in
// (CubicKeyList::computeTangents).
class CubicKey : public Key {
public:
    CubicKey() = default;
    CubicKey(float t, const float* v, int inKind, int outKind);
    CubicKey(const CubicKey&) = default;
    CubicKey& operator=(const CubicKey&) = default;

    int inKind = AS_OTHER;
    int outKind = AS_OTHER;
    float inTangent[3] = {0.0f, 0.0f, 0.0f};
    float outTangent[3] = {0.0f, 0.0f, 0.0f};
};
