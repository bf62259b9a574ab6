#include "foundation/FileChecksum.h"
#include "foundation/TextScrambler.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The reflected CRC-32 (polynomial 0xEDB88320), computed bit by bit.
uint32_t crcOf(const std::string& s, size_t from = 0) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = from; i < s.size(); ++i) {
        crc ^= static_cast<unsigned char>(s[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7919u + 13u) & 0xff);
    return s;
}

} // namespace

TEST(FileChecksum, WholeFilesAndTheTailOfLargeArchives) {
    RunTree tree;
    const std::string small = "hello world";
    const std::string edge = bytes(65535);
    const std::string large = bytes(65536);
    const std::string huge = bytes(300000);
    tree.write("data/a.txt", small);
    tree.write("data/small.zip", edge);
    tree.write("data/large.zip", large);
    tree.write("data/upper.ZIP", huge);
    tree.write("data/large.bin", large);
    tree.write("data/empty.zip", "");
    tree.write("data.zip/archive", large); // the '.' is in a folder name: no extension
    tree.write("data/zip", large);         // no '.' after the folder: not an archive

    const struct {
        const char* path;
        uint32_t expect;
    } cases[] = {
        {"../data/a.txt", 0x0d4a1185u}, // the well-known CRC-32 of "hello world"
        {"../data/a.txt", crcOf(small)},
        {"../data/small.zip", crcOf(edge)},
        {"../data/large.zip", crcOf(large, 1)},
        {"../data/upper.ZIP", crcOf(huge, huge.size() - 65535)},
        {"../data/large.bin", crcOf(large)},
        {"../data/empty.zip", 0},
        {"../data.zip/archive", crcOf(large)},
        {"../data/zip", crcOf(large)},
        {"../data/missing.txt", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getFileChecksum(c.path), c.expect) << c.path;
    EXPECT_EQ(getFileChecksum(nullptr), 0u);
}

TEST(TextScrambler, RoundTripOfAnyBytes) {
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += char(c);
    const std::string texts[] = {"", "a", "world1,world2,world3", "\xc3\xa9t\xc3\xa9 \xff\x80", all};
    for (const std::string& t : texts) {
        for (int round = 0; round < 40; ++round) { // many lead characters
            std::string s;
            ezCrypt(t.c_str(), s);
            ASSERT_EQ(s.size(), 1 + 2 * t.size());
            unsigned char lead = static_cast<unsigned char>(s[0]);
            EXPECT_GE(lead, 'a');
            EXPECT_LE(lead, 128);
            std::string back = "prefix:";
            ezDecrypt(s.c_str(), back);
            if (t.empty()) // one character only: nothing to read back
                EXPECT_EQ(back, "prefix:");
            else
                EXPECT_EQ(back, "prefix:" + t);
        }
    }
    std::string none = "x";
    ezCrypt(nullptr, none);
    ezDecrypt(nullptr, none);
    ezDecrypt("b", none);
    EXPECT_EQ(none, "x");
}

TEST(TextScrambler, ForeignTextNeverReadsOutsideTheKey) {
    // Lead characters below 'a' and characters outside the alphabet decode
    // to something, in range, without a fault; a lone last character is dropped.
    const char* inputs[] = {"\x01zz", "A\xff\x80\xfe", " 12345", "\x7f\x7f\x7f"};
    for (const char* in : inputs) {
        std::string out;
        ezDecrypt(in, out);
        EXPECT_EQ(out.size(), (std::strlen(in) - 1) / 2) << in;
    }
}
