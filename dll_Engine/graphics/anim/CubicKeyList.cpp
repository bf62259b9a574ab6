/*
 * Turns key lines into CubicKeys and derives the tangents that the kinds on those lines ask for.
 * Parsing stores kinds and explicit tangents only; the rest is filled in when the list is
 * finished, since a slope needs the neighbouring keys. That step visits each key once with its
 * neighbours, then sets the last and first key again, because these lack a neighbour on one side
 * unless the list is closed.
 */
#include "graphics/anim/CubicKeyList.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "graphics/anim/CubicKey.h"

#include <cstdlib>

namespace {

float number(const char* w) {
    return w ? (float)std::strtod(w, nullptr) : 0.0f;
}

// A kind word, or an explicit tangent of three numbers in its place.
void parseKind(LineTokens& words, int& kind, float* tangent) {
    // The word is kept because, when it names no kind, it is already the first of the three
    // tangent numbers. Numbers absent from the end of the line count as 0.
    const char* w = words.next();
    kind = keyTangentKindOf(w);
    if (kind)
        return;
    kind = EXPLICIT;
    tangent[0] = number(w);
    tangent[1] = number(words.next());
    tangent[2] = number(words.next());
}

// a / b, or 0 where the keys share one time (a segment of no length has no slope).
float slope(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

} // namespace

Key* CubicKeyList::cloneKey(const Key& k) const {
    const CubicKey* c = dynamic_cast<const CubicKey*>(&k);
    // A key without tangents becomes AS_OTHER on both sides, so finishing gives it a smooth
    // tangent.
    return c ? new CubicKey(*c) : new CubicKey(k.time, k.value, AS_OTHER, AS_OTHER);
}

Key* CubicKeyList::parseKey(char* line) const {
    LineTokens words(line, File::LINE_SIZE);
    const char* t = words.next();
    if (!t)
        return nullptr;
    CubicKey* k = new CubicKey();
    k->time = number(t);
    for (float& c : k->value)
        c = number(words.next());
    parseKind(words, k->inKind, k->inTangent);
    parseKind(words, k->outKind, k->outTangent);
    return k;
}

CubicKey* CubicKeyList::getCubicKey(int i) const {
    return dynamic_cast<CubicKey*>(getKey(i));
}

void CubicKeyList::computeTangents() {
    const int n = getNumKeys();
    if (n < 2)
        return;
    std::vector<CubicKey*> k(n);
    for (int i = 0; i < n; ++i) {
        // One key of another type ends the whole computation before any tangent is changed.
        k[i] = getCubicKey(i);
        if (!k[i])
            return;
    }
    // Per key interval under even spacing, per second otherwise.
    auto span = [this](float t1, float t0) { return evenSpacing ? 1.0f : t1 - t0; };
    // Takes two interval lengths, where span takes two times. Values 0, 1, 4 at times 0, 1, 4 give
    // the middle key the slope 4 / 4 = 1, or 4 / 2 = 2 with even spacing.
    auto span2 = [this](float a, float b) { return evenSpacing ? 2.0f : a + b; };

    for (int i = 0; i < n; ++i) {
        CubicKey& K = *k[i];
        const CubicKey* P = i > 0 ? k[i - 1] : nullptr;
        const CubicKey* N = i < n - 1 ? k[i + 1] : nullptr;
        for (int c = 0; c < 3; ++c) {
            // Clearing first lets SLOW and NOT_USED do without a branch below, and drops results
            // of an earlier run.
            if (K.inKind != EXPLICIT)
                K.inTangent[c] = 0.0f;
            if (K.outKind != EXPLICIT)
                K.outTangent[c] = 0.0f;
            if (P && N && K.inKind == AS_OTHER && K.outKind == AS_OTHER) {
                const float s = slope(N->value[c] - P->value[c], span2(N->time - K.time, K.time - P->time));
                K.inTangent[c] = K.outTangent[c] = s;
                continue;
            }
            if (P) {
                if (K.inKind == LINEAR)
                    K.inTangent[c] = slope(K.value[c] - P->value[c], span(K.time, P->time));
                else if (K.inKind == FAST)
                    K.inTangent[c] = P->value[c] < K.value[c] ? 3.0f : -3.0f;
            }
            // The in tangent must be settled by now, because an AS_OTHER out tangent copies it.
            if (N) {
                if (K.outKind == LINEAR)
                    K.outTangent[c] = slope(N->value[c] - K.value[c], span(N->time, K.time));
                else if (K.outKind == FAST)
                    K.outTangent[c] = K.value[c] < N->value[c] ? 3.0f : -3.0f;
                else if (K.outKind == AS_OTHER)
                    K.outTangent[c] = K.inKind == NOT_USED ? 0.0f : K.inTangent[c];
            }
            // The reverse copy has to wait until the out tangent is known.
            if (P && K.inKind == AS_OTHER)
                K.inTangent[c] = K.outTangent[c];
        }
    }

    CubicKey& F = *k[0];
    const CubicKey& F2 = *k[1];
    CubicKey& L = *k[n - 1];
    const CubicKey& L2 = *k[n - 2];
    // Sets both tangents of a key except the explicit ones.
    auto setBoth = [](CubicKey& key, int c, float s) {
        if (key.inKind != EXPLICIT)
            key.inTangent[c] = s;
        if (key.outKind != EXPLICIT)
            key.outTangent[c] = s;
    };
    for (int c = 0; c < 3; ++c) {
        // Slope across the seam of a closed list: the first and last key count as one point, with
        // the last but one key before it and the second key after it.
        const float wrap = slope(F2.value[c] - L2.value[c], span2(F2.time - F.time, L.time - L2.time));
        if (L.inKind == AS_OTHER && L.outKind == AS_OTHER)
            setBoth(L, c, loop ? wrap : slope(L.value[c] - L2.value[c], span(L.time, L2.time)));
        else if (loop)
            setBoth(L, c, F.outTangent[c]);
        if (F.inKind == AS_OTHER && F.outKind == AS_OTHER)
            setBoth(F, c, loop ? wrap : slope(F2.value[c] - F.value[c], span(F2.time, F.time)));
    }
}
