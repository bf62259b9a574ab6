#pragma once

#include "foundation/Handle.h"

#include <cstdint>

// The answer to an AIRequest: who answered, its status (-1 unanswered) and
// two results.
struct AIReply {
    Handle responder;
    int32_t status = -1;
    int32_t result1 = 0;
    int32_t result2 = 0;
};
