/*
 * Builds keys from a time and an optional value vector, and maps tangent words to their kinds.
 */
#include "graphics/anim/Key.h"

#include "graphics/anim/CubicKey.h"
#include "graphics/anim/KeyTangentKind.h"

#include "foundation/LineTokens.h"

Key::Key(float t, const float* v) : time(t) {
    for (int i = 0; i < 3; ++i)
        value[i] = v ? v[i] : 0.0f;
}

CubicKey::CubicKey(float t, const float* v, int in, int out) : Key(t, v), inKind(in), outKind(out) {}

int keyTangentKindOf(const char* word) {
    // The order must follow KeyTangentKind from LINEAR on: FAST has index 2 and gives 1 + 2 = 3.
    static const char* const WORDS[] = {"LINEAR", "SLOW", "FAST", "AS_OTHER", "NOT_USED"};
    for (int i = 0; i < 5; ++i)
        if (LineTokens::sameNoCase(word, WORDS[i]))
            return LINEAR + i;
    return 0;
}
