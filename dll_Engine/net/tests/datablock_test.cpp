/*
 * Pins down the byte layout of network blocks and of the records carried in their payloads. A
 * DataBlock is written as a 20-byte header followed by only the used part of its payload, and is
 * read back only when the byte count agrees exactly. The blockrec functions lay a record out in a
 * block's payload, set its type and length, and check both when reading. The expected numbers are
 * the wire format, so a changed number here means that peers would no longer understand each
 * other.
 */
#include "net/BlockRecords.h"
#include "net/DataBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(DataBlock, HeaderIsLittleEndianAndPacketSizeIsLengthPlusTwenty) {
    const uint8_t payload[3] = {7, 8, 9};
    DataBlock b(-1, CHAT, 0x01020304, 77, 3, payload);
    uint8_t out[DataBlock::MAX_PACKET];
    ASSERT_EQ(b.write(out), 23);
    EXPECT_EQ(b.getPacketSize(), 23);
    // Five 32-bit fields in order: participantId -1, type 20 (CHAT), runningId 0x01020304 with its
    // low byte first, tick 77 and length 3. With the payload that makes 20 + 3 = 23 bytes.
    const uint8_t header[20] = {0xFF, 0xFF, 0xFF, 0xFF, 20, 0, 0, 0, 4, 3, 2, 1, 77, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(out, header, 20));
    EXPECT_EQ(0, std::memcmp(out + 20, payload, 3));

    // Starts with values unlike the ones sent, so a field that read leaves alone shows up below.
    DataBlock back(0, MESSAGE, 0, 0, 0, nullptr);
    ASSERT_TRUE(DataBlock::read(out, 23, back));
    EXPECT_EQ(back.participantId, -1);
    EXPECT_EQ(back.type, CHAT);
    EXPECT_EQ(back.runningId, 0x01020304);
    EXPECT_EQ(back.tick, 77);
    EXPECT_EQ(back.length, 3);
    EXPECT_EQ(back.payload[2], 9);
}

TEST(DataBlock, EdgeSizesTravelExactly) {
    for (int length : {0, 1, int(DataBlock::MAX_PAYLOAD)}) {
        // One spare byte keeps data() a real pointer when length is 0, as memcmp needs a valid
        // pointer even for no bytes.
        std::vector<uint8_t> payload(size_t(length) + 1, 0x5A);
        DataBlock b(3, HOST_SETTINGS, 1, 2, length, payload.data());
        uint8_t out[DataBlock::MAX_PACKET];
        ASSERT_EQ(b.write(out), length + 20) << length;
        DataBlock back(0, MESSAGE, 0, 0, 0, nullptr);
        ASSERT_TRUE(DataBlock::read(out, size_t(length) + 20, back)) << length;
        EXPECT_EQ(back.length, length);
        EXPECT_EQ(0, std::memcmp(back.payload, payload.data(), size_t(length)));
    }
}

// Assignment copies the header and length payload bytes, here 22 in all, and leaves the rest of
// the target as it was. Code must therefore not look past length after a copy.
TEST(DataBlock, CopiesOnlyThePacket) {
    const uint8_t payload[2] = {1, 2};
    DataBlock source(5, BEAT, 9, 10, 2, payload);
    std::vector<uint8_t> big(DataBlock::MAX_PAYLOAD, 0xEE);
    DataBlock target(0, MESSAGE, 0, 0, DataBlock::MAX_PAYLOAD, big.data());
    target = source;
    EXPECT_EQ(target.participantId, 5);
    EXPECT_EQ(target.length, 2);
    EXPECT_EQ(target.payload[1], 2);
    EXPECT_EQ(target.payload[2], 0xEE) << "bytes past the packet are not copied";

    DataBlock empty(1, START_SIGNAL, 0, 0, 0, nullptr);
    DataBlock copy(empty);
    EXPECT_EQ(copy.getPacketSize(), 20);
    EXPECT_EQ(copy.type, START_SIGNAL);
}

TEST(DataBlock, NamesAndPool) {
    EXPECT_STREQ(DataBlock::typeName(0), "REQUEST_JOIN");
    EXPECT_STREQ(DataBlock::typeName(16), "MESSAGE");
    EXPECT_STREQ(DataBlock::typeName(38), "MIGRATION_CHALLENGE_RESPONSE");
    // The names cover 0 to 38. 0x80010 has 16, the value of MESSAGE, in its low 16 bits, so a
    // lookup that cut the value short would wrongly find a name.
    for (int bad : {39, -1, 0x80010})
        EXPECT_STREQ(DataBlock::typeName(bad), "*** ERROR CONVERTING VALUE ***") << bad;
    EXPECT_STREQ(DataBlock::getClassName(), "Net.DataBlock");
    // 20 header bytes and 1366 payload bytes with nothing between or after them. A virtual method
    // or padding would break this sum.
    EXPECT_EQ(sizeof(DataBlock), 1386u);
    DataBlock* pooled = new DataBlock(-1, END_TURN, 0, 0, 0, nullptr);
    EXPECT_STREQ(pooled->typeToString(), "END_TURN");
    delete pooled;
}

