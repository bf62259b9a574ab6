#pragma once

#include "foundation/Handle.h"

#include <cstdint>

// A request from one behaviour script (or a script function) to another,
// answered at once by the receiver's handleRequest: the sender, the request
// code, then its parameters: the words of a ship's request, or the
// parameter structure that a script function copied for it (owned by the
// asker for the length of the call).
struct AIRequest {
    enum { NUM_WORDS = 32 };

    AIRequest() = default;
    AIRequest(const Handle& from, int32_t requestCode) : sender(from), code(requestCode) {}

    Handle sender;
    int32_t code = -1;
    int32_t words[NUM_WORDS] = {};
    void* params = nullptr;
    // The bytes params holds.
    int32_t paramsSize = 0;
};
