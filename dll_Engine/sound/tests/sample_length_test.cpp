/*
 * Builds small RIFF WAVE images in memory and checks the frames and rate that SampleLength::read
 * finds in them. The helpers nest: le16 and le32 make the numbers, chunk wraps a body, format
 * makes the format chunk and wave puts the file header in front. Because chunk can state a length
 * that differs from its body, the same helpers also build the damaged inputs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sound/SampleLength.h"

namespace {

// Lowest byte first, as RIFF stores numbers: 22050 is 0x5622 and gives the bytes 22 56 00 00.
std::string le32(uint32_t v) {
    return std::string{char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
}

std::string le16(uint16_t v) {
    return std::string{char(v & 0xff), char(v >> 8 & 0xff)};
}

// The id must have four characters, hence the blank in "fmt ". The pad byte follows the stated
// length: a body of 3 bytes takes 8 + 3 + 1 = 12.
std::string chunk(const char* id, const std::string& body, uint32_t length) {
    std::string c = std::string(id, 4) + le32(length) + body;
    if (length & 1u)
        c += '\0';
    return c;
}

std::string chunk(const char* id, const std::string& body) {
    return chunk(id, body, uint32_t(body.size()));
}

// The last field stays 16 even for the float case, whose expected frames follow from blockAlign.
std::string format(uint16_t encoding, uint16_t channels, uint32_t rate, uint16_t blockAlign) {
    return chunk("fmt ", le16(encoding) + le16(channels) + le32(rate) + le32(rate * blockAlign) +
                             le16(blockAlign) + le16(16));
}

std::string wave(const std::string& chunks) {
    return "RIFF" + le32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

struct Case {
    const char* what;
    std::string bytes;
    bool readable;
    uint32_t frames, rate;
};

TEST(SampleLength, ReadsTheFramesAndRateOfAWaveFormAndRefusesWhatDoesNotFit) {
    const std::string mono = format(1, 1, 22050, 2);
    const std::string second(44100, '\x01');
    // Uncompressed frames are data bytes over block size: 800 / 8 = 100, and 4 / 2 = 2 where 1000
    // bytes are stated but 4 are present. A length of 0xffffffff would wrap a 32-bit offset it is
    // added to.
    const Case cases[] = {
        {"one second of 16-bit mono", wave(mono + chunk("data", second)), true, 22050, 22050},
        {"stereo floats", wave(format(3, 2, 8000, 8) + chunk("data", std::string(800, 0))), true, 100, 8000},
        {"an odd chunk before the format is padded",
         wave(chunk("LIST", "abc") + mono + chunk("data", "abcd")), true, 2, 22050},
        {"the data before the format", wave(chunk("data", "abcdef") + mono), true, 3, 22050},
        {"a data chunk cut short plays what is there", wave(mono + chunk("data", "abcd", 1000)), true, 2,
         22050},
        {"a compressed form counts its fact frames",
         wave(format(2, 1, 11025, 256) + chunk("fact", le32(5000)) + chunk("data", std::string(64, 0))), true,
         5000, 11025},
        {"a compressed form without fact", wave(format(2, 1, 11025, 256) + chunk("data", "ab")), false, 0, 0},
        {"no data", wave(mono), false, 0, 0},
        {"no format", wave(chunk("data", "abcd")), false, 0, 0},
        {"a rate of 0", wave(format(1, 1, 0, 2) + chunk("data", "ab")), false, 0, 0},
        {"a block of 0 bytes", wave(format(1, 1, 22050, 0) + chunk("data", "ab")), false, 0, 0},
        {"a format chunk too short", wave(chunk("fmt ", "abcd") + chunk("data", "ab")), false, 0, 0},
        {"a chunk longer than the file", wave(mono + chunk("LIST", "ab", 0xffffffffu) + chunk("data", "ab")),
         false, 0, 0},
        {"the format's length past the file", wave(chunk("fmt ", "", 16)), false, 0, 0},
        {"not a wave form", "RIFF" + le32(4) + "AVI " + mono, false, 0, 0},
        {"eleven bytes", std::string("RIFF\0\0\0\0WAV", 11), false, 0, 0},
        {"nothing", std::string(), false, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so the zeros expected after a refused read show that
        // nothing was stored.
        SampleLength length;
        EXPECT_EQ(length.read(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
                  c.readable)
            << c.what;
        EXPECT_EQ(length.frames, c.frames) << c.what;
        EXPECT_EQ(length.rate, c.rate) << c.what;
    }
    SampleLength second1;
    const std::string bytes = wave(mono + chunk("data", second));
    ASSERT_TRUE(second1.read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    EXPECT_DOUBLE_EQ(second1.seconds(), 1.0);
}

} // namespace