// A message that is not exactly one block is refused, never read into stale
// bytes: shorter than the header, a length outside the payload, or a length
// unlike the bytes that came.
TEST(DataBlock, ReadRefusesMessagesThatAreNotOneBlock) {
    // The 8 extra bytes let the largest case, 1394 bytes, stay inside the array.
    uint8_t bytes[DataBlock::MAX_PACKET + 8] = {};
    // The length is the last header field, at offset 16.
    auto setLength = [&](int32_t n) { std::memcpy(bytes + 16, &n, 4); };
    DataBlock b(-1, MESSAGE, 0, 0, 0, nullptr);
    struct Case {
        size_t size;
        int32_t length;
    };
    // 0 and 19 bytes are less than a header. 24 bytes carry 4 of payload, so lengths 5 and 3 both
    // disagree. -1 is negative. The last two agree with their sizes (1387 - 20 = 1367, 1394 - 20 =
    // 1374) but exceed the 1366 bytes of payload.
    const Case bad[] = {{0, 0}, {19, 0}, {24, 5}, {24, 3}, {20, -1}, {1387, 1367}, {1394, 1374}};
    for (const Case& c : bad) {
        setLength(c.length);
        EXPECT_FALSE(DataBlock::read(bytes, c.size, b)) << c.size << " bytes, length " << c.length;
    }
    // A recycled block keeps no stale payload past a short message.
    std::vector<uint8_t> big(DataBlock::MAX_PAYLOAD, 0xAB);
    // Unlike assignment, read must clear what it does not fill: after a 4-byte payload, bytes 4 to
    // 1365 are zero although the block held 0xAB.
    DataBlock reused(0, MESSAGE, 0, 0, DataBlock::MAX_PAYLOAD, big.data());
    setLength(4);
    ASSERT_TRUE(DataBlock::read(bytes, 24, reused));
    EXPECT_EQ(reused.payload[4], 0);
    EXPECT_EQ(reused.payload[DataBlock::MAX_PAYLOAD - 1], 0);
}

// Fixes the offsets: password at 4, join data at 68, build at 1092 and profileId at 1329. The last
// is not a multiple of 4, so the number has to be moved byte by byte or with memcpy. The record
// fills the whole payload of 1366 bytes.
TEST(BlockRecords, JoinRequestAtItsOffsets) {
    blockrec::JoinRequest r;
    std::strcpy(r.password, "pw");
    r.joinData[0] = 0x42;
    std::strcpy(r.build, "build 7");
    r.profileId = 0xA1B2C3D4u;
    DataBlock b(-1, MESSAGE, 0, 0, 0, nullptr);
    blockrec::write(b, r);
    EXPECT_EQ(b.type, REQUEST_JOIN);
    EXPECT_EQ(b.length, 1366);
    EXPECT_EQ(b.payload[0], 0xFF);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.payload + 4)), "pw");
    EXPECT_EQ(b.payload[68], 0x42);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.payload + 1092)), "build 7");
    EXPECT_EQ(b.payload[1329], 0xD4);
    EXPECT_EQ(b.payload[1332], 0xA1);
    blockrec::JoinRequest back;
    ASSERT_TRUE(blockrec::read(b, back));
    EXPECT_STREQ(back.build, "build 7");
    EXPECT_EQ(back.profileId, 0xA1B2C3D4u);
}

