// Orders and events as the network delivers them: an id or word count and a
// block of any length. A block is taken only when its count and id are in
// range and it holds what they promise; nothing is read past its end.
#include "world/Messenger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "received block: %s\n", what);
        std::abort();
    }
}
int32_t word(const uint8_t* data, size_t size, size_t at) {
    int32_t v = 0;
    if (at + 4 <= size)
        std::memcpy(&v, data + at, 4);
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Event data sizes as an event table might give them.
    Messenger::eventDataSize = [](int id) { return (id * 12) % 200; };
    Messenger messenger;
    const int id = word(data, size, 0);
    const int count = word(data, size, 4);
    const size_t rest = size > 8 ? size - 8 : 0;
    // A copy of exactly the block's bytes, so that a read past it is caught.
    std::vector<uint8_t> block(data + (size - rest), data + size);
    const void* p = block.empty() ? nullptr : block.data();
    const bool order = messenger.injectMessageBlock(Handle(), Handle(0, 1), 3, 1, p, int(rest), count);
    check(!order || (count >= 0 && count <= 150 && int(rest) >= count * 4), "orders only within their block");
    const bool event = messenger.injectEventBlock(id, p, int(rest), 0);
    check(!event || (id >= 0 && id < Messenger::NUM_EVENTS), "events only under their ids");
    check(messenger.pollEvent(id) == (event ? 1 : 0), "a taken event is polled in its tick");
    messenger.advance();
    Messenger::eventDataSize = nullptr;
    return 0;
}
