#pragma once

#include "graphics/anim/KeyTrack.h"

#include <vector>

class CubicKeyList;

// Cubic Hermite segments between CubicKeys: each segment starts at its first
// key's value along its out tangent and ends at the second key's value along
// its in tangent (a ray along the out tangent when the second key's in kind
// is NOT_USED). The segment parameter runs over the key times times the time
// scale, or from 0 to the time scale with normalisedParam.
class CubicKeyTrack : public KeyTrack {
public:
    CubicKeyTrack(const CubicKeyList& keys, float startOffset = 0.0f, int startKind = EXTRAPOLATE_HOLD,
                  int endKind = EXTRAPOLATE_HOLD, float timeScale = 1.0f, bool normalisedParam = false,
                  bool normaliseResult = false);
    KeyTrack* clone() const override { return new CubicKeyTrack(*this); }

protected:
    void allocateSegments(int count) override;
    void computeSegment(int i, const Key& k0, const Key& k1) override;
    void evaluateSegment(int i, double x, float* out) const override;
    void segmentSlope(int i, double x, float* out) const override;
    bool extrapolate(bool atEnd, float x, float* out) override;

private:
    float startTangent[3] = {0.0f, 0.0f, 0.0f};
    float endTangent[3] = {0.0f, 0.0f, 0.0f};
    // Per segment: c0, c1, c2, c3 of x, then of y, then of z.
    std::vector<double> coefficients;
};
