/*
 * Exercises the shared sound logic through two back-ends without output. TestSound never frees a
 * slot by itself, so a test can look at a stopped sound and decide when it ends;
 * SilentSoundManager frees slots in advance() and serves the record and replay test, where slots
 * have to be reused. Many expected handles are literal slot and id pairs, which depend on the
 * exact order of the plays and frees before them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RunTree.h"
#include "sound/PlayingSound.h"
#include "sound/SilentSoundManager.h"
#include "sound/SoundManager.h"

namespace {

// A back-end that loads every sample except the ones named missing and lets
// the test end sounds by hand.
class TestSound : public SoundManager {
public:
    // Compared by exact spelling and asked at each load, so a test can make a sample fail after
    // its prototype exists.
    std::set<std::string> missing;
    std::vector<std::string> released;
    // The last buffer number given out; a failed load does not advance it.
    unsigned buffers = 0;

    unsigned createBuffer(const char* name) override { return missing.count(name) ? 0 : ++buffers; }
    // Ties the duration to the buffer number, so the first sample lasts 0.5 and the second 1.0
    // seconds.
    float getBufferDuration(unsigned buffer) override { return 0.5f * buffer; }
    void releaseBuffer(const char* name) override { released.push_back(name); }
    void muteAllSounds(bool) override {}
    void muteCategories(int, bool) override {}
    bool init(bool) override { return true; }

    using SoundManager::deleteSound;
    using SoundManager::getSlotCount;
    using SoundManager::getSlotId;

    int slotsInUse() {
        int n = 0;
        for (int i = 0; i < getSlotCount(); ++i)
            n += getSlotId(i) != -1;
        return n;
    }
};

// Each id is one bit, and index i holds 1 << i, so id 2 sits at index 1. The tests use 64 as an id
// outside the table.
const SoundManager::CategoryInfo GAME_CATEGORIES[] = {{1, 0}, {2, 0}, {4, 1}, {8, 0}, {16, 1}, {32, 0}};

TEST(SoundManager, PrototypesAreSharedByNameAnyCaseAndCategory) {
    TestSound s;
    s.setCategories(6, GAME_CATEGORIES);
    s.missing.insert("gone.wav");
    int a = s.getPrototype("Shot.wav", 2);
    struct Case {
        const char* name;
        int category;
        int expect; // index, -2 for failure, -1 for "a new one"
    } cases[] = {
        {"shot.wav", 2, a},                       // same name in another case: the same prototype
        {"SHOT.WAV", 2, a},  {"shot.wav", 4, -1}, // another category: a new prototype
        {"gone.wav", 2, -2},                      // a sample that cannot be loaded adds nothing
        {"odd.wav", 64, -1},                      // an id outside the table keeps category index -1
    };
    for (const Case& c : cases) {
        int before = s.getPrototypeCount();
        int got = s.getPrototype(c.name, c.category);
        // New prototypes go to the end, so the index of a new one equals the count before the
        // call.
        if (c.expect == -1) {
            EXPECT_EQ(got, before) << c.name << " " << c.category;
            EXPECT_EQ(s.getPrototypeCount(), before + 1);
        } else {
            EXPECT_EQ(got, c.expect) << c.name << " " << c.category;
            EXPECT_EQ(s.getPrototypeCount(), before);
        }
    }
    // The last case added odd.wav, whose id 64 is not in the table.
    EXPECT_EQ(s.getPrototype(s.getPrototypeCount() - 1)->categoryIndex, -1);
    EXPECT_EQ(s.getPrototype(a)->categoryIndex, 1);
    EXPECT_FLOAT_EQ(s.getPrototype(a)->duration, 0.5f);
    EXPECT_EQ(s.getPrototype(-1), nullptr);
    EXPECT_EQ(s.getPrototype(s.getPrototypeCount()), nullptr);

    // Disposing frees the buffer; the next play loads it again.
    s.disposePrototype(a);
    // The name is released in the spelling of the first request, not in that of the later
    // look-ups.
    EXPECT_EQ(s.released, std::vector<std::string>{"Shot.wav"});
    EXPECT_EQ(s.getPrototype(a)->buffer, 0u);
    // The prototype kept its index a, so playing it loads the sample under a new buffer number.
    EXPECT_FALSE(s.play(a).isDummy());
    EXPECT_NE(s.getPrototype(a)->buffer, 0u);
    // A failed getPrototype returns -2, so passing that on has to be harmless.
    s.disposePrototype(-2); // nothing
}

TEST(SoundManager, SlotsAreReusedWithNewIds) {
    TestSound s;
    int p = s.getPrototype("a.wav", 1);
    std::vector<Handle> h;
    for (int i = 0; i < 5; ++i)
        h.push_back(s.play(p));
    // In a new manager slots and ids both count from 0, so they agree until a slot is reused.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(h[i].equalTo(i, i));
    PlayingSound* ps = s.getPlayingSound(h[2]);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->state, PlayingSound::STARTED);
    EXPECT_TRUE(ps->newSound);
    EXPECT_EQ(ps->channel, -1);
    EXPECT_EQ(ps->counter, 1);
    EXPECT_FLOAT_EQ(s.getVolume(h[2]), 1.0f);

    // The back-end frees slot 3: the next sound takes it with a new id.
    s.deleteSound(3);
    EXPECT_EQ(s.getPlayingSound(h[3]), nullptr);
    // Slot 3 is the lowest free one, and ids 0 to 4 are taken, so the handle is (3, 5).
    Handle again = s.play(p);
    EXPECT_TRUE(again.equalTo(3, 5));
    EXPECT_EQ(s.getPlayingSound(h[3]), nullptr); // the old handle stays dead
    // Both name the sound now in slot 3, one by index alone and one by index and id.
    EXPECT_EQ(s.getPlayingSound(Handle(3, -1)), s.getPlayingSound(again));
    EXPECT_EQ(s.getPlayingSound(Handle()), nullptr);
    EXPECT_EQ(s.getPlayingSound(Handle(99, -1)), nullptr);

    // A sample that fails to load leaves no slot in use, but uses up an id.
    s.missing.insert("b.wav");
    int q = s.getPrototype("b.wav", 1);
    EXPECT_EQ(q, -2);
    // The prototype has to exist before a failing play can be tested, so b.wav loads once, is
    // disposed and is then made missing again.
    s.missing.clear();
    int r = s.getPrototype("b.wav", 1);
    s.disposePrototype(r);
    s.missing.insert("b.wav");
    int before = s.slotsInUse();
    // This play took slot 5 and id 6, then gave back the slot alone.
    EXPECT_TRUE(s.play(r).isDummy());
    EXPECT_EQ(s.slotsInUse(), before);
    // Slot 5 is free again but id 6 is gone, hence (5, 7).
    EXPECT_TRUE(s.play(p).equalTo(5, 7));
    // An unknown prototype is refused before a slot or an id is taken.
    EXPECT_TRUE(s.play(99).isDummy());

    // Operations on dead handles do nothing.
    float v[3] = {1, 2, 3};
    s.setPosition(h[3], v);
    s.setVolume(h[3], 0.5f);
    s.stop(h[3]);
    EXPECT_EQ(s.getPosition(h[3]), nullptr);
    EXPECT_FLOAT_EQ(s.getVolume(h[3]), 0.0f);
    EXPECT_FLOAT_EQ(s.getDuration(h[3]), 0.0f);
    s.setPosition(h[0], v);
    // A null vector means zeros, not "leave as it is".
    s.setVelocity(h[0], nullptr);
    s.setVolume(h[0], 0.25f);
    EXPECT_FLOAT_EQ(s.getPosition(h[0])[2], 3.0f);
    EXPECT_FLOAT_EQ(s.getVelocity(h[0])[0], 0.0f);
    EXPECT_TRUE(s.getPlayingSound(h[0])->volumeChanged);
    // a.wav was the first sample loaded, so its buffer 1 lasts 0.5 seconds.
    EXPECT_FLOAT_EQ(s.getDuration(h[0]), 0.5f);

    // The iterator walks the slots in use in slot order, then stays at the end.
    s.deleteSound(1);
    std::vector<int> seen;
    s.resetIterator();
    while (PlayingSound* it = s.nextPlayingSound())
        seen.push_back(it->handle.getIndex());
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 3, 4, 5}));
    // The end holds until resetIterator is called.
    EXPECT_EQ(s.nextPlayingSound(), nullptr);
}

TEST(SoundManager, StopAllSoundsByCategoryMask) {
    TestSound s;
    s.setCategories(6, GAME_CATEGORIES);
    // One sound in categories 1, 2 and 4, and one whose id is not in the table.
    const int ids[] = {1, 2, 4, 64};
    // Mask 5 is 1 + 4, so it stops the first and third sound. A mask of 0 shares no bit with an
    // id.
    struct Case {
        int mask;
        std::vector<bool> stopped;
    } cases[] = {
        {2, {false, true, false, false}},        {5, {true, false, true, false}},
        {0x7fffffff, {true, true, true, false}}, // only -1 reaches an unknown category
        {-1, {true, true, true, true}},          {0, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        std::vector<Handle> h;
        // One name under four ids gives four prototypes, made in the first round and found again
        // in the later ones.
        for (int id : ids)
            h.push_back(s.play(s.getPrototype("x.wav", id)));
        // The advance() inside frees nothing in TestSound, so the states can still be read below.
        s.stopAllSounds(c.mask);
        for (size_t i = 0; i < h.size(); ++i)
            EXPECT_EQ(s.getPlayingSound(h[i])->state == PlayingSound::STOP_REQUESTED, c.stopped[i])
                << "mask " << c.mask << " sound " << i;
        // Ends the sounds of this case, so that the next one starts with free slots only.
        for (int i = 0; i < s.getSlotCount(); ++i)
            s.deleteSound(i);
    }
}

TEST(SoundManager, UnitResponsesNeverOverlap) {
    TestSound s;
    int p = s.getPrototype("yes.wav", 1);
    s.playUnitResponse(p);
    // Dropped, because the first response still holds slot 0.
    s.playUnitResponse(p);
    EXPECT_EQ(s.slotsInUse(), 1);
    s.deleteSound(0);
    s.playUnitResponse(p);
    EXPECT_EQ(s.slotsInUse(), 1);
    // The id is 1 and not 2, since the dropped response used none.
    EXPECT_TRUE(s.getPlayingSound(Handle(0, -1))->handle.equalTo(0, 1));
}

TEST(SoundManager, ListenerAndMixer) {
    TestSound s;
    float pos[3] = {1, 2, 3}, fwd[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    s.setListenerPos(pos);
    s.setListenerVel(nullptr);
    s.setListenerOrient(fwd, up);
    EXPECT_FLOAT_EQ(s.getListenerPos()[1], 2.0f);
    EXPECT_FLOAT_EQ(s.getListenerVel()[0], 0.0f);
    EXPECT_FLOAT_EQ(s.getListenerForward()[2], -1.0f);

    SoundMixer& m = s.getMixer();
    // 0.9 is the mixer's own start value, which stands when the constructor finds no configuration
    // to load.
    EXPECT_FLOAT_EQ(m.getMusicVolume(), 0.9f);
    EXPECT_TRUE(m.getUpdateStatus());
    m.resetUpdateStatus();
    m.setSfxVolume(0.9f); // unchanged: no update
    EXPECT_FALSE(m.getUpdateStatus());
    // The global volume is the mixer's master volume, so the change raises the flag.
    s.setGlobalVolume(0.5f);
    EXPECT_TRUE(m.getUpdateStatus());
    EXPECT_FLOAT_EQ(s.getGlobalVolume(), 0.5f);
    m.resetUpdateStatus();
    // The values equal the present ones, and the flag is raised all the same.
    m.setVolumes(0.9f, 0.9f, 0.9f, 0.5f); // all four: always an update
    EXPECT_TRUE(m.getUpdateStatus());
    float v[4];
    m.getVolumes(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_FLOAT_EQ(v[3], 0.5f);
}

// Floats are compared exactly. That works because the test uses values such as 1.5 and 0.25, which
// survive being written with six decimals.
struct Snapshot {
    int index, id, state;
    float volume, x;
    bool operator==(const Snapshot& o) const {
        return index == o.index && id == o.id && state == o.state && volume == o.volume && x == o.x;
    }
};

// Moves the manager's only iterator, so it must not be called inside another walk.
std::vector<Snapshot> snapshot(SoundManager& s) {
    std::vector<Snapshot> out;
    s.resetIterator();
    while (PlayingSound* p = s.nextPlayingSound())
        out.push_back({p->handle.getIndex(), p->handle.getId(), p->state, p->volume, p->position[0]});
    return out;
}

// Records five frames with one manager and checks that a second one, fed from the file alone, has
// the same live sounds after each advance.
TEST(SoundManager, RecordAndReplayFrames) {
    RunTree tree;
    std::vector<std::vector<Snapshot>> recorded;
    std::vector<float> listenerX;
    {
        SilentSoundManager s;
        // Comes first, because the path and the prototypes are written only once the file is open.
        // They become part of the first frame's block.
        s.setMode(SoundManager::RECORD);
        s.setSoundsPath("../data/resources/sounds");
        s.setCategories(6, GAME_CATEGORIES);
        int a = s.getPrototype("a.wav", 1), b = s.getPrototype("b.ogg", 4);
        for (int frame = 0; frame < 4; ++frame) {
            // Even frames play b and odd ones a. The silent back-end frees each sound one frame
            // later, so the slots run 0, 1, 0, 0 while the ids run 0 to 3.
            Handle h = s.play(frame % 2 ? a : b);
            float pos[3] = {frame * 1.5f, 0, 0};
            s.setPosition(h, pos);
            s.setVolume(h, 0.25f * frame);
            s.setListenerPos(pos);
            // A sound stopped in its first frame is written with that state and then freed, so the
            // snapshot of frame 2 is empty.
            if (frame == 2)
                s.stop(h);
            if (frame == 3)
                s.disposePrototype(a);
            s.advance();
            recorded.push_back(snapshot(s));
            listenerX.push_back(pos[0]);
        }
        // A stop-all between frames belongs to the next frame's block.
        s.stopAllSounds(-1);
        s.advance();
        recorded.push_back(snapshot(s));
        // The listener did not move in this fifth frame, so its last position is expected again.
        listenerX.push_back(listenerX.back());
    }
    // Made after the recorder has been destroyed and its file object deleted. It gets no
    // categories, which is enough here because the recorded stop-all uses -1.
    SilentSoundManager r;
    r.setMode(SoundManager::REPLAY);
    for (size_t frame = 0; frame < recorded.size(); ++frame) {
        ASSERT_TRUE(r.advance()) << frame;
        EXPECT_EQ(snapshot(r), recorded[frame]) << frame;
        EXPECT_FLOAT_EQ(r.getListenerPos()[0], listenerX[frame]) << frame;
    }
    EXPECT_STREQ(r.getSoundsPath(), "../data/resources/sounds");
    EXPECT_EQ(r.getPrototypeCount(), 2);
    EXPECT_EQ(r.getPrototype(0)->buffer, 0u); // disposed in the record
    // All five blocks are used up, so no listener line is left to find.
    EXPECT_FALSE(r.advance());
}

TEST(SoundManager, ReplayReadsAreBounded) {
    RunTree tree;
    std::string longName(900, 'n');
    // Each line tries one limit: a path and a name that are too long, an unknown command, a handle
    // without a sound, and a stopall without its mask.
    tree.write("soundrec.txt", "path " + std::string(900, 'p') + "\n" + "proto " + longName +
                                   " 1\n"
                                   "bogus 1 2 3\n"
                                   "play 0 0\n"
                                   "sound 0 0 2 0.5  1 2 3  0 0 0  0 0 0\n"
                                   "sound 7 7 1 1  1 1 1  1 1 1  1 1 1\n"
                                   "stopall\n");
    TestSound s;
    s.setMode(SoundManager::REPLAY);
    // The file ends without a listener line: the lines apply, then false.
    EXPECT_FALSE(s.advance());
    // The field holds 300 characters including the closing zero.
    EXPECT_EQ(std::string(s.getSoundsPath()).size(), 299u);
    ASSERT_EQ(s.getPrototypeCount(), 1);
    EXPECT_EQ(std::string(s.getPrototype(0)->name), longName.substr(0, 299));
    PlayingSound* p = s.getPlayingSound(Handle(0, 0));
    ASSERT_NE(p, nullptr);
    // The state comes from the sound line, since the stopall line without a number is ignored.
    EXPECT_EQ(p->state, 2);
    EXPECT_FLOAT_EQ(p->volume, 0.5f);
    EXPECT_FLOAT_EQ(p->position[2], 3.0f);
}

TEST(SilentSoundManager, SoundsEndInTheNextFrame) {
    SilentSoundManager s;
    EXPECT_TRUE(s.init(true));
    Handle h = s.play(s.getPrototype("any.wav", 1));
    ASSERT_NE(s.getPlayingSound(h), nullptr);
    // The first advance only clears the new mark; the second finds it cleared and frees the slot.
    EXPECT_TRUE(s.advance());
    EXPECT_NE(s.getPlayingSound(h), nullptr);
    EXPECT_TRUE(s.advance());
    EXPECT_EQ(s.getPlayingSound(h), nullptr);
}

} // namespace

#include "foundation/Config.h"
#include "framework/Framework.h"

namespace {

TEST(SoundManager, VolumesFromAndToTheConfiguration) {
    RunTree tree;
    tree.write(
        "data/Demo.cfg",
        "rtProfiling = false\nsndMusicVol = 150\nsndSpeechVol = -5\nsndSfxVol = 40\nsndMasterVol = 100\n");
    // Has to exist before the manager, whose constructor reads the volumes from its configuration.
    Framework fw("../data/Demo.cfg");
    TestSound s;
    float v[4];
    s.getMixer().getVolumes(&v[0], &v[1], &v[2], &v[3]);
    // The configured 150 and -5 are clamped to 100 and 0 before they are scaled.
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], 0.4f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    // Chosen to show cutting and clamping: 0.905 is saved as 90, not 91, 0.339 as 33, and 1.5 as
    // 100.
    s.getMixer().setVolumes(0.905f, 1.5f, 0.0f, 0.339f);
    s.saveCfgSoundSettings();
    std::string cfg = tree.read("data/Demo.cfg");
    EXPECT_NE(cfg.find("sndMusicVol\t90\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("sndSpeechVol\t100\n"), std::string::npos);
    EXPECT_NE(cfg.find("sndSfxVol\t0\n"), std::string::npos);
    EXPECT_NE(cfg.find("sndMasterVol\t33\n"), std::string::npos);

    // A sound remembers the tick at which it started.
    fw.tickCount = 12;
    Handle h = s.play(s.getPrototype("t.wav", 1));
    EXPECT_EQ(s.getPlayingSound(h)->startTick, 12);
}

} // namespace
