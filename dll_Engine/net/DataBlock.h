#pragma once

#include "foundation/DummyClass.h"
#include "foundation/TRecycled.h"

#include <cstddef>
#include <cstdint>

// The kinds of network block, values fixed on the wire.
enum NetType : int32_t {
    REQUEST_JOIN = 0,
    JOINING_GRANTED = 1,
    JOINING_REFUSED = 2,
    JOINING_INFO_BEGIN = 3,
    JOINING_INFO_END = 4,
    HOST_SETTINGS = 5,
    PARTICIPANT_JOINED = 6,
    REQUEST_PARTICIPANT_INFO_CHANGE = 7,
    PARTICIPANT_INFO = 8,
    PARTICIPANT_LEFT_NEGOTIATION = 9,
    PARTICIPANT_DISCONNECTED = 10,
    ABORT_NEGOTIATIONS = 11,
    SERVER_DISCONNECTED = 12,
    PREPARE_FOR_START = 13,
    PLAYER_READY_FOR_START = 14,
    START_SIGNAL = 15,
    MESSAGE = 16,
    END_TURN = 17,
    PARTICIPANT_LEFT_GAME = 18,
    END_REPLAY = 19,
    CHAT = 20,
    POVS_MISMATCH = 21,
    POVS_READY_FOR_RESET = 22,
    POVS_RESET = 23,
    POVS_READY_TO_CONTINUE = 24,
    POVS_RESET_END = 25,
    RESET_RANDOM_SEED = 26,
    BEAT = 27,
    REQUEST_CHALLENGE = 28,
    CHALLENGE = 29,
    CHEAT = 30,
    KICK_PARTICIPANT = 31,
    MIGRATION_REQUEST = 32,
    MIGRATION_RESPONSE = 33,
    MIGRATION_INFO_BEGIN = 34,
    MIGRATION_INFO_PARTICIPANT = 35,
    MIGRATION_INFO_END = 36,
    MIGRATION_RESUME = 37,
    MIGRATION_CHALLENGE_RESPONSE = 38,
    NET_TYPE_COUNT = 39,
};

#pragma pack(push, 2)
// One network message: five 32-bit header fields and a payload of at most
// 1366 bytes. On the wire every field is little-endian and exactly
// getPacketSize() bytes travel. Blocks that outlive a call come from the
// "Net.DataBlock" pool.
class DataBlock : public TRecycled<DataBlock, DummyClass> {
public:
    enum { HEADER_SIZE = 20, MAX_PAYLOAD = 1366, MAX_PACKET = HEADER_SIZE + MAX_PAYLOAD };
    // Set on blocks re-sent to a new host during a migration.
    enum : int32_t { RESEND_FLAG = 0x80000 };

    DataBlock(int participantId, NetType type, int runningId, int tick, int length, const void* payload);
    DataBlock(const DataBlock& other);
    DataBlock& operator=(const DataBlock& other);
    ~DataBlock() {}

    int getPacketSize() const { return length + HEADER_SIZE; }
    const char* typeToString() const;
    static const char* typeName(int type);
    static const char* getClassName() { return "Net.DataBlock"; }

    // Writes getPacketSize() bytes (at most MAX_PACKET) little-endian.
    int write(uint8_t* out) const;
    // A received message as a block: false (the block untouched) when it is
    // shorter than the header, or its length is outside 0 to 1366 or is not
    // the number of bytes after the header. The payload past length is zero.
    static bool read(const uint8_t* data, size_t size, DataBlock& out);

    int32_t participantId;
    int32_t type;
    int32_t runningId;
    int32_t tick;
    int32_t length;
    uint8_t payload[MAX_PAYLOAD];
};
// Packed so that a block object is exactly its largest packet.
#pragma pack(pop)

static_assert(offsetof(DataBlock, payload) == DataBlock::HEADER_SIZE, "the payload follows five words");
static_assert(sizeof(DataBlock) == DataBlock::MAX_PACKET, "a block object is 1386 bytes");
