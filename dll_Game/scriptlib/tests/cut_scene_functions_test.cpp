// The presentation functions run from sequences: speeches on their reading
// time, their sound and their skips; music fades; videos; announcements;
// morphs; the exclusive lock; the errors of missing speakers, speeches,
// parties, music and animations.
#include "ScriptLibFixture.h"

#include "core/MorphTable.h"
#include "entities/Morpher.h"
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "framework/Framework.h"
#include "flow/EngineState.h"
#include "lua/EventReactor.h"
#include "sound/PlayingSound.h"
#include "sound/SilentSoundManager.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "script/builtins/BuiltinSteps.h"
#include "core/GameState.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Ids of the globals, counting up from 1. The set-up adds those up to G_TARGET; the last two are
// added by the one test that uses them.
enum { G_SPEAKER = 1, G_SPEECH, G_SOUND, G_DIRECTION, G_PARTY, G_TARGET, G_ANIMATION, G_GROUP };
enum { TEXT_TYPE = 25, SOUND_TYPE = 58, MORPH_DIRECTION_TYPE = 57, PARTY_TYPE = 42, CHARACTER_TYPE = 36 };

// Records the sounds folder each sample is made from.
class RecordingSounds : public SilentSoundManager {
public:
    // The folder is noted at the moment of creation because a speech changes the sounds path only
    // for a while. An entry reads folder, bar, name.
    unsigned createBuffer(const char* name) override {
        made.push_back(std::string(getSoundsPath()) + "|" + name);
        return SilentSoundManager::createBuffer(name);
    }
    std::vector<std::string> made;
};

// Every test starts with a speaker entity and a written speech already in their globals. Time
// passes only through the framework's tick count, which the tests move by hand at 15 ticks a
// second.
class CutSceneTest : public ScriptLibTest {
protected:
    void SetUp() override {
        ScriptLibTest::SetUp();
        addGlobal(G_SPEAKER, "speaker", CHARACTER_TYPE);
        addGlobal(G_SPEECH, "speech", TEXT_TYPE);
        addGlobal(G_SOUND, "sound", SOUND_TYPE);
        addGlobal(G_DIRECTION, "direction", MORPH_DIRECTION_TYPE);
        addGlobal(G_PARTY, "party", PARTY_TYPE);
        addGlobal(G_TARGET, "target", Type::ENTITY);
        Framework* f = Framework::framework;
        // Seconds of reading time for each character of a title.
        f->config->add(CfgVar("titleSpeed", 0.1f), true);
        f->config->add(CfgVar("playSpeech", true), true);
        // The framework is lent a member of the test, so the tear-down must take it back before
        // the test object goes.
        f->soundManager = &sounds;
        // Only the first line becomes the title. Its ten characters would take 1 s at the speed
        // above, less than the shortest reading time, so the minimum is what the tests see.
        tree.write("worlds/w/texts/briefing.txt", "0123456789\nthe rest is not shown\n");
        speech = element(TEXT_TYPE, "briefing", "txt");
        speaker = spawn();
        setGlobal(G_SPEAKER, speaker->getHandle());
        setGlobal<int32_t>(G_SPEECH, speech);
    }
    void TearDown() override {
        Framework::framework->soundManager = nullptr;
        // The morph table and the prototype catalog are shared by the whole process; left as they
        // are, one test's morphs would show up in the next.
        MorphTable::instance()->clear();
        World::catalog = World::PrototypeCatalog();
        ScriptLibTest::TearDown();
    }
    int element(int type, const char* name, const char* ext) {
        Type* t = Type::getType(type);
        t->addElementToEnumeration(-1, name, EnumElement::WORLD, ext);
        // Globals hold an element's value, which need not equal its index, so the index found by
        // name is turned into the value.
        return t->elements[t->elements.findIndex(name, false)].value;
    }
    // The next tick of the sequence.
    void tick(Sequence& s, int n = 1) {
        // The clock moves before each update. A bare update thus runs a second time within the
        // current tick, which the tests use to deliver an event without letting time pass.
        for (int i = 0; i < n; ++i) {
            ++Framework::framework->tickCount;
            s.update();
        }
    }
    bool load(Sequence& s, const std::string& body) {
        return loadSequence(s, "cut.seq", std::string(header()) + body);
    }
    void skip() {
        int32_t block[Message::NUM_PARAMETERS] = {};
        // Event 11 is the skip that a running speech listens for. It is dated with the current
        // tick, so a bare update after this call receives it.
        Framework::framework->messenger->injectEvent(11, block, Framework::framework->tickCount);
    }
    // Whether the last reported error names the code.
    static bool reported(int code) {
        // The messages sit in a ring of MAX_ERRORS slots while the counter runs on, so the last
        // one is at the count less one, modulo the size. The test for zero keeps the index from
        // becoming negative. A message holds more than the error's text, hence the search within
        // it.
        return Action::numErrors > 0 &&
               std::strstr(Action::errorMessages[(Action::numErrors - 1) % Action::MAX_ERRORS],
                           Func::getErrorString(code)) != nullptr;
    }

