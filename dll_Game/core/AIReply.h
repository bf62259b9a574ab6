#pragma once

#include "foundation/Handle.h"

#include <cstdint>

// The answer to an AIRequest: who answered, its status (-1 unanswered) and
// two results; the first is an objective's id for the computer player's
// objectives.
struct AIReply {
    AIReply() = default;
    explicit AIReply(const Handle& from) : responder(from) {}

    Handle responder;
    int32_t status = -1;
    int32_t result1 = 0;
    int32_t result2 = 0;
};
