#pragma once

#include <string>
#include <vector>

// Handlers for a few script functions that tests and benchmarks run, each
// following the statement protocol: IntSum, IntLesser, Sum, IntEqual,
// BoolEqual, FloatLesser, Not, And (evaluating its late argument only when needed), If,
// Log (its texts appended to log when given) and Delay (latent, counting
// ticks in its local). Binds them after Func::init.
void bindScriptTestHandlers(std::vector<std::string>* log);

// The world's prototype catalog: one prototype "sequence" of the kind
// "Sequence".
void useSequencePrototype();
