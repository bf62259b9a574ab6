/*
 * Converts network records to the payload of a DataBlock and back. A write clears the block, sets
 * its type and length, and lets a walk function store the fields through Put; a read first checks
 * type and length, then runs the same walk through Get. Fixed-size records share writeFixed and
 * readFixed, while messages, chat, kicks and view states add a part of variable length with its
 * own checks. Where one layout serves several block types, the writer is told the type and the
 * reader accepts a set of them. The functions keep no state between calls.
 */
#include "net/BlockRecords.h"

#include "net/WireBytes.h"

#include <algorithm>
#include <cstring>

namespace blockrec {

namespace {

// One walk over a record's fields at their wire offsets serves both
// directions: `Put` writes each field into the payload, `Get` reads it back,
// so no field can be written at one offset and read at another.
struct Put {
    // Offsets are not checked against the payload here, so the layouts and the length checks made
    // by the readers must keep each access inside it.
    uint8_t* p;
    // Values come in by const reference here and by plain reference in Get, so one walk compiles
    // for a const record being written and for a mutable one being read.
    void i32(int at, const int32_t& v) { wire::putInt(p + at, v); }
    void u32(int at, const uint32_t& v) { wire::put32(p + at, v); }
    void u64(int at, const uint64_t& v) {
        // The low half goes first: 0x1122334455667788 stores 0x55667788 at the offset and
        // 0x11223344 four bytes later.
        wire::put32(p + at, uint32_t(v));
        wire::put32(p + at + 4, uint32_t(v >> 32));
    }
    // A text field of size bytes, zero-terminated within it.
    template <size_t N> void text(int at, int size, const char (&s)[N]) {
        wire::putText(p + at, size_t(size), s);
    }
    // A text field that may use all its bytes: no terminator is kept.
    template <size_t N> void fullText(int at, int size, const char (&s)[N]) {
        // Only the text's own bytes are copied; the rest of the field stays zero because begin
        // cleared the payload. A text of exactly size bytes fills the field and has no zero after
        // it.
        std::memcpy(p + at, s, strnlen(s, size_t(size)));
    }
    void bytes(int at, int n, const void* s) { std::memcpy(p + at, s, size_t(n)); }
};

struct Get {
    const uint8_t* p;
    void i32(int at, int32_t& v) { v = wire::getInt(p + at); }
    void u32(int at, uint32_t& v) { v = wire::get32(p + at); }
    void u64(int at, uint64_t& v) {
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined.
        v = uint64_t(wire::get32(p + at)) | uint64_t(wire::get32(p + at + 4)) << 32;
    }
    template <size_t N> void text(int at, int size, char (&s)[N]) { wire::getText(p + at, size_t(size), s); }
    template <size_t N> void fullText(int at, int size, char (&s)[N]) { text(at, size, s); }
    void bytes(int at, int n, void* d) { std::memcpy(d, p + at, size_t(n)); }
};

// The fixed-size records' fields.
template <class Io, class R> void walk(Io& io, R& r, ParticipantRecord*) {
    io.i32(0, r.participantId);
    // Copied byte for byte as it lies in memory, with no conversion of byte order.
    io.bytes(4, int(sizeof r.record), r.record);
}
// Each field has its own offset, so the order of these calls does not matter, but a changed offset
// or size changes the wire format for both directions.
template <class Io, class R> void walk(Io& io, R& r, JoinRequest*) {
    io.i32(0, r.participantId);
    io.text(JoinRequest::PASSWORD_AT, JoinRequest::PASSWORD_SIZE, r.password);
    io.bytes(JoinRequest::JOIN_DATA_AT, int(sizeof r.joinData), r.joinData);
    io.text(JoinRequest::BUILD_AT, JoinRequest::BUILD_SIZE, r.build);
    io.u32(JoinRequest::PROFILE_AT, r.profileId);
}
template <class Io, class R> void walk(Io& io, R& r, JoiningRefused*) {
    io.i32(0, r.participantId);
    io.i32(4, r.code);
    // The 8 is repeated in the read of JoiningRefused, where the search for the terminator starts;
    // the two must change together.
    io.text(8, JoiningRefused::REASON_SIZE, r.reason);
}
template <class Io, class R> void walk(Io& io, R& r, JoiningInfoBegin*) {
    io.i32(0, r.participantId);
    io.i32(4, r.delayInTurns);
}
template <class Io, class R> void walk(Io& io, R& r, ParticipantId*) {
    io.i32(0, r.participantId);
}
template <class Io, class R> void walk(Io& io, R& r, Challenge*) {
    io.bytes(0, Challenge::TOKEN_SIZE, r.token);
    io.bytes(Challenge::TOKEN_SIZE, Challenge::CHALLENGE_SIZE, r.challenge);
}
template <class Io, class R> void walk(Io& io, R& r, MigrationRequest*) {
    io.i32(0, r.participantId);
    io.i32(4, r.tickCount);
    // The session id may fill its whole field, so unlike the refusal's reason it cannot be
    // required to hold a terminator when read.
    io.fullText(MigrationRequest::SESSION_AT, MigrationRequest::SESSION_SIZE, r.sessionId);
    io.u32(MigrationRequest::PROFILE_AT, r.profileId);
}
template <class Io, class R> void walk(Io& io, R& r, MigrationResponse*) {
    io.i32(0, r.newHostId);
    io.i32(4, r.accepted);
}
template <class Io, class R> void walk(Io& io, R& r, MigrationChallengeResponse*) {
    io.i32(0, r.participantId);
    io.u32(4, r.profileId);
}

// The seed, low 32 bits first.
template <class Io, class R> void walk(Io& io, R& r, RandomSeed*) {
    io.u64(0, r.seed);
}
// The chat's sender, mode and recipients; its text follows.
template <class Io, class R> void walk(Io& io, R& r, Chat*) {
    io.i32(0, r.senderId);
    io.i32(4, r.mode);
    // All slots are sent, used or not, which keeps the text at a fixed place. Recipient 0 lies at
    // byte 8, recipient 1 at byte 12.
    for (int i = 0; i < Chat::MAX_RECIPIENTS; ++i)
        io.i32(8 + 4 * i, r.recipients[i]);
}
// The kicked participant; the reason follows.
template <class Io, class R> void walk(Io& io, R& r, Kick*) {
    io.i32(0, r.participantId);
}
// The message's header; its words follow.
template <class Io, class R> void walk(Io& io, R& r, Message*) {
    io.i32(0, r.senderId);
    io.i32(4, r.senderSlot);
    io.i32(8, r.targetId);
    io.i32(12, r.targetSlot);
    io.i32(16, r.kind);
    io.i32(20, r.tick);
}

// A fresh payload of n bytes, zero-filled, with the type and length set.
uint8_t* begin(DataBlock& b, int32_t type, int n) {
    b.type = type;
    b.length = n;
    // The whole payload is cleared, not just n bytes, so nothing of an earlier block remains. Chat
    // and kick texts get their terminator from these zeros, so this must run before any field is
    // stored.
    std::memset(b.payload, 0, sizeof b.payload);
    return b.payload;
}

// A block sent again carries an extra flag in its type. Removing it lets the readers treat both
// alike, while b.type itself keeps the flag.
int32_t baseType(const DataBlock& b) {
    return b.type & ~DataBlock::RESEND_FLAG;
}

// These types share one layout. The matching write does not check the type it is given, so a type
// used there must also be listed here or read will refuse the block.
bool isParticipantRecordType(int32_t t) {
    return t == JOINING_GRANTED || t == PARTICIPANT_JOINED || t == REQUEST_PARTICIPANT_INFO_CHANGE ||
           t == PARTICIPANT_INFO || t == MIGRATION_INFO_PARTICIPANT;
}

// The record holds just an id; which of these events happened to the participant is told by the
// block's type alone.
bool isParticipantIdType(int32_t t) {
    return t == PARTICIPANT_LEFT_NEGOTIATION || t == PARTICIPANT_DISCONNECTED || t == PARTICIPANT_LEFT_GAME;
}

template <class R> void writeFixed(DataBlock& b, int32_t type, const R& r) {
    Put io{begin(b, type, R::SIZE)};
    // The null pointer is never followed: its type alone selects the walk for this record.
    walk(io, r, static_cast<R*>(nullptr));
}

// A fixed-size record is read only from a block of its type and its size.
// The text from at to the block's end holds its terminator.
bool textEnds(const DataBlock& b, int at) {
    // The length is compared first, so the subtraction cannot go negative and become a huge
    // size_t. With at 8, a length of 8 fails, and a length of 9 passes if byte 8 is zero, which is
    // an empty text.
    return b.length > at && std::memchr(b.payload + at, 0, size_t(b.length - at)) != nullptr;
}

template <class R> bool readFixed(const DataBlock& b, bool typeFits, R& r) {
    // The length must match exactly; a longer block is refused as well as a shorter one, and r is
    // left unchanged.
    if (!typeFits || b.length != R::SIZE)
        return false;
    Get io{b.payload};
    walk(io, r, static_cast<R*>(nullptr));
    return true;
}

} // namespace

Chat::Chat() {
    // Slots the sender does not fill go out as -1 and not as whatever the memory held.
    std::fill(recipients, recipients + MAX_RECIPIENTS, -1);
}

void write(DataBlock& b, NetType type, const ParticipantRecord& r) {
    writeFixed(b, type, r);
}

bool read(const DataBlock& b, ParticipantRecord& r) {
    return readFixed(b, isParticipantRecordType(baseType(b)), r);
}

void write(DataBlock& b, const JoinRequest& r) {
    writeFixed(b, REQUEST_JOIN, r);
}

bool read(const DataBlock& b, JoinRequest& r) {
    return readFixed(b, baseType(b) == REQUEST_JOIN, r);
}

void write(DataBlock& b, const JoiningRefused& r) {
    writeFixed(b, JOINING_REFUSED, r);
}

bool read(const DataBlock& b, JoiningRefused& r) {
    // The fields are copied before the terminator is looked for, so r may already be overwritten
    // when this returns false.
    return readFixed(b, baseType(b) == JOINING_REFUSED, r) && textEnds(b, 8);
}

void write(DataBlock& b, const JoiningInfoBegin& r) {
    writeFixed(b, JOINING_INFO_BEGIN, r);
}

bool read(const DataBlock& b, JoiningInfoBegin& r) {
    return readFixed(b, baseType(b) == JOINING_INFO_BEGIN, r);
}

void write(DataBlock& b, NetType type, const ParticipantId& r) {
    writeFixed(b, type, r);
}

bool read(const DataBlock& b, ParticipantId& r) {
    return readFixed(b, isParticipantIdType(baseType(b)), r);
}

void write(DataBlock& b, NetType type, const RandomSeed& r) {
    writeFixed(b, type, r);
}

bool read(const DataBlock& b, RandomSeed& r) {
    const int32_t t = baseType(b);
    // The same seed layout serves the start of a game and a later reset, so the caller must look
    // at the type to tell them apart.
    return readFixed(b, t == PREPARE_FOR_START || t == RESET_RANDOM_SEED, r);
}

bool write(DataBlock& b, const Message& r) {
    // Checked before begin, so a message with too many words leaves the block as it was.
    if (r.words.size() > size_t(Message::MAX_WORDS))
        return false;
    // Each word adds four bytes: three words give HEADER + 12. The header's last field ends at
    // byte 24, so the words must start no earlier.
    Put io{begin(b, MESSAGE, Message::HEADER + 4 * int(r.words.size()))};
    walk(io, r, static_cast<Message*>(nullptr));
    for (size_t i = 0; i < r.words.size(); ++i)
        io.i32(Message::HEADER + 4 * int(i), r.words[i]);
    return true;
}

bool read(const DataBlock& b, Message& r) {
    // The lower bound also stops negative lengths before the remainder and the word count are
    // computed. HEADER alone is a message without words, HEADER + 8 has two, and HEADER + 6 is
    // refused.
    if (baseType(b) != MESSAGE || b.length < Message::HEADER || b.length > DataBlock::MAX_PAYLOAD ||
        (b.length - Message::HEADER) % 4 != 0)
        return false;
    Get io{b.payload};
    walk(io, r, static_cast<Message*>(nullptr));
    // Resizing first drops surplus words from an earlier use of r and gives the loop elements to
    // read into.
    r.words.resize(size_t(b.length - Message::HEADER) / 4);
    for (size_t i = 0; i < r.words.size(); ++i)
        io.i32(Message::HEADER + 4 * int(i), r.words[i]);
    return true;
}

void write(DataBlock& b, const Chat& r) {
    // A longer text is cut at MAX_TEXT without notice. The terminator is not copied but comes from
    // the cleared payload, and MIN_SIZE must count it, since read wants a zero inside the block's
    // length even for an empty text.
    const size_t n = strnlen(r.text, Chat::MAX_TEXT);
    Put io{begin(b, CHAT, Chat::MIN_SIZE + int(n))};
    walk(io, r, static_cast<Chat*>(nullptr));
    io.bytes(Chat::TEXT_AT, int(n), r.text);
}

bool read(const DataBlock& b, Chat& r) {
    // The search for the terminator comes last, once the length is known to lie within the
    // payload.
    if (baseType(b) != CHAT || b.length < Chat::MIN_SIZE || b.length > DataBlock::MAX_PAYLOAD ||
        !textEnds(b, Chat::TEXT_AT))
        return false;
    Get io{b.payload};
    walk(io, r, static_cast<Chat*>(nullptr));
    wire::getText(b.payload + Chat::TEXT_AT, size_t(b.length - Chat::TEXT_AT), r.text);
    return true;
}

void write(DataBlock& b, const Kick& r) {
    const size_t n = strnlen(r.reason, Kick::MAX_TEXT);
    Put io{begin(b, KICK_PARTICIPANT, Kick::MIN_SIZE + int(n))};
    walk(io, r, static_cast<Kick*>(nullptr));
    // The reason starts right after the four-byte id, and the reader uses the same offset.
    io.bytes(4, int(n), r.reason);
}

bool read(const DataBlock& b, Kick& r) {
    // The upper bound is the longest block the writer can make, which is tighter than the
    // payload's size.
    if (baseType(b) != KICK_PARTICIPANT || b.length < Kick::MIN_SIZE ||
        b.length > Kick::MIN_SIZE + Kick::MAX_TEXT || !textEnds(b, 4))
        return false;
    Get io{b.payload};
    walk(io, r, static_cast<Kick*>(nullptr));
    wire::getText(b.payload + 4, size_t(b.length - 4), r.reason);
    return true;
}

void write(DataBlock& b, const Challenge& r) {
    writeFixed(b, CHALLENGE, r);
}

bool read(const DataBlock& b, Challenge& r) {
    return readFixed(b, baseType(b) == CHALLENGE, r);
}

void write(DataBlock& b, const MigrationRequest& r) {
    writeFixed(b, MIGRATION_REQUEST, r);
}

bool read(const DataBlock& b, MigrationRequest& r) {
    return readFixed(b, baseType(b) == MIGRATION_REQUEST, r);
}

void write(DataBlock& b, const MigrationResponse& r) {
    writeFixed(b, MIGRATION_RESPONSE, r);
}

bool read(const DataBlock& b, MigrationResponse& r) {
    return readFixed(b, baseType(b) == MIGRATION_RESPONSE, r);
}

void write(DataBlock& b, const MigrationChallengeResponse& r) {
    writeFixed(b, MIGRATION_CHALLENGE_RESPONSE, r);
}

bool read(const DataBlock& b, MigrationChallengeResponse& r) {
    return readFixed(b, baseType(b) == MIGRATION_CHALLENGE_RESPONSE, r);
}

bool write(DataBlock& b, const PovsReset& r) {
    if (r.states.size() > size_t(PovsReset::MAX_STATES))
        return false;
    // All states are checked before the block is touched, so one of the wrong size leaves b
    // unchanged. An empty list is allowed and gives a block of length 0, which read turns back
    // into an empty list.
    for (const auto& s : r.states)
        if (s.size() != size_t(PovsReset::STATE_SIZE))
            return false;
    uint8_t* p = begin(b, POVS_RESET, PovsReset::STATE_SIZE * int(r.states.size()));
    for (size_t i = 0; i < r.states.size(); ++i)
        std::memcpy(p + PovsReset::STATE_SIZE * i, r.states[i].data(), PovsReset::STATE_SIZE);
    return true;
}

bool read(const DataBlock& b, PovsReset& r) {
    // The test for negative lengths is needed because a negative multiple of STATE_SIZE also has
    // remainder 0 and would pass as a block with no states.
    if (baseType(b) != POVS_RESET || b.length < 0 || b.length % PovsReset::STATE_SIZE != 0 ||
        b.length / PovsReset::STATE_SIZE > PovsReset::MAX_STATES)
        return false;
    r.states.clear();
    for (int i = 0; i < b.length / PovsReset::STATE_SIZE; ++i) {
        const uint8_t* s = b.payload + PovsReset::STATE_SIZE * i;
        // The bytes are copied into a container of their own, so r stays valid after the block is
        // reused.
        r.states.emplace_back(s, s + PovsReset::STATE_SIZE);
    }
    return true;
}

} // namespace blockrec
