#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RunTree.h"
#include "framework/ObjectFactory.h"
#include "framework/PlayingSound.h"
#include "framework/SoundManager.h"
#include "../OpenALSoundManager.h"

namespace fs = std::filesystem;

namespace {

// The samples OpenAL Soft's wave-file output wrote, per channel.
struct WaveOut {
    int channels = 0;
    std::vector<std::vector<float>> samples;
};

uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}
uint16_t le16(const unsigned char* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

WaveOut readWave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WaveOut w;
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4))
        return w;
    int format = 0, bits = 0;
    size_t pos = 12;
    while (pos + 8 <= d.size()) {
        uint32_t size = le32(&d[pos + 4]);
        const unsigned char* body = &d[pos + 8];
        if (!std::memcmp(&d[pos], "fmt ", 4)) {
            format = le16(body);
            w.channels = le16(body + 2);
            bits = le16(body + 14);
            if (format == 0xFFFE)
                format = le16(body + 24); // the sub-format's tag
        } else if (!std::memcmp(&d[pos], "data", 4)) {
            size_t end = size && pos + 8 + size <= d.size() ? pos + 8 + size : d.size();
            int bytes = bits / 8;
            w.samples.assign(w.channels, {});
            for (size_t i = 0, p = pos + 8; w.channels && p + bytes * w.channels <= end; ++i)
                for (int c = 0; c < w.channels; ++c, p += bytes) {
                    float v = 0;
                    if (format == 3 && bits == 32)
                        std::memcpy(&v, &d[p], 4);
                    else if (format == 1 && bits == 16)
                        v = (int16_t)le16(&d[p]) / 32768.0f;
                    else if (format == 1 && bits == 8)
                        v = (d[p] - 128) / 128.0f;
                    w.samples[c].push_back(v);
                }
            break;
        }
        pos += 8 + size + (size & 1);
    }
    return w;
}

