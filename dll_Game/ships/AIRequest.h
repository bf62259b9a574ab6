#pragma once

#include "foundation/Handle.h"

#include <cstdint>

// A request from one behaviour script to another, answered at once by the
// receiver's handleRequest: the sender, the request code, then its words.
struct AIRequest {
    enum { NUM_WORDS = 32 };
    Handle sender;
    int32_t code = -1;
    int32_t words[NUM_WORDS] = {};
};
