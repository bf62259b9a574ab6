/*
 * Turns network blocks into packets and back, and copies blocks between objects. A packet is a
 * 20-byte header of five integers followed by the payload, and the length field decides how many
 * payload bytes move. Outgoing lengths are clamped to the payload area, while an incoming one must
 * match the packet size exactly.
 */
#include "net/DataBlock.h"

#include "net/WireBytes.h"

#include <cstring>

namespace {
// Indexed by the NetType value, so the order must follow the enum.
const char* const NAMES[NET_TYPE_COUNT] = {
    "REQUEST_JOIN",
    "JOINING_GRANTED",
    "JOINING_REFUSED",
    "JOINING_INFO_BEGIN",
    "JOINING_INFO_END",
    "HOST_SETTINGS",
    "PARTICIPANT_JOINED",
    "REQUEST_PARTICIPANT_INFO_CHANGE",
    "PARTICIPANT_INFO",
    "PARTICIPANT_LEFT_NEGOTIATION",
    "PARTICIPANT_DISCONNECTED",
    "ABORT_NEGOTIATIONS",
    "SERVER_DISCONNECTED",
    "PREPARE_FOR_START",
    "PLAYER_READY_FOR_START",
    "START_SIGNAL",
    "MESSAGE",
    "END_TURN",
    "PARTICIPANT_LEFT_GAME",
    "END_REPLAY",
    "CHAT",
    "POVS_MISMATCH",
    "POVS_READY_FOR_RESET",
    "POVS_RESET",
    "POVS_READY_TO_CONTINUE",
    "POVS_RESET_END",
    "RESET_RANDOM_SEED",
    "BEAT",
    "REQUEST_CHALLENGE",
    "CHALLENGE",
    "CHEAT",
    "KICK_PARTICIPANT",
    "MIGRATION_REQUEST",
    "MIGRATION_RESPONSE",
    "MIGRATION_INFO_BEGIN",
    "MIGRATION_INFO_PARTICIPANT",
    "MIGRATION_INFO_END",
    "MIGRATION_RESUME",
    "MIGRATION_CHALLENGE_RESPONSE",
};

// Writers keep length within the payload; a wrong one is never followed
// past the payload area.
int payloadBytes(int32_t length) {
    // A length of -5 gives 0 and one of 2000 gives 1366; the block's own length field is left as
    // it was.
    return length < 0 ? 0 : length > DataBlock::MAX_PAYLOAD ? DataBlock::MAX_PAYLOAD : length;
}
} // namespace

DataBlock::DataBlock(int participantId, NetType type, int runningId, int tick, int length,
                     const void* payload)
    : participantId(participantId), type(type), runningId(runningId), tick(tick), length(length) {
    // With a null payload nothing is copied whatever length says, and the whole payload area is
    // zeroed.
    const int n = payload ? payloadBytes(length) : 0;
    if (n)
        std::memcpy(this->payload, payload, size_t(n));
    std::memset(this->payload + n, 0, size_t(MAX_PAYLOAD - n));
}

DataBlock::DataBlock(const DataBlock& other) {
    *this = other;
    // Assignment copies only the used bytes, so in a new object the rest would stay uninitialised
    // without this.
    const int n = payloadBytes(length);
    std::memset(payload + n, 0, size_t(MAX_PAYLOAD - n));
}

DataBlock& DataBlock::operator=(const DataBlock& other) {
    if (this != &other) {
        participantId = other.participantId;
        type = other.type;
        runningId = other.runningId;
        tick = other.tick;
        length = other.length;
        std::memcpy(payload, other.payload, size_t(payloadBytes(other.length)));
    }
    return *this;
}

const char* DataBlock::typeName(int type) {
    // The range test protects the table: read accepts a block whatever its type value.
    return type >= 0 && type < NET_TYPE_COUNT ? NAMES[type] : "*** ERROR CONVERTING VALUE ***";
}

const char* DataBlock::typeToString() const {
    return typeName(type);
}

int DataBlock::write(uint8_t* out) const {
    // The clamped count goes into the header too, so header and payload agree and read accepts the
    // result.
    const int n = payloadBytes(length);
    wire::putInt(out, participantId);
    wire::putInt(out + 4, type);
    wire::putInt(out + 8, runningId);
    wire::putInt(out + 12, tick);
    wire::putInt(out + 16, n);
    std::memcpy(out + HEADER_SIZE, payload, size_t(n));
    return HEADER_SIZE + n;
}

bool DataBlock::read(const uint8_t* data, size_t size, DataBlock& out) {
    if (!data || size < HEADER_SIZE || size > MAX_PACKET)
        return false;
    const int32_t length = wire::getInt(data + 16);
    // A 30-byte packet must state a length of 10. These tests come before the first store to out,
    // and the negative case is excluded before the cast to size_t.
    if (length < 0 || length > MAX_PAYLOAD || size_t(length) != size - HEADER_SIZE)
        return false;
    out.participantId = wire::getInt(data);
    out.type = wire::getInt(data + 4);
    out.runningId = wire::getInt(data + 8);
    out.tick = wire::getInt(data + 12);
    out.length = length;
    std::memcpy(out.payload, data + HEADER_SIZE, size_t(length));
    std::memset(out.payload + length, 0, size_t(MAX_PAYLOAD - length));
    return true;
}
