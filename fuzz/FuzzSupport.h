#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class GameFlow;
class RunTree;

// What every fuzz target shares: one scratch run tree for the whole process
// (root/ with bin/ as the working folder, so the engine's "../data",
// "../users" and the like land inside it) and writing an input into it.
// Targets read and write only there: every file an input opens is recorded,
// and one outside the run tree (but for the system's own folders) fails the
// run once the input is done.
namespace fuzz {

// The run tree, made at the first call; the registry's files go to root/config.
RunTree& tree();
// Writes the bytes to a file relative to root/, creating its folders.
void write(const std::string& rel, const uint8_t* data, size_t size);
// A framework from a headless configuration (with the extra lines) and a
// game flow that does nothing, made at the first call.
GameFlow* headlessFlow(const std::string& extraConfig);
// Stops the run with a message when a property does not hold; libFuzzer then
// keeps the input.
void check(bool holds, const char* what);

} // namespace fuzz
