#pragma once

#include "graphics/anim/KeyTrack.h"

#include <vector>

// Straight lines between keys: per segment and component a slope and an
// intercept in absolute time.
class LinearKeyTrack : public KeyTrack {
public:
    explicit LinearKeyTrack(const KeyList& keys, float startOffset = 0.0f, int startKind = EXTRAPOLATE_HOLD,
                            int endKind = EXTRAPOLATE_HOLD, float timeScale = 1.0f,
                            bool normalisedParam = false, bool normaliseResult = false);
    KeyTrack* clone() const override { return new LinearKeyTrack(*this); }

protected:
    void allocateSegments(int count) override;
    void computeSegment(int i, const Key& k0, const Key& k1) override;
    void evaluateSegment(int i, double x, float* out) const override;
    void segmentSlope(int i, double x, float* out) const override;

private:
    // Per segment: slope x, y, z, then intercept x, y, z.
    std::vector<double> lines;
};