// Every record comes back as written, with the length its layout gives; a
// block of the wrong type or length is not read as the record.
TEST(BlockRecords, RoundTripsAndLengths) {
    // One block is reused for all the records, so each write must replace the type and length left
    // by the one before.
    DataBlock b(-1, MESSAGE, 0, 0, 0, nullptr);

    blockrec::ParticipantRecord pr;
    pr.participantId = 4;
    pr.record[79] = 9;
    // The type is an argument here because this layout serves several types: a join grant carries
    // the same record as PARTICIPANT_INFO.
    blockrec::write(b, PARTICIPANT_INFO, pr);
    EXPECT_EQ(b.length, 1028);
    blockrec::ParticipantRecord prBack;
    ASSERT_TRUE(blockrec::read(b, prBack));
    EXPECT_EQ(prBack.record[79], 9);

    blockrec::JoiningRefused jr;
    jr.participantId = 2;
    jr.code = 3;
    std::strcpy(jr.reason, "full");
    blockrec::write(b, jr);
    EXPECT_EQ(b.length, 1032);
    blockrec::JoiningRefused jrBack;
    ASSERT_TRUE(blockrec::read(b, jrBack));
    EXPECT_STREQ(jrBack.reason, "full");

    blockrec::RandomSeed seed;
    seed.seed = 0x1122334455667788ull;
    blockrec::write(b, PREPARE_FOR_START, seed);
    EXPECT_EQ(b.length, 8);
    EXPECT_EQ(b.payload[0], 0x88) << "low 32 bits first";
    blockrec::RandomSeed seedBack;
    ASSERT_TRUE(blockrec::read(b, seedBack));
    EXPECT_EQ(seedBack.seed, seed.seed);

    blockrec::Message m;
    blockrec::write(b, m);
    // The size is 24 fixed bytes plus 4 for each word, so three words give 24 + 12 = 36.
    EXPECT_EQ(b.length, 24) << "a message without words";
    m.words = {1, 2, 3};
    m.targetSlot = 6;
    ASSERT_TRUE(blockrec::write(b, m));
    EXPECT_EQ(b.length, 36);
    blockrec::Message mBack;
    ASSERT_TRUE(blockrec::read(b, mBack));
    EXPECT_EQ(mBack.words, m.words);
    EXPECT_EQ(mBack.targetSlot, 6);
    // One word over the limit makes write return false, so callers with a variable number of words
    // must check the result.
    m.words.assign(blockrec::Message::MAX_WORDS + 1, 0);
    EXPECT_FALSE(blockrec::write(b, m));

    blockrec::Chat chat;
    chat.mode = 0;
    chat.recipients[0] = 3;
    std::strcpy(chat.text, "hello");
    blockrec::write(b, chat);
    // Only the characters used are sent: 137 fixed bytes and the 5 of "hello". Kick below does the
    // same with 3 fixed bytes.
    EXPECT_EQ(b.length, 137 + 5);
    blockrec::Chat chatBack;
    ASSERT_TRUE(blockrec::read(b, chatBack));
    EXPECT_STREQ(chatBack.text, "hello");
    EXPECT_EQ(chatBack.recipients[0], 3);
    // A recipient that was not set is -1, as 0 could be a participant.
    EXPECT_EQ(chatBack.recipients[1], -1);

    blockrec::Kick kick;
    kick.participantId = 5;
    std::strcpy(kick.reason, "bye");
    blockrec::write(b, kick);
    EXPECT_EQ(b.length, 3 + 5);
    blockrec::Kick kickBack;
    ASSERT_TRUE(blockrec::read(b, kickBack));
    EXPECT_STREQ(kickBack.reason, "bye");

    blockrec::Challenge ch;
    blockrec::write(b, ch);
    EXPECT_EQ(b.length, 41);

    blockrec::MigrationRequest mr;
    std::memset(mr.sessionId, 'S', 64);
    mr.profileId = 77;
    blockrec::write(b, mr);
    EXPECT_EQ(b.length, 109);
    // The session id takes bytes 8 to 71, and profileId follows at once.
    EXPECT_EQ(b.payload[71], 'S');
    EXPECT_EQ(b.payload[72], 77) << "64 characters leave no terminator";
    blockrec::MigrationRequest mrBack;
    ASSERT_TRUE(blockrec::read(b, mrBack));
    // The terminator is not sent, so the record read back must supply its own, or this string
    // would run on into other memory.
    EXPECT_EQ(std::string(mrBack.sessionId), std::string(64, 'S'));

    blockrec::MigrationResponse resp;
    blockrec::write(b, resp);
    EXPECT_EQ(b.length, 8);
    blockrec::MigrationChallengeResponse mcr;
    blockrec::write(b, mcr);
    EXPECT_EQ(b.length, 41);
    blockrec::JoiningInfoBegin jib;
    blockrec::write(b, jib);
    EXPECT_EQ(b.length, 8);
    blockrec::ParticipantId pid;
    blockrec::write(b, PARTICIPANT_LEFT_GAME, pid);
    EXPECT_EQ(b.length, 4);

    blockrec::PovsReset povs;
    // Five states of 192 bytes make 960. A sixth would give 1152, which still fits in the payload,
    // so the refusal below is about the number of states and not the room.
    povs.states.assign(5, std::vector<uint8_t>(192, 1));
    ASSERT_TRUE(blockrec::write(b, povs));
    EXPECT_EQ(b.length, 960);
    povs.states.emplace_back(192, 0);
    EXPECT_FALSE(blockrec::write(b, povs));

    // The wrong record for the block.
    blockrec::write(b, jr);
    // The block now holds a JoiningRefused, so reading a Challenge fails.
    blockrec::Challenge notChallenge;
    EXPECT_FALSE(blockrec::read(b, notChallenge));
    // The type is right this time, but 1000 is not the 1032 bytes this record needs.
    b.length = 1000;
    EXPECT_FALSE(blockrec::read(b, jrBack));
}