float rms(const std::vector<float>& v) {
    double s = 0;
    for (float x : v)
        s += (double)x * x;
    return v.empty() ? 0.0f : (float)std::sqrt(s / v.size());
}

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(OpenALSoundManager, PlaysWavAndOggIntoTheWaveOutput) {
    RunTree tree;
    fs::create_directories("plugins");
    fs::copy_file(std::string(VX_BIN_DIR) + "/plugins/sound_openal.so", "plugins/sound_openal.so");
    const std::string sounds = tree.path("data/resources/sounds");
    fs::create_directories(sounds);
    const std::string lavfi = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=2 ";
    run(lavfi + "-ac 1 -ar 22050 " + sounds + "/tone.wav");
    run(lavfi + "-ac 1 -ar 22050 -c:a libvorbis " + sounds + "/tone.ogg");
    run(lavfi + "-ac 2 -ar 44100 -c:a libvorbis " + sounds + "/music.ogg");

    // OpenAL Soft reads its configuration once a process: one output file.
    const std::string wave = tree.path("out.wav");
    tree.write("alsoft.conf", "[general]\nchannels = stereo\nsample-type = int16\nhrtf = false\n"
                              "frequency = 44100\n[wave]\nfile = " +
                                  wave + "\n");
    setenv("ALSOFT_CONF", tree.path("alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);

    ObjectFactory::instance()->init();
    const SoundManager::CategoryInfo categories[] = {{1, 0}, {4, 1}};

    struct Case {
        const char* sample;
        int category;
        float x; // where the sound stands; the listener looks down -z
        bool stream;
        int louder;       // 0 left, 1 right, -1 neither, -2 silent
        float sfx, music; // mixer volumes
        int muted;        // muted categories
    } cases[] = {
        {"tone.wav", 1, 3.0f, false, 1, 1, 1, 0},  {"tone.ogg", 1, -3.0f, false, 0, 1, 1, 0},
        {"music.ogg", 4, 3.0f, true, -1, 1, 1, 0}, // music plays beside the listener
        {"tone.wav", 1, 3.0f, false, -2, 0, 1, 0}, // effects at volume 0
        {"tone.wav", 1, 3.0f, false, -2, 1, 1, 1}, // its category muted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        auto* s = static_cast<SoundManager*>(ObjectFactory::instance()->create("FModSoundManager", nullptr));
        ASSERT_NE(s, nullptr);
        s->setMode(SoundManager::RECORD);
        s->setSoundsPath("../data/resources/sounds");
        ASSERT_TRUE(s->init(true));
        s->setCategories(2, categories);
        s->getMixer().setVolumes(c.music, 1, c.sfx, 1);
        if (c.muted)
            s->muteCategories(c.muted, true);
        if (c.stream) {
            ExtendedProtoSound ex;
            std::strcpy(ex.sampleName, c.sample);
            ex.isStream = true;
            ASSERT_NE(s->createBufferEx(ex), 0u);
        }
        int proto = s->getPrototype(c.sample, c.category);
        ASSERT_GE(proto, 0);
        EXPECT_NEAR(s->getPrototype(proto)->duration, 2.0f, 0.05f);
        EXPECT_EQ(s->getPrototype("none.wav", 1), -2);
        Handle h = s->play(proto);
        float pos[3] = {c.x, 0.0f, 0.0f};
        s->setPosition(h, pos);
        // The wave output mixes in real time: let a few frames of sound through.
        for (int frame = 0; frame < 25; ++frame) {
            EXPECT_TRUE(s->advance());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(s->getPlayingSound(h), nullptr);
        EXPECT_GE(s->getPlayingSound(h)->channel, 0);
        s->stop(h);
        s->advance();
        EXPECT_EQ(s->getPlayingSound(h), nullptr);
        delete s;

        WaveOut w = readWave(wave);
        ASSERT_EQ(w.channels, 2);
        float left = rms(w.samples[0]), right = rms(w.samples[1]);
        if (c.louder == -2) {
            EXPECT_LT(left + right, 0.0005f);
            continue;
        }
        EXPECT_GT(left + right, 0.01f);
        RecordProperty(c.sample, std::to_string(left) + " " + std::to_string(right));
        if (c.louder == 1) {
            EXPECT_GT(right, 2 * left);
        } else if (c.louder == 0) {
            EXPECT_GT(left, 2 * right);
        } else {
            EXPECT_NEAR(left, right, 0.1f * (left + right));
        }
    }
}

} // namespace

namespace {

// Run on its own (ctest runs every test in a process of its own): OpenAL
// Soft reads its driver list once a process.
TEST(OpenALSoundManager, WithoutADeviceRunsOnTheLoopback) {
    RunTree tree;
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    fs::create_directories(tree.path("data/resources/sounds"));
    run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.1 " +
        tree.path("data/resources/sounds/short.wav"));
    fs::create_directories("plugins");
    fs::copy_file(std::string(VX_BIN_DIR) + "/plugins/sound_openal.so", "plugins/sound_openal.so");
    ObjectFactory::instance()->init();
    std::unique_ptr<SoundManager> m(
        static_cast<SoundManager*>(ObjectFactory::instance()->create("FModSoundManager", nullptr)));
    ASSERT_TRUE(m);
    SoundManager& s = *m;
    if (s.init(true))
        GTEST_SKIP() << "a sound device opened";
    ASSERT_TRUE(s.init(false));
    EXPECT_TRUE(static_cast<OpenALSoundManager&>(s).isLoopback());
    s.setSoundsPath("../data/resources/sounds");
    Handle h = s.play(s.getPrototype("short.wav", 0));
    ASSERT_FALSE(h.isDummy());
    s.advance();
    EXPECT_GE(s.getPlayingSound(h)->channel, 0);
    // The sound plays out at the clock's pace and its slot is freed.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (s.getPlayingSound(h) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        s.advance();
    }
    EXPECT_EQ(s.getPlayingSound(h), nullptr);
}

} // namespace
