#include "net/BlockRecords.h"

#include "net/WireBytes.h"

#include <algorithm>
#include <cstring>

namespace blockrec {

namespace {
using wire::get32;
using wire::getInt;
using wire::put32;
using wire::putInt;

// A fresh payload of n bytes, zero-filled, with the type and length set.
uint8_t* begin(DataBlock& b, int32_t type, int n) {
    b.type = type;
    b.length = n;
    std::memset(b.payload, 0, sizeof b.payload);
    return b.payload;
}

int32_t baseType(const DataBlock& b) {
    return b.type & ~DataBlock::RESEND_FLAG;
}

bool fits(const DataBlock& b, int32_t type, int size) {
    return baseType(b) == type && b.length == size;
}

bool isParticipantRecordType(int32_t t) {
    return t == JOINING_GRANTED || t == PARTICIPANT_JOINED || t == REQUEST_PARTICIPANT_INFO_CHANGE ||
           t == PARTICIPANT_INFO || t == MIGRATION_INFO_PARTICIPANT;
}
} // namespace

Chat::Chat() {
    std::fill(recipients, recipients + MAX_RECIPIENTS, -1);
}

void write(DataBlock& b, NetType type, const ParticipantRecord& r) {
    uint8_t* p = begin(b, type, ParticipantRecord::SIZE);
    putInt(p, r.participantId);
    std::memcpy(p + 4, r.record, sizeof r.record);
}

bool read(const DataBlock& b, ParticipantRecord& r) {
    if (!isParticipantRecordType(baseType(b)) || b.length != ParticipantRecord::SIZE)
        return false;
    r.participantId = getInt(b.payload);
    std::memcpy(r.record, b.payload + 4, sizeof r.record);
    return true;
}

void write(DataBlock& b, const JoinRequest& r) {
    uint8_t* p = begin(b, REQUEST_JOIN, JoinRequest::SIZE);
    putInt(p, r.participantId);
    wire::putText(p + JoinRequest::PASSWORD_AT, JoinRequest::PASSWORD_SIZE, r.password);
    std::memcpy(p + JoinRequest::JOIN_DATA_AT, r.joinData, sizeof r.joinData);
    wire::putText(p + JoinRequest::BUILD_AT, JoinRequest::BUILD_SIZE, r.build);
    put32(p + JoinRequest::PROFILE_AT, r.profileId);
}

bool read(const DataBlock& b, JoinRequest& r) {
    if (!fits(b, REQUEST_JOIN, JoinRequest::SIZE))
        return false;
    const uint8_t* p = b.payload;
    r.participantId = getInt(p);
    wire::getText(p + JoinRequest::PASSWORD_AT, JoinRequest::PASSWORD_SIZE, r.password);
    std::memcpy(r.joinData, p + JoinRequest::JOIN_DATA_AT, sizeof r.joinData);
    wire::getText(p + JoinRequest::BUILD_AT, JoinRequest::BUILD_SIZE, r.build);
    r.profileId = get32(p + JoinRequest::PROFILE_AT);
    return true;
}

void write(DataBlock& b, const JoiningRefused& r) {
    uint8_t* p = begin(b, JOINING_REFUSED, JoiningRefused::SIZE);
    putInt(p, r.participantId);
    putInt(p + 4, r.code);
    wire::putText(p + 8, JoiningRefused::REASON_SIZE, r.reason);
}

bool read(const DataBlock& b, JoiningRefused& r) {
    if (!fits(b, JOINING_REFUSED, JoiningRefused::SIZE))
        return false;
    r.participantId = getInt(b.payload);
    r.code = getInt(b.payload + 4);
    wire::getText(b.payload + 8, JoiningRefused::REASON_SIZE, r.reason);
    return true;
}

void write(DataBlock& b, const JoiningInfoBegin& r) {
    uint8_t* p = begin(b, JOINING_INFO_BEGIN, JoiningInfoBegin::SIZE);
    putInt(p, r.participantId);
    putInt(p + 4, r.delayInTurns);
}

bool read(const DataBlock& b, JoiningInfoBegin& r) {
    if (!fits(b, JOINING_INFO_BEGIN, JoiningInfoBegin::SIZE))
        return false;
    r.participantId = getInt(b.payload);
    r.delayInTurns = getInt(b.payload + 4);
    return true;
}

void write(DataBlock& b, NetType type, const ParticipantId& r) {
    putInt(begin(b, type, ParticipantId::SIZE), r.participantId);
}

bool read(const DataBlock& b, ParticipantId& r) {
    const int32_t t = baseType(b);
    if ((t != PARTICIPANT_LEFT_NEGOTIATION && t != PARTICIPANT_DISCONNECTED && t != PARTICIPANT_LEFT_GAME) ||
        b.length != ParticipantId::SIZE)
        return false;
    r.participantId = getInt(b.payload);
    return true;
}

void write(DataBlock& b, NetType type, const RandomSeed& r) {
    uint8_t* p = begin(b, type, RandomSeed::SIZE);
    put32(p, uint32_t(r.seed));
    put32(p + 4, uint32_t(r.seed >> 32));
}

bool read(const DataBlock& b, RandomSeed& r) {
    const int32_t t = baseType(b);
    if ((t != PREPARE_FOR_START && t != RESET_RANDOM_SEED) || b.length != RandomSeed::SIZE)
        return false;
    r.seed = uint64_t(get32(b.payload)) | uint64_t(get32(b.payload + 4)) << 32;
    return true;
}

bool write(DataBlock& b, const Message& r) {
    if (r.words.size() > size_t(Message::MAX_WORDS))
        return false;
    uint8_t* p = begin(b, MESSAGE, Message::HEADER + 4 * int(r.words.size()));
    const int32_t head[6] = {r.senderId, r.senderSlot, r.targetId, r.targetSlot, r.kind, r.tick};
    for (int i = 0; i < 6; ++i)
        putInt(p + 4 * i, head[i]);
    for (size_t i = 0; i < r.words.size(); ++i)
        putInt(p + Message::HEADER + 4 * i, r.words[i]);
    return true;
}

bool read(const DataBlock& b, Message& r) {
    if (baseType(b) != MESSAGE || b.length < Message::HEADER || b.length > DataBlock::MAX_PAYLOAD ||
        (b.length - Message::HEADER) % 4 != 0)
        return false;
    const uint8_t* p = b.payload;
    r.senderId = getInt(p);
    r.senderSlot = getInt(p + 4);
    r.targetId = getInt(p + 8);
    r.targetSlot = getInt(p + 12);
    r.kind = getInt(p + 16);
    r.tick = getInt(p + 20);
    r.words.resize(size_t(b.length - Message::HEADER) / 4);
    for (size_t i = 0; i < r.words.size(); ++i)
        r.words[i] = getInt(p + Message::HEADER + 4 * i);
    return true;
}

void write(DataBlock& b, const Chat& r) {
    const size_t n = strnlen(r.text, Chat::MAX_TEXT);
    uint8_t* p = begin(b, CHAT, Chat::MIN_SIZE + int(n));
    putInt(p, r.senderId);
    putInt(p + 4, r.mode);
    for (int i = 0; i < Chat::MAX_RECIPIENTS; ++i)
        putInt(p + 8 + 4 * i, r.recipients[i]);
    std::memcpy(p + Chat::TEXT_AT, r.text, n);
}

bool read(const DataBlock& b, Chat& r) {
    if (baseType(b) != CHAT || b.length < Chat::MIN_SIZE || b.length > DataBlock::MAX_PAYLOAD)
        return false;
    r.senderId = getInt(b.payload);
    r.mode = getInt(b.payload + 4);
    for (int i = 0; i < Chat::MAX_RECIPIENTS; ++i)
        r.recipients[i] = getInt(b.payload + 8 + 4 * i);
    wire::getText(b.payload + Chat::TEXT_AT, size_t(b.length - Chat::TEXT_AT), r.text);
    return true;
}

void write(DataBlock& b, const Kick& r) {
    const size_t n = strnlen(r.reason, Kick::MAX_TEXT);
    uint8_t* p = begin(b, KICK_PARTICIPANT, Kick::MIN_SIZE + int(n));
    putInt(p, r.participantId);
    std::memcpy(p + 4, r.reason, n);
}

bool read(const DataBlock& b, Kick& r) {
    if (baseType(b) != KICK_PARTICIPANT || b.length < Kick::MIN_SIZE ||
        b.length > Kick::MIN_SIZE + Kick::MAX_TEXT)
        return false;
    r.participantId = getInt(b.payload);
    wire::getText(b.payload + 4, size_t(b.length - 4), r.reason);
    return true;
}

void write(DataBlock& b, const Challenge& r) {
    uint8_t* p = begin(b, CHALLENGE, Challenge::SIZE);
    std::memcpy(p, r.token, Challenge::TOKEN_SIZE);
    std::memcpy(p + Challenge::TOKEN_SIZE, r.challenge, Challenge::CHALLENGE_SIZE);
}

bool read(const DataBlock& b, Challenge& r) {
    if (!fits(b, CHALLENGE, Challenge::SIZE))
        return false;
    std::memcpy(r.token, b.payload, Challenge::TOKEN_SIZE);
    std::memcpy(r.challenge, b.payload + Challenge::TOKEN_SIZE, Challenge::CHALLENGE_SIZE);
    return true;
}

void write(DataBlock& b, const MigrationRequest& r) {
    uint8_t* p = begin(b, MIGRATION_REQUEST, MigrationRequest::SIZE);
    putInt(p, r.participantId);
    putInt(p + 4, r.tickCount);
    // All 64 characters may be used: no terminator is kept.
    std::memcpy(p + MigrationRequest::SESSION_AT, r.sessionId,
                strnlen(r.sessionId, MigrationRequest::SESSION_SIZE));
    put32(p + MigrationRequest::PROFILE_AT, r.profileId);
}

bool read(const DataBlock& b, MigrationRequest& r) {
    if (!fits(b, MIGRATION_REQUEST, MigrationRequest::SIZE))
        return false;
    r.participantId = getInt(b.payload);
    r.tickCount = getInt(b.payload + 4);
    wire::getText(b.payload + MigrationRequest::SESSION_AT, MigrationRequest::SESSION_SIZE, r.sessionId);
    r.profileId = get32(b.payload + MigrationRequest::PROFILE_AT);
    return true;
}

void write(DataBlock& b, const MigrationResponse& r) {
    uint8_t* p = begin(b, MIGRATION_RESPONSE, MigrationResponse::SIZE);
    putInt(p, r.newHostId);
    putInt(p + 4, r.accepted);
}

bool read(const DataBlock& b, MigrationResponse& r) {
    if (!fits(b, MIGRATION_RESPONSE, MigrationResponse::SIZE))
        return false;
    r.newHostId = getInt(b.payload);
    r.accepted = getInt(b.payload + 4);
    return true;
}

void write(DataBlock& b, const MigrationChallengeResponse& r) {
    uint8_t* p = begin(b, MIGRATION_CHALLENGE_RESPONSE, MigrationChallengeResponse::SIZE);
    putInt(p, r.participantId);
    put32(p + 4, r.profileId);
}

bool read(const DataBlock& b, MigrationChallengeResponse& r) {
    if (!fits(b, MIGRATION_CHALLENGE_RESPONSE, MigrationChallengeResponse::SIZE))
        return false;
    r.participantId = getInt(b.payload);
    r.profileId = get32(b.payload + 4);
    return true;
}

bool write(DataBlock& b, const PovsReset& r) {
    if (r.states.size() > size_t(PovsReset::MAX_STATES))
        return false;
    for (const auto& s : r.states)
        if (s.size() != size_t(PovsReset::STATE_SIZE))
            return false;
    uint8_t* p = begin(b, POVS_RESET, PovsReset::STATE_SIZE * int(r.states.size()));
    for (size_t i = 0; i < r.states.size(); ++i)
        std::memcpy(p + PovsReset::STATE_SIZE * i, r.states[i].data(), PovsReset::STATE_SIZE);
    return true;
}

bool read(const DataBlock& b, PovsReset& r) {
    if (baseType(b) != POVS_RESET || b.length < 0 || b.length % PovsReset::STATE_SIZE != 0 ||
        b.length / PovsReset::STATE_SIZE > PovsReset::MAX_STATES)
        return false;
    r.states.clear();
    for (int i = 0; i < b.length / PovsReset::STATE_SIZE; ++i) {
        const uint8_t* s = b.payload + PovsReset::STATE_SIZE * i;
        r.states.emplace_back(s, s + PovsReset::STATE_SIZE);
    }
    return true;
}

} // namespace blockrec
