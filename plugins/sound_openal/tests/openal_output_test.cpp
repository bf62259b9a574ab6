#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RunTree.h"
#include "TestMedia.h"
#include "framework/ObjectFactory.h"
#include "sound/PlayingSound.h"
#include "sound/SoundManager.h"
#include "../OpenALSoundManager.h"

namespace fs = std::filesystem;

namespace {

// The loopback output renders what this clock says has passed: the tests
// move it on by hand, so sound plays out without waiting.
double fakeNow = 100.0;
double fakeClock() {
    return fakeNow;
}

TestTone tone(double seconds, int sampleRate = 44100, int channels = 1, const char* codec = "pcm_s16le") {
    TestTone t;
    t.seconds = seconds;
    t.sampleRate = sampleRate;
    t.channels = channels;
    t.codec = codec;
    return t;
}

float rms(const std::vector<short>& v, int channel) {
    double s = 0;
    size_t n = 0;
    for (size_t i = channel; i < v.size(); i += 2, ++n)
        s += (v[i] / 32768.0) * (v[i] / 32768.0);
    return n ? (float)std::sqrt(s / n) : 0.0f;
}

// A run tree with the plug-in as the engine loads it and the samples ({file
// name, its tone}) in the sounds folder. OpenAL Soft reads
// its driver list once a process, so the first list set here holds for the
// whole program (ctest runs every test in a process of its own).
std::string firstDrivers;
void setUp(RunTree& tree, const char* drivers, std::vector<std::pair<std::string, TestTone>> samples) {
    if (firstDrivers.empty())
        firstDrivers = drivers;
    setenv("ALSOFT_DRIVERS", drivers, 1);
    const std::string sounds = tree.path("data/resources/sounds");
    fs::create_directories(sounds);
    for (const auto& sample : samples) {
        std::string error;
        ASSERT_TRUE(writeTestMedia(sounds + "/" + sample.first, nullptr, &sample.second, &error)) << error;
    }
    fs::create_directories("plugins");
    fs::copy_file(std::string(VX_BIN_DIR) + "/plugins/sound_openal.so", "plugins/sound_openal.so");
    ObjectFactory::instance()->init();
}

OpenALSoundManager* createManager() {
    return static_cast<OpenALSoundManager*>(
        static_cast<SoundManager*>(ObjectFactory::instance()->create("FModSoundManager", nullptr)));
}

// Starts the manager on the loopback output driven by the test's clock; false
// when a sound device opened after all.
bool startLoopback(OpenALSoundManager& s, std::vector<short>* capture) {
    s.setLoopbackClock(fakeClock);
    s.setLoopbackCapture(capture);
    s.setSoundsPath("../data/resources/sounds");
    if (s.init(true))
        return false;
    EXPECT_TRUE(s.init(false));
    EXPECT_TRUE(s.isLoopback());
    return true;
}

// Without a device the second init runs on the loopback output.
TEST(OpenALSoundManager, PlaysWavAndOggOnTheLoopback) {
    RunTree tree;
    tree.write("alsoft.conf", "[general]\nhrtf = false\n");
    setenv("ALSOFT_CONF", tree.path("alsoft.conf").c_str(), 1);
    setUp(tree, "no-such-driver",
          {{"tone.wav", tone(2, 22050)},
           {"tone.ogg", tone(2, 22050, 1, "libvorbis")},
           {"music.ogg", tone(2, 44100, 2, "libvorbis")}});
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
        std::unique_ptr<OpenALSoundManager> s(createManager());
        ASSERT_NE(s, nullptr);
        std::vector<short> out;
        s->setMode(SoundManager::RECORD);
        if (!startLoopback(*s, &out))
            GTEST_SKIP() << "a sound device opened";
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
        // Half a second of sound in frames of 20 ms (the stream refills on the way).
        for (int frame = 0; frame < 25; ++frame) {
            EXPECT_TRUE(s->advance());
            fakeNow += 0.02;
        }
        s->advance();
        EXPECT_NEAR((double)out.size(), 0.5 * OpenALSoundManager::LOOPBACK_RATE * 2, 4.0);
        ASSERT_NE(s->getPlayingSound(h), nullptr);
        EXPECT_GE(s->getPlayingSound(h)->channel, 0);
        s->stop(h);
        s->advance();
        EXPECT_EQ(s->getPlayingSound(h), nullptr);

        float left = rms(out, 0), right = rms(out, 1);
        RecordProperty(c.sample, std::to_string(left) + " " + std::to_string(right));
        if (c.louder == -2) {
            EXPECT_LT(left + right, 0.0005f);
            continue;
        }
        EXPECT_GT(left + right, 0.01f);
        if (c.louder == 1) {
            EXPECT_GT(right, 2 * left);
        } else if (c.louder == 0) {
            EXPECT_GT(left, 2 * right);
        } else {
            EXPECT_NEAR(left, right, 0.1f * (left + right));
        }
    }
}

// A sound on the loopback output lasts as long as its sample by the clock,
// then its slot is freed.
TEST(OpenALSoundManager, LoopbackSoundsEndByTheClock) {
    RunTree tree;
    setUp(tree, "no-such-driver", {{"short.wav", tone(0.3)}});
    std::unique_ptr<OpenALSoundManager> m(createManager());
    ASSERT_TRUE(m);
    OpenALSoundManager& s = *m;
    if (!startLoopback(s, nullptr))
        GTEST_SKIP() << "a sound device opened";
    Handle h = s.play(s.getPrototype("short.wav", 0));
    ASSERT_FALSE(h.isDummy());
    s.advance();
    EXPECT_GE(s.getPlayingSound(h)->channel, 0);
    double started = fakeNow;
    while (s.getPlayingSound(h) && fakeNow - started < 2.0) {
        fakeNow += 0.05;
        s.advance();
    }
    EXPECT_EQ(s.getPlayingSound(h), nullptr);
    EXPECT_NEAR(fakeNow - started, 0.3, 0.11);
}

// With a device (OpenAL Soft's null output) the first init opens it.
TEST(OpenALSoundManager, PlaysOnADevice) {
    RunTree tree;
    setUp(tree, "null", {{"tone.wav", tone(1)}});
    if (firstDrivers != "null")
        GTEST_SKIP() << "OpenAL Soft read the driver list of an earlier test of this process";
    std::unique_ptr<OpenALSoundManager> s(createManager());
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->init(true))
        << "OpenAL Soft's null output did not open (is this test in a process of its own?)";
    EXPECT_FALSE(s->isLoopback());
    s->setSoundsPath("../data/resources/sounds");
    Handle h = s->play(s->getPrototype("tone.wav", 0));
    EXPECT_TRUE(s->advance());
    ASSERT_NE(s->getPlayingSound(h), nullptr);
    EXPECT_GE(s->getPlayingSound(h)->channel, 0);
    s->muteAllSounds(true);
    s->stop(h);
    EXPECT_TRUE(s->advance());
    EXPECT_EQ(s->getPlayingSound(h), nullptr);
}

} // namespace