    RecordingSounds sounds;
    Entity* speaker = nullptr;
    int speech = -1;
};

TEST_F(CutSceneTest, ASpeechShowsItsTitleForItsReadingTimeAndASkipCountsAfterAQuarterSecond) {
    Sequence s(speaker);
    ASSERT_TRUE(
        load(s, act(Act(0).then(1), call("Say", g(G_SPEAKER) + g(G_SPEECH))) + act(Act(1), log("said"))));
    const int start = Framework::framework->tickCount;
    s.update();
    EXPECT_TRUE(state->titleShown);
    EXPECT_STREQ(state->titleText, "0123456789");
    // The listener lives as long as the speech does and must be gone once it ends, as checked
    // further down.
    EXPECT_TRUE(Framework::framework->messenger->hasListeners(11));
    EXPECT_TRUE(sounds.made.empty()) << "no speech sound";
    // 10 characters at 0.1 s: the least reading time, 1.5 s, then 2 ticks
    tick(s, 3);
    skip();
    s.update();
    EXPECT_TRUE(s.findAction(0)->active) << "a skip 0.2 s in is the click that began it";
    // The speech must still be on at tick 23 after the start and end in tick 24.
    while (Framework::framework->tickCount < start + 23)
        tick(s);
    EXPECT_TRUE(logged.empty());
    tick(s);
    EXPECT_EQ(logged, (std::vector<std::string>{"said"}));
    EXPECT_FALSE(state->titleShown);
    EXPECT_FALSE(Framework::framework->messenger->hasListeners(11));

    logged.clear();
    // A restarted action has to measure its time anew; with the old start tick the speech would be
    // over at once.
    s.startAction(0);
    const int again = Framework::framework->tickCount;
    s.update();
    // One tick more than before gives 4 / 15 = 0.27 s, so this skip counts.
    tick(s, 4);
    skip();
    s.update();
    // The clock has not moved since the skip, so it was the skip and not the reading time that
    // ended the speech.
    EXPECT_EQ(Framework::framework->tickCount - again, 4);
    EXPECT_EQ(logged, (std::vector<std::string>{"said"})) << "0.27 s in";
}

