#pragma once

#include "graphics/anim/KeyList.h"

class CubicKey;

// A key list of CubicKeys. Its key lines hold the time, three values, the in
// kind and the out kind, each kind a word or three numbers (an explicit
// tangent). Finishing computes the tangents.
class CubicKeyList : public KeyList {
public:
    Key* cloneKey(const Key& k) const override;
    Key* parseKey(char* line) const override;
    void finish() override { computeTangents(); }
    KeyList* createEmpty() const override { return new CubicKeyList(); }

    // Sets every key's tangents from its kinds, component by component;
    // explicit tangents are kept. Lists of fewer than two keys are left as
    // they are.
    void computeTangents();

    CubicKey* getCubicKey(int i) const;
};
