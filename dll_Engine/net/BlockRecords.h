#pragma once

#include "net/DataBlock.h"

#include <cstdint>
#include <vector>

// The payload records of the network blocks, each with its writer (which sets
// the block's type and length) and its reader (false when the block's type or
// length does not fit the record). Offsets are fixed on the wire.
namespace blockrec {

// Types 1, 6, 7, 8, 35: a participant id and the game's participant record in
// a 1024-byte area.
struct ParticipantRecord {
    enum { RECORD_AREA = 1024, SIZE = 4 + RECORD_AREA };
    int32_t participantId = -1;
    uint8_t record[RECORD_AREA] = {};
};

// REQUEST_JOIN.
struct JoinRequest {
    enum {
        PASSWORD_AT = 4,
        PASSWORD_SIZE = 64,
        JOIN_DATA_AT = 68,
        JOIN_DATA_SIZE = 1024,
        BUILD_AT = 1092,
        BUILD_SIZE = 128,
        PROFILE_AT = 1329,
        // The service's proof of the profile for the host's challenge, in
        // the bytes after the profile id.
        PROOF_AT = 1333,
        PROOF_SIZE = 33,
        SIZE = 1366
    };
    int32_t participantId = -1;
    char password[PASSWORD_SIZE] = {};
    uint8_t joinData[JOIN_DATA_SIZE] = {};
    char build[BUILD_SIZE] = {};
    uint32_t profileId = 0;
};
static_assert(JoinRequest::JOIN_DATA_AT == JoinRequest::PASSWORD_AT + JoinRequest::PASSWORD_SIZE,
              "join data after the password");
static_assert(JoinRequest::BUILD_AT == JoinRequest::JOIN_DATA_AT + JoinRequest::JOIN_DATA_SIZE,
              "build after the join data");
static_assert(JoinRequest::PROFILE_AT + 4 + 33 == JoinRequest::SIZE, "33 bytes unused after the profile id");
static_assert(int(JoinRequest::SIZE) == int(DataBlock::MAX_PAYLOAD), "a join request fills the payload");

// JOINING_REFUSED.
struct JoiningRefused {
    enum { REASON_SIZE = 1024, SIZE = 8 + REASON_SIZE };
    int32_t participantId = -1;
    int32_t code = 0;
    char reason[REASON_SIZE] = {};
};

// JOINING_INFO_BEGIN.
struct JoiningInfoBegin {
    enum { SIZE = 8 };
    int32_t participantId = -1;
    int32_t delayInTurns = 0;
};

// Types 9, 10, 18: one participant id.
struct ParticipantId {
    enum { SIZE = 4 };
    int32_t participantId = -1;
};

// PREPARE_FOR_START and RESET_RANDOM_SEED: low 32 bits first.
struct RandomSeed {
    enum { SIZE = 8 };
    uint64_t seed = 0;
};

// MESSAGE: an entity message or (both handles null) a world event.
struct Message {
    enum { HEADER = 24, MAX_WORDS = (DataBlock::MAX_PAYLOAD - HEADER) / 4 };
    int32_t senderId = -1, senderSlot = -1;
    int32_t targetId = -1, targetSlot = -1;
    int32_t kind = 0;
    int32_t tick = 0;
    std::vector<int32_t> words;
};

// CHAT: mode 1 to everyone, else to the recipients listed up to the first -1.
struct Chat {
    enum {
        MAX_RECIPIENTS = 32,
        TEXT_AT = 136,
        MIN_SIZE = TEXT_AT + 1,
        MAX_TEXT = DataBlock::MAX_PAYLOAD - MIN_SIZE
    };
    int32_t senderId = -1;
    int32_t mode = 1;
    int32_t recipients[MAX_RECIPIENTS];
    char text[MAX_TEXT + 1] = {};
    Chat();
};
static_assert(Chat::TEXT_AT == 8 + 4 * Chat::MAX_RECIPIENTS, "the text follows the recipients");

// KICK_PARTICIPANT.
struct Kick {
    enum { MAX_TEXT = 1023, MIN_SIZE = 5 };
    int32_t participantId = -1;
    char reason[MAX_TEXT + 1] = {};
};

// CHALLENGE: the link's token and the service's profile challenge.
struct Challenge {
    enum { TOKEN_SIZE = 32, CHALLENGE_SIZE = 9, SIZE = TOKEN_SIZE + CHALLENGE_SIZE };
    char token[TOKEN_SIZE] = {};
    char challenge[CHALLENGE_SIZE] = {};
};
static_assert(Challenge::SIZE == 41, "a challenge is 41 bytes");

// MIGRATION_REQUEST: the session id is 64 bytes, not always terminated.
struct MigrationRequest {
    enum { SESSION_AT = 8, SESSION_SIZE = 64, PROFILE_AT = 72, SIZE = 109 };
    int32_t participantId = -1;
    int32_t tickCount = 0;
    char sessionId[SESSION_SIZE + 1] = {};
    uint32_t profileId = 0;
};
static_assert(MigrationRequest::PROFILE_AT == MigrationRequest::SESSION_AT + MigrationRequest::SESSION_SIZE,
              "profile after the session id");
static_assert(MigrationRequest::PROFILE_AT + 4 + 33 == MigrationRequest::SIZE, "33 bytes unused at the end");

// MIGRATION_RESPONSE.
struct MigrationResponse {
    enum { SIZE = 8 };
    int32_t newHostId = -1;
    int32_t accepted = 0;
};

// MIGRATION_CHALLENGE_RESPONSE.
struct MigrationChallengeResponse {
    enum { SIZE = 41 };
    int32_t participantId = -1;
    uint32_t profileId = 0;
};

// POVS_RESET: up to five entity motion states of 192 bytes, in memory order.
struct PovsReset {
    enum { STATE_SIZE = 192, MAX_STATES = 5 };
    std::vector<std::vector<uint8_t>> states;
};
static_assert(PovsReset::STATE_SIZE * PovsReset::MAX_STATES <= DataBlock::MAX_PAYLOAD,
              "five states fit a block");

// Writers: the block's type (where the record has one) and length are set.
void write(DataBlock& b, NetType type, const ParticipantRecord& r);
void write(DataBlock& b, const JoinRequest& r);
void write(DataBlock& b, const JoiningRefused& r);
void write(DataBlock& b, const JoiningInfoBegin& r);
void write(DataBlock& b, NetType type, const ParticipantId& r);
void write(DataBlock& b, NetType type, const RandomSeed& r);
bool write(DataBlock& b, const Message& r); // false: too many words
void write(DataBlock& b, const Chat& r);
void write(DataBlock& b, const Kick& r);
void write(DataBlock& b, const Challenge& r);
void write(DataBlock& b, const MigrationRequest& r);
void write(DataBlock& b, const MigrationResponse& r);
void write(DataBlock& b, const MigrationChallengeResponse& r);
bool write(DataBlock& b, const PovsReset& r); // false: too many or wrong-sized states

// Readers: false, and the record untouched or half read, when the block is
// of another type or length; a refusal's, a kick's or a chat line's text
// must end within the block, so a relay passes on no unterminated text.
bool read(const DataBlock& b, ParticipantRecord& r);
bool read(const DataBlock& b, JoinRequest& r);
bool read(const DataBlock& b, JoiningRefused& r);
bool read(const DataBlock& b, JoiningInfoBegin& r);
bool read(const DataBlock& b, ParticipantId& r);
bool read(const DataBlock& b, RandomSeed& r);
bool read(const DataBlock& b, Message& r);
bool read(const DataBlock& b, Chat& r);
bool read(const DataBlock& b, Kick& r);
bool read(const DataBlock& b, Challenge& r);
bool read(const DataBlock& b, MigrationRequest& r);
bool read(const DataBlock& b, MigrationResponse& r);
bool read(const DataBlock& b, MigrationChallengeResponse& r);
bool read(const DataBlock& b, PovsReset& r);

} // namespace blockrec
