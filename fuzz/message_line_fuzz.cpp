// The one-line text form of a message: whatever a line holds, reading it
// stays in bounds, and what it read writes and reads back the same.
#include "world/Message.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "message line: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    Message first(line.c_str());
    char text[Message::SAVE_SIZE];
    first.save(text);
    Message second(text);
    check(second.sender.getId() == first.sender.getId(), "sender id reads back");
    check(second.type == first.type, "type reads back");
    check(second.tickNo == first.tickNo, "tick reads back");
    check(second.tag == first.tag, "tag reads back");
    check(std::memcmp(second.parameters, first.parameters, sizeof first.parameters) == 0, "words read back");
    first.toString();
    return 0;
}
