#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class World;

// Per-tick digests of a world's simulated state, for lock-step checks: a
// run must give the same bits in every build (GCC or clang, optimised or
// not) as the run recorded in a fixture file.
namespace lockstep {

// A digest of what every machine of a match must agree on: the count of
// entities, and for each one its id, position, orientation, collision
// state and number of messages, in the world's order.
uint64_t digest(World* world);
// The same state, one line an entity, for a person to compare.
std::string dump(World* world);
// Folds more words into a digest (what a test adds of its own).
uint64_t mix(uint64_t h, uint32_t v);

// Compares digests with the fixture file (one "tick digest" line a tick,
// lines starting with # are comments). On a mismatch names the first tick
// that differs and writes this build's state at that tick, taken by
// stateAt(tick), beside the message; VX_LOCKSTEP_RECORD=<file> writes the
// digests of this build instead, and VX_LOCKSTEP_DUMP=<tick> writes the
// state at that tick, to compare with the dump of another build.
void expectRecorded(const std::vector<uint64_t>& digests, const std::string& fixture,
                    const std::function<std::string(int tick)>& stateAt);

// Two runs of one build: the first tick that differs, with both states.
void expectSame(const std::vector<uint64_t>& first, const std::vector<uint64_t>& second,
                const std::function<std::string(int run, int tick)>& stateAt);

} // namespace lockstep
