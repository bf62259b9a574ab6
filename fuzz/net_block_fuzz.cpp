// A datagram from another machine becoming a network block, then read as
// each payload record: a block is taken only when it is exactly one packet,
// it writes back the same bytes, and no record reader reads past its block.
#include "net/BlockRecords.h"
#include "net/DataBlock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// The input must first pass DataBlock::read; a refused one ends the run there. An accepted block
// is measured, written back and copied, then offered to every record reader under each type in
// turn. A broken rule aborts, which the fuzzer records as a crash along with the input.
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "net block: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the datagram's size, so a read past its end leaves the allocation
    // instead of landing in other input.
    std::vector<uint8_t> bytes(data, data + size);
    DataBlock block(-1, MESSAGE, 0, 0, 0, nullptr);
    // An empty datagram is passed as null with size 0, and read must cope with that.
    if (!DataBlock::read(bytes.empty() ? nullptr : bytes.data(), bytes.size(), block))
        return 0;
    check(block.length >= 0 && block.length <= DataBlock::MAX_PAYLOAD, "length within the payload");
    check(size_t(block.getPacketSize()) == size, "the packet is the datagram");
    uint8_t out[DataBlock::MAX_PACKET];
    // The packet size was just shown to equal size, so once write returns it, memcmp compares only
    // bytes that were written.
    check(block.write(out) == block.getPacketSize() && std::memcmp(out, data, size) == 0,
          "writes back the same");
    DataBlock copy(block);
    check(copy.getPacketSize() == block.getPacketSize(), "a copy is the same packet");

    // Every reader under every type the block might claim.
    for (int type = 0; type < NET_TYPE_COUNT; ++type) {
        // Only the type changes; payload and length stay as received, so a reader can meet its own
        // type with a length that does not suit it.
        block.type = type;
        blockrec::ParticipantRecord pr;
        blockrec::JoinRequest jr;
        blockrec::JoiningRefused ref;
        blockrec::JoiningInfoBegin jib;
        blockrec::ParticipantId pid;
        blockrec::RandomSeed seed;
        blockrec::Message m;
        blockrec::Chat chat;
        blockrec::Kick kick;
        blockrec::Challenge ch;
        blockrec::MigrationRequest mr;
        blockrec::MigrationResponse resp;
        blockrec::MigrationChallengeResponse mcr;
        blockrec::PovsReset povs;
        blockrec::read(block, pr);
        blockrec::read(block, jr);
        blockrec::read(block, ref);
        blockrec::read(block, jib);
        blockrec::read(block, pid);
        blockrec::read(block, seed);
        // A message is 24 bytes and then 4 for each word: length 32 means two words, while 26 can
        // never satisfy the check.
        if (blockrec::read(block, m))
            check(24 + 4 * int(m.words.size()) == block.length, "message words fill the block");
        // strlen depends on the reader having terminated the text, so it is asked only after a
        // successful read.
        if (blockrec::read(block, chat))
            check(std::strlen(chat.text) <= size_t(blockrec::Chat::MAX_TEXT), "chat text within its block");
        if (blockrec::read(block, kick))
            check(std::strlen(kick.reason) <= size_t(blockrec::Kick::MAX_TEXT), "kick text within its block");
        blockrec::read(block, ch);
        if (blockrec::read(block, mr))
            check(std::strlen(mr.sessionId) <= 64, "session id at most 64 characters");
        blockrec::read(block, resp);
        blockrec::read(block, mcr);
        if (blockrec::read(block, povs))
            check(povs.states.size() <= 5, "at most five states");
    }
    return 0;
}
