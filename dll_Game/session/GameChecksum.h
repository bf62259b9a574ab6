#pragma once

#include "framework/flow/IChecksum.h"

// The multiplayer sync checksum of a tick. Least form: it sums nothing yet,
// so every machine computes the same value.
class GameChecksum : public IChecksum {
public:
    void compute(bool) override {}
    // Writes the mismatch to the log.
    void reportMismatch(const IChecksum* computed, int tick) override;
};