// A mono 16-bit wave form of the given length at 8000 frames a second.
std::string waveOf(double seconds) {
    // Each frame is one 16-bit sample: 2.5 s make 20000 frames and 40000 bytes.
    const uint32_t frames = uint32_t(seconds * 8000.0), bytes = frames * 2;
    // The numbers of a wave file are stored with the lowest byte first. Building from a list of
    // characters keeps the zero bytes that a C string would end at.
    auto le32 = [](uint32_t v) {
        return std::string{char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
    };
    // The fields are format 1 for plain samples, one channel, 8000 frames and 16000 bytes a
    // second, two bytes a frame and 16 bits a sample. The literals contain zero bytes, so their
    // length of 4 is given.
    const std::string format =
        std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(16000) + std::string("\x02\x00\x10\x00", 4);
    // The size after RIFF leaves out the first eight bytes: 4 for WAVE, 24 for the format chunk
    // and 8 for the header of the data make 36, plus the samples.
    return "RIFF" + le32(36 + bytes) + "WAVE" + "fmt " + le32(16) + format + "data" + le32(bytes) +
           std::string(bytes, '\0');
}

// The speech lasts as long as its sample, by the file's own length: the
// sound only plays beside it, so a speech whose sound ends at once (the
// silent manager's), or that no sound manager plays, ends on the same tick.
TEST_F(CutSceneTest, TheDatasSpeechSoundWinsAndTheSpeechLastsAsLongAsItsSample) {
    // Both folders have a sample of the same name but of different length, so the time at which
    // the speech ends also tells which of them was measured.
    tree.write("data/resources/sounds/briefing.sfx", waveOf(2.5));
    tree.write("worlds/w/resources/sounds/briefing.sfx", waveOf(1.0));
    const std::string before = sounds.getSoundsPath();
    for (bool played : {true, false}) {
        SCOPED_TRACE(played ? "played" : "no sound manager");
        // The second pass has no manager at all, yet must take the same number of ticks, since the
        // length comes from the file.
        Framework::framework->soundManager = played ? &sounds : nullptr;
        logged.clear();
        Sequence s(speaker);
        ASSERT_TRUE(
            load(s, act(Act(0).then(1), call("Say", g(G_SPEAKER) + g(G_SPEECH))) + act(Act(1), log("said"))));
        const int start = Framework::framework->tickCount;
        s.update();
        if (played) {
            // Looked at only in the first pass; the list is not emptied in between and the second
            // pass adds nothing to it.
            ASSERT_EQ(sounds.made.size(), 1u);
            EXPECT_EQ(sounds.made[0], "../data/resources/sounds|briefing.sfx");
            EXPECT_EQ(sounds.getSoundsPath(), before) << "the sounds path is put back";
            ASSERT_EQ(speaker->getSounds().getSize(), 1);
        }
        // Lets the silent manager get past the end of the sound while the speech still has most of
        // its time to run.
        sounds.advance();
        sounds.advance();
        // 2.5 s of sound are 37.5 ticks: it is over in the 38th
        while (Framework::framework->tickCount < start + 37)
            tick(s);
        EXPECT_TRUE(logged.empty()) << "neither the reading time nor the sound's end ends it";
        tick(s);
        EXPECT_EQ(logged, (std::vector<std::string>{"said"}));
        // The end of the speech also takes its sound off the speaker; in the pass without a
        // manager there was none to take.
        EXPECT_EQ(speaker->getSounds().getSize(), 0);
    }
}

// A speech sound that is no wave form this reads has no length: the
// speech keeps its reading time and its sound is not played.
TEST_F(CutSceneTest, ASpeechSoundWithoutALengthKeepsTheReadingTime) {
    tree.write("data/resources/sounds/briefing.sfx", "sound\n");
    Sequence s(speaker);
    ASSERT_TRUE(
        load(s, act(Act(0).then(1), call("Say", g(G_SPEAKER) + g(G_SPEECH))) + act(Act(1), log("said"))));
    const int start = Framework::framework->tickCount;
    s.update();
    EXPECT_TRUE(sounds.made.empty());
    // The same 23 and 24 ticks as for a speech that has no sound file.
    while (Framework::framework->tickCount < start + 23)
        tick(s);
    EXPECT_TRUE(logged.empty());
    tick(s);
    EXPECT_EQ(logged, (std::vector<std::string>{"said"}));
}

TEST_F(CutSceneTest, AMissingSpeakerOrSpeechReportsAndWaits) {
    Sequence s(speaker);
    // A handle whose id belongs to no entity of the world.
    setGlobal(G_SPEAKER, Handle(-1, 424242));
    ASSERT_TRUE(
        load(s, act(Act(0).then(1), call("Say", g(G_SPEAKER) + g(G_SPEECH))) + act(Act(1), log("said"))));
    s.update();
    EXPECT_TRUE(reported(Func::NONEXISTANT_SPEAKER));
    // Thirty ticks are more than the 24 that this speech would last, so an action still active is
    // truly waiting and not just showing the title.
    tick(s, 30);
    EXPECT_TRUE(s.findAction(0)->active);

    // The waiting action is stopped before it is started again, and the counter is reset so that
    // exactly one new error can be told from a report in every tick.
    s.shutDownAllActions();
    Action::numErrors = 0;
    setGlobal(G_SPEAKER, speaker->getHandle());
    // The enumeration knows this speech, but no text file was written for it.
    setGlobal<int32_t>(G_SPEECH, element(TEXT_TYPE, "unwritten", "txt"));
    s.startAction(0);
    s.update();
    EXPECT_TRUE(reported(Func::NONEXISTANT_SPEECH));
    EXPECT_EQ(Action::numErrors, 1);
    tick(s, 30);
    EXPECT_EQ(Action::numErrors, 1) << "reported once, then it waits";
    EXPECT_TRUE(s.findAction(0)->active);
    EXPECT_FALSE(state->titleShown);
    EXPECT_TRUE(logged.empty());
}

TEST_F(CutSceneTest, MusicFadesInAndOutAndAVolumeWithoutMusicReports) {
    setGlobal<int32_t>(G_SOUND, element(SOUND_TYPE, "music/theme", "ogg"));
    Sequence s(speaker);
    // The fade-in goes to volume 0.8 within 1 s, and the later steps follow from its end.
    ASSERT_TRUE(load(
        s, act(Act(0).then(1), call("FadeInMusic", g(G_SOUND) + c("0.800000") + c("1.000000") + c("1"))) +
               act(Act(1).then(2), call("MusicVolume", c("0.200000") + c("0.000000"))) +
               act(Act(2).then(3), call("FadeOutMusic", c("0.000000"))) +
               act(Act(3).then(4), call("MusicVolume", c("0.500000") + c("1.000000"))) +
               act(Act(4), log("quiet"))));
    s.update();
    const Handle music = state->music;
    ASSERT_NE(sounds.getPlayingSound(music), nullptr);
    // One second is 15 ticks, and the first update already takes a step: 0.8 / 15 is about 0.053.
    // After seven more ticks it is 8 / 15 of 0.8, about 0.427.
    EXPECT_NEAR(sounds.getVolume(music), 0.8f / 15.0f, 1e-4f);
    tick(s, 7);
    EXPECT_NEAR(sounds.getVolume(music), 0.8f * 8.0f / 15.0f, 1e-4f) << "half way";
    // Bounded, so that a fade which never ends fails the checks below instead of hanging the test.
    for (int i = 0; i < 20 && logged.empty(); ++i)
        tick(s);
    // The fade ends at the full volume; the volume of no duration, the
    // fade-out of no duration (which stops the music in its first call) and
    // a volume without music all end in that same tick.
    ASSERT_NE(sounds.getPlayingSound(music), nullptr);
    // The stopped music can still be looked up because its stop is only requested so far, and it
    // keeps the volume set just before.
    EXPECT_NEAR(sounds.getVolume(music), 0.2f, 1e-6f);
    EXPECT_EQ(sounds.getPlayingSound(music)->state, int(PlayingSound::STOP_REQUESTED));
    // The handle has moved from the current music to the fading one, which is why the last
    // MusicVolume finds no music although the sound still exists.
    EXPECT_TRUE(state->music.isDummy());
    EXPECT_EQ(state->fadingMusic, music);
    EXPECT_TRUE(reported(Func::NO_MUSIC));
    EXPECT_EQ(logged, (std::vector<std::string>{"quiet"})) << "no music: it goes on at once";
}

TEST_F(CutSceneTest, TheExclusiveLockLetsOneSectionRunAtATime) {
    EngineState* lock = Framework::framework->engineState;
    // The match state is the framework's engine state, and 1 means that the lock is held, here by
    // nobody in the sequence.
    lock->mutex = 1;
    Sequence s(speaker);
    // Two separate chains: action 0 tries once and goes on to 1 and 2, while actions 3 to 5 wait
    // for the lock, log and give it back. The second chain is started by hand below.
    ASSERT_TRUE(load(s, act(Act(0).then(1).next(2), call("ExclusiveTry", "")) + act(Act(1), log("inside")) +
                            act(Act(2), log("beside")) + act(Act(3).then(4), call("ExclusiveBegin", "")) +
                            act(Act(4).then(5), log("begun")) + act(Act(5), call("ExclusiveEnd", ""))));
    s.update();
    EXPECT_EQ(logged, (std::vector<std::string>{"beside"})) << "held: only the second successor";
    EXPECT_FALSE(s.findAction(0)->active);
    logged.clear();
    lock->mutex = 0;
    s.startAction(0);
    s.update();
    // The successful try took the lock, and nothing in its chain gives it back. Both successors
    // ran this time, hence two log entries.
    EXPECT_EQ(lock->mutex, 1);
    EXPECT_EQ(logged.size(), 2u);

    logged.clear();
    s.startAction(3);
    // The lock is still the one taken by the try above, so the waiting chain cannot get past its
    // first action.
    tick(s, 3);
    EXPECT_TRUE(logged.empty()) << "waits while the lock is held";
    lock->mutex = 0;
    tick(s, 2);
    EXPECT_EQ(logged, (std::vector<std::string>{"begun"}));
    EXPECT_EQ(lock->mutex, 0) << "the section gave it back";
    // a wait stopped while the lock is held takes nothing
    lock->mutex = 1;
    s.startAction(3);
    s.update();
    lock->mutex = 0;
    s.shutDownAllActions();
    EXPECT_EQ(lock->mutex, 0);
}

TEST_F(CutSceneTest, AVideoNamesItsFileAndStemAndEndsWithTheCutScene) {
    // Static, so the handler can reach it without a capture; it is emptied first because it
    // outlives the test.
    static std::vector<std::string> posted;
    posted.clear();
    EventReactor::Handler record = [](const std::vector<EventData>& args, void*) {
        // The event carries the file's name and its stem. An argument that is not a string is
        // noted as none, as happens for a.av.
        for (int i = 0; i < 2; ++i)
            posted.push_back(args[std::size_t(i)].getType() == EventData::STRING
                                 ? std::string(static_cast<const char*>(args[std::size_t(i)]))
                                 : "<none>");
    };
    gEventReactor.registerHandler("EPLAY_AVI", record, nullptr);
    Sequence s(speaker);
    ASSERT_TRUE(load(s, act(Act(0).then(1), call("PlayAVI", c("\"a.av\""))) +
                            act(Act(1).then(2), call("PlayAVI", c("\"intro.avi\""))) +
                            act(Act(2), log("seen"))));
    s.update();
    // Posted events wait in a queue until this call hands them to the handler.
    gEventReactor.ExecuteAll();
    EXPECT_EQ(posted, (std::vector<std::string>{"a.av", "<none>"}));
    tick(s, 5);
    EXPECT_TRUE(s.findAction(0)->active);
    int32_t block[Message::NUM_PARAMETERS] = {};
    // Event 14 ends the video. It is dated one tick ahead because tick moves the clock before the
    // update that should receive it, unlike the skips above.
    Framework::framework->messenger->injectEvent(14, block, Framework::framework->tickCount + 1);
    tick(s);
    EXPECT_FALSE(s.findAction(0)->active);
    gEventReactor.ExecuteAll();
    // The second video was started in the same tick in which the first one ended.
    EXPECT_EQ(posted, (std::vector<std::string>{"a.av", "<none>", "intro.avi", "intro"}));
    // The second video is still running, so stopping it is what has to remove the listener.
    s.shutDownAllActions();
    EXPECT_FALSE(Framework::framework->messenger->hasListeners(14));
    // The handler must not stay registered for the tests that follow.
    gEventReactor.unregisterHandler("EPLAY_AVI", record);
}

TEST_F(CutSceneTest, AnnouncementsWaitUntilShownAndNeedAValidParty) {
    state->activePlayer = 0;
    // Parties 0 and 1 take part in the match and party 2 does not; the active one is party 0.
    state->players[0].state = 0;
    state->players[1].state = 3;
    state->players[2].state = 2;
    setGlobal<int32_t>(G_PARTY, 2);
    Sequence s(speaker);
    ASSERT_TRUE(load(s, act(Act(0).then(1), call("AnnounceToParty", c("\"hello\"") + g(G_PARTY))) +
                            act(Act(1), log("told"))));
    s.update();
    EXPECT_TRUE(reported(Func::NONEXISTANT_PARTY)) << "a party that takes no part";
    tick(s, 3);
    EXPECT_TRUE(s.findAction(0)->active);

    s.shutDownAllActions();
    setGlobal<int32_t>(G_PARTY, 0);
    // The changed party is read because the action is started again; the earlier run had stopped
    // at its error.
    s.startAction(0);
    s.update();
    Announcement* a = &state->announcements[0];
    EXPECT_STREQ(a->text, "hello");
    EXPECT_TRUE(logged.empty());
    // Full progress marks the announcement as shown, which is what the action waits for.
    a->progress = 1.0f;
    tick(s);
    EXPECT_EQ(logged, (std::vector<std::string>{"told"}));

    // to the allies of party 1: nothing while the active party is not its friend
    Sequence allies(speaker);
    setGlobal<int32_t>(G_PARTY, 1);
    // What counts is the attitude of the active party towards party 1, so this entry alone decides
    // whether the text is shown.
    state->players[0].attitude[1] = Player::NEUTRAL;
    ASSERT_TRUE(loadSequence(allies, "allies.seq",
                             std::string(header()) +
                                 act(Act(0), call("AnnounceToAlliesOfParty", c("\"allies\"") + g(G_PARTY)))));
    allies.update();
    // The slot still holds the text of the earlier announcement, which proves that nothing was
    // written.
    EXPECT_STREQ(state->announcements[0].text, "hello");
    state->players[0].attitude[1] = Player::FRIENDLY;
    allies.startAction(0);
    allies.update();
    EXPECT_STREQ(state->announcements[0].text, "allies");
}

// "Morpher" is the one prototype of the catalog.
const char* morpherName(int) {
    return "morpher";
}

TEST_F(CutSceneTest, AMorphForwardWaitsForTheInterfaceAndAMorphBackHidesTheSpeakerOnTheSixthUpdate) {
    tree.write("data/objects/entities/morpher.ent",
               "32768\n0\n1.0\nno\n0\nMorpher\nnone\nnone none\nnone none\n0\n");
    // The catalog is a set of plain functions, so the test can replace it with one entry whose
    // definition is the file written above.
    World::catalog.count = [] { return 1; };
    World::catalog.name = morpherName;
    World::catalog.definitionFile = [](int) { return "../data/objects/entities/morpher.ent"; };
    // A number unlike the default, so that the check on the morpher below shows that it takes over
    // its speaker's player.
    speaker->setPlayer(4);
    Sequence s(speaker);
    // Direction 0 is forward and 1, used further down, is back.
    setGlobal<int32_t>(G_DIRECTION, 0);
    ASSERT_TRUE(load(s, act(Act(0).then(1), call("Morph", g(G_SPEAKER) + g(G_DIRECTION))) +
                            act(Act(1), log("morphed"))));
    s.update();
    MorphTable* table = MorphTable::instance();
    // The table finds the morpher by the handle of the speaker; the first update must have created
    // and entered it.
    const Handle morpher = table->getMorpher(speaker->getHandle());
    ASSERT_FALSE(morpher.isDummy());
    Handle m = morpher;
    Entity* e = world->getEntity(m);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(Morpher::of(e), nullptr);
    EXPECT_EQ(e->getPlayer(), 4);
    tick(s, 5);
    EXPECT_TRUE(logged.empty());
    // Takes the part of the interface. Five ticks alone did not end the morph, so it has no time
    // limit within them.
    table->setFinished(speaker->getHandle());
    tick(s);
    EXPECT_EQ(logged, (std::vector<std::string>{"morphed"}));

    logged.clear();
    setGlobal<int32_t>(G_DIRECTION, 1);
    // The way back needs no word from the interface: it counts its own updates. After five of them
    // the same morpher is still in use, and the sixth ends it.
    s.startAction(0);
    tick(s, 5);
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(table->getMorpher(speaker->getHandle()), morpher);
    tick(s);
    EXPECT_EQ(logged, (std::vector<std::string>{"morphed"}));
    EXPECT_TRUE(table->getMorpher(speaker->getHandle()).isDummy());
    // The entity is marked dead but not yet freed, so the pointer can still be read here.
    EXPECT_EQ(e->getState(), Entity::DEAD);
}

TEST_F(CutSceneTest, CharacterCallsOnMissingEntitiesReport) {
    Sequence s(speaker);
    setGlobal(G_TARGET, Handle(-1, 777777));
    // The speaker exists and only the target is missing. Unlike a speech, which waits after its
    // error, this call ends and its successor runs in the same update.
    ASSERT_TRUE(load(s, act(Act(0).then(1), call("LookAtEntity", g(G_SPEAKER) + g(G_TARGET))) +
                            act(Act(1), log("looked"))));
    s.update();
    EXPECT_TRUE(reported(Func::NONEXISTANT_ENTITY));
    EXPECT_EQ(logged, (std::vector<std::string>{"looked"})) << "an instant goes on";
}

} // namespace

namespace {

TEST_F(CutSceneTest, AnAnimationAnEntityLacksReportsAndTheCallEndsAtOnce) {
    addGlobal(G_ANIMATION, "animation", 22);
    // The last argument makes this global a collection of entities, which is why its value is read
    // as a VCollection below.
    addGlobal(G_GROUP, "group", Type::ENTITY, 1);
    // The animation is known to the enumeration, but the speaker has no body that could play it.
    setGlobal<int32_t>(G_ANIMATION, element(22, "characters/nobody/a_normal_wave", "anim"));
    VCollection* group = static_cast<VCollection*>(Sequence::globals()->getVariable(G_GROUP)->getValue());
    steps::addCopy(group, &speaker->getHandle());
    Sequence s(speaker);
    ASSERT_TRUE(load(s, act(Act(0).then(1), call("SkeletalAnimation", g(G_ANIMATION) + g(G_GROUP))) +
                            act(Act(1), log("animated"))));
    s.update();
    EXPECT_TRUE(reported(Func::SKEL_ANIM_ON_WRONG_ENTITY)) << "a plain entity without that animation";
    // The successor's log is checked one tick after the error, by which time the call must have
    // ended.
    tick(s);
    EXPECT_EQ(logged, (std::vector<std::string>{"animated"})) << "nothing left playing";
}

} // namespace
