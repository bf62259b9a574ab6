// Morphers and their table; cut-scene characters: animation names, casual
// cycling, transitions in front of an action, moods and facial variants,
// eyes that follow a target.
#include "SceneryFixture.h"

#include "entities/Character.h"
#include "core/MorphTable.h"
#include "entities/Morpher.h"
#include "foundation/LineTokens.h"
#include "foundation/Random.h"
#include "foundation/math/Quaternion.h"
#include "graphics/anim/SkeletalAnimation.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/physics/TickPhysicsObject.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace scenery;

class MorpherTest : public SceneryTest {
protected:
    // The table is a single shared instance, so its entries would otherwise reach the next test.
    // This destructor runs before the base fixture's.
    ~MorpherTest() override { MorphTable::instance()->clear(); }
};

TEST_F(MorpherTest, AMorpherReadsItsTwoEffectsAndPlaysOneBatchAtATime) {
    Entity* e = spawn("morpher");
    Morpher* m = Morpher::of(e);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(e->getType(), 0x8000u);
    // Checked first because the comparisons below would prove little if the effect were unknown on
    // both sides.
    ASSERT_GE(effectIndex("morph/forward"), 0);
    EXPECT_EQ(Morpher::effects[Morpher::FORWARD], effectIndex("morph/forward"));
    EXPECT_EQ(Morpher::effects[Morpher::BACKWARD], effectIndex("morph/backward"));

    // The values just outside the two effects are ignored and leave the batch idle.
    for (int wrong : {-1, 2})
        m->startEffect(wrong, nullptr, -1, nullptr);
    EXPECT_FALSE(m->batch.isRunning());
    m->startEffect(Morpher::FORWARD, nullptr, -1, nullptr);
    ASSERT_TRUE(m->batch.isRunning());
    EXPECT_EQ(e->getEffects().getSize(), 1) << "the shimmer";
    // A start while the batch is running is dropped and does not replace the running effect. The
    // backward effect can start after stopEffects has freed the batch, as happens further down.
    m->startEffect(Morpher::BACKWARD, nullptr, -1, nullptr);
    EXPECT_EQ(m->batch.effectIndex, effectIndex("morph/forward")) << "one batch for both effects";
    // the forward batch carries the mask 0 and still stops
    m->stopEffects();
    EXPECT_FALSE(m->batch.isRunning());
    m->startEffect(Morpher::BACKWARD, nullptr, -1, nullptr);
    EXPECT_TRUE(m->batch.isRunning());
    EXPECT_EQ(m->batch.effectIndex, effectIndex("morph/backward"));
    m->stopEffects();

    // Every definition read sets both effects anew; unknown keys are passed
    // over and a count beyond the lines ends with the file.
    Entity* odd = define("odd_morpher", "32768\n0\n1.0\nno\n0\nMorpher\nnone\nglobal marker\nnone none\n"
                                        "5\nglow morph/forward\neff_BACKWARD morph/forward\n");
    // The effects array belongs to the class, so reading this definition changes it for every
    // morpher. "glow" is the unknown key, and with no forward line FORWARD falls to -1 instead of
    // keeping the earlier index. The count says 5 although two lines follow.
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(Morpher::effects[Morpher::FORWARD], -1);
    EXPECT_EQ(Morpher::effects[Morpher::BACKWARD], effectIndex("morph/forward"));
    Morpher::of(odd)->startEffect(Morpher::FORWARD, nullptr, -1, nullptr);
    EXPECT_FALSE(Morpher::of(odd)->batch.isRunning()) << "no forward effect";
    // The test deletes what define returned, after setting it DEAD; the speaker's fixture below
    // keeps the same order.
    odd->setState(Entity::DEAD);
    delete odd;
}

TEST_F(MorpherTest, TheTableKeepsOneMorpherACharacterAndFindsTheCharacterOfAMorpher) {
    MorphTable* t = MorphTable::instance();
    Entity* first = spawn("morpher");
    Entity* second = spawn("morpher");
    // The first number of a handle is its index, which decides the key order used below. The table
    // needs no spawned character behind a key.
    const Handle speaker(3, 700), other(2, 900), never(9, 999);
    // A character without an entry counts as finished and has a dummy morpher, so callers need not
    // ask first whether it ever morphed.
    EXPECT_TRUE(t->isFinished(speaker)) << "never morphed";
    EXPECT_TRUE(t->getMorpher(speaker).isDummy());

    t->add(speaker, first->getHandle());
    EXPECT_FALSE(t->isFinished(speaker));
    EXPECT_EQ(t->getMorpher(speaker), first->getHandle());
    // Adding under a key already present replaces the entry, so the size stays 1, and it marks the
    // old morpher DEAD.
    t->add(speaker, second->getHandle());
    EXPECT_EQ(first->getState(), Entity::DEAD) << "the replaced morpher goes at the end of the tick";
    EXPECT_NE(second->getState(), Entity::DEAD);
    EXPECT_EQ(t->getMorpher(speaker), second->getHandle());
    EXPECT_EQ(t->size(), 1);

    // two characters naming one morpher: the first in key order (by index)
    t->add(other, second->getHandle());
    // Both speaker (index 3) and other (index 2) now name the second morpher, and index 2 comes
    // first.
    EXPECT_EQ(t->getMorphedShip(second->getHandle()).getIndex(), 2);
    EXPECT_TRUE(t->getMorphedShip(never).isDummy());
    // The replaced morpher is no longer in any entry, so the search by morpher does not find it.
    EXPECT_TRUE(t->getMorphedShip(first->getHandle()).isDummy());

    t->setFinished(speaker);
    t->setFinished(never);
    EXPECT_TRUE(t->isFinished(speaker));
    EXPECT_EQ(t->size(), 2) << "finishing no entry makes none";
    t->remove(speaker);
    // Removing a key without an entry changes nothing: of the two entries only the one of other is
    // left.
    t->remove(never);
    EXPECT_TRUE(t->getMorpher(speaker).isDummy());
    EXPECT_EQ(t->size(), 1);
}

// A speaker of two poses: three casual states of "normal", a nod, the
// casual state and a wave of "sit", two ways from "normal" to "sit" and one
// back. Every animation runs 0.2 s (3 ticks).
class CharacterTest : public SceneryTest {
protected:
    CharacterTest() {
        // The order matters: the files are written first, the enumeration is scanned next and the
        // definition is read last, because the character takes its animations from what the scan
        // found.
        const std::string dir = "data/resources/bodies/characters/probe_speaker/";
        write(dir + "probe_speaker.body", "probe_speaker.skel\nprobe_speaker.phys\nnone\nnone\nall\n");
        // The eye test fetches the second bone as bone 1 and counts on the eye being at height 2.
        write(dir + "probe_speaker.skel",
              "VER 3\n2\n"
              "bone\n0\n-1\n0\n0 0 0 1 0 0 0\n1\n0 2 0 1 0 0 0 \"head\"\nend\n"
              "bone\n1\n0\n0\n0 0 0 1 0 0 0\n1\n0 0 0 1 0 0 0 \"eye_left\"\nend\n");
        write(dir + "probe_speaker.phys",
              "1\nphysicsSector\n0\n"
              "0 0 0  0 0 0  1 0 0 0  0 0 0  1    0 0 0  0 0 0  1 0 0 0  0 0 0  1\n2\n0 1\nend\n7\n");
        for (const char* a : ANIMATIONS)
            write(dir + a + ".anim", "0.2\n1\nboneAnim\n0\n}\n");
        // a file of another character is not this one's
        write("data/resources/bodies/characters/other/s_normal_casual.anim", "0.2\n1\nboneAnim\n0\n}\n");
        Type::getType(Character::SKELETAL_ANIMATION_TYPE)->initEnumeration(nullptr);
        entity = define("probe_speaker", "4096\n0\n1.0\nno\n0\nCharacter\nnone\n"
                                         "global characters/probe_speaker\nnone none\n");
        character = Character::of(entity);
    }
    ~CharacterTest() override {
        if (entity) {
            entity->setState(Entity::DEAD);
            delete entity;
        }
    }
    // Gives the id that setSkeletalAnimation expects. It is not the position in the animations
    // list, which is what currentAnim holds. An unknown name gives -1.
    int idOf(const char* name) const {
        for (const Character::AnimInfo* a : character->animations)
            if (a->name == name)
                return a->id;
        return -1;
    }
    std::string current() const {
        return character->currentAnim < 0 ? ""
                                          : character->animations[std::size_t(character->currentAnim)]->name;
    }
    // Ticks until the current animation changes (at most 10); how many.
    int stepUntilChange() {
        const std::string was = current();
        const int playing = character->playId;
        for (int i = 1; i <= 10; ++i) {
            step();
            if (current() != was || character->playId != playing)
                return i;
        }
        return 0;
    }
    // One world tick of the speaker: its body, then its own step.
    void step(int n = 1) {
        // The character updates between the body's move and advance. No world tick runs here, so
        // the tick count is raised by hand.
        for (int i = 0; i < n; ++i) {
            entity->getBody()->move();
            character->update();
            entity->getBody()->advance();
            ++sim.fw().tickCount;
        }
    }
    static constexpr const char* ANIMATIONS[] = {
        "s_normal_casual", "s_normal_casual_a", "s_normal_casual_b", "a_normal_nod", "s_sit_casual",
        "a_sit_wave",      "t_normal_sit_go_a", "t_normal_sit_go_b", "t_sit_normal"};
    Entity* entity = nullptr;
    Character* character = nullptr;
};

TEST_F(CharacterTest, AnimationNamesGiveKindPosesLabelAndRest) {
    ASSERT_NE(character, nullptr);
    EXPECT_STREQ(character->name, "probe_speaker");
    EXPECT_EQ(character->animations.size(), 9u) << "the other character's file is not read";
    struct Case {
        // A state or action needs a pose and a label, as "s_normal" shows; a transition needs two
        // poses and may go without a label. Whatever follows the label is the rest with its
        // underscores kept, so "nod_slow_and_deep" gives "nod" and "slow_and_deep". The kind
        // letter must be s, a or t with an underscore right after it.
        const char* name;
        bool valid;
        int kind;
        const char *from, *to, *label, *rest;
    } cases[] = {
        {"s_normal_casual", true, Character::STATE, "normal", "normal", "casual", ""},
        {"a_Normal_nod_slow_and_deep", true, Character::ACTION, "normal", "normal", "nod", "slow_and_deep"},
        {"t_sit_stand", true, Character::TRANSITION, "sit", "stand", "", ""},
        {"t_sit_stand_up_b", true, Character::TRANSITION, "sit", "stand", "up", "b"},
        {"s_normal", false, 0, "", "", "", ""},
        {"t_sit", false, 0, "", "", "", ""},
        {"x_normal_casual", false, 0, "", "", "", ""},
        {"sxnormal_casual", false, 0, "", "", "", ""},
        {"s", false, 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        Character::AnimInfo info;
        // Taken before parsing, because a valid name may add a pose, as "stand" does, while a
        // refused one must leave the list as it was.
        const std::size_t poses = character->poses.size();
        ASSERT_EQ(character->parseAnimName(c.name, info), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(character->poses.size(), poses) << c.name << " adds no pose";
            continue;
        }
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_TRUE(LineTokens::sameNoCase(character->poses[std::size_t(info.fromPose)].c_str(), c.from))
            << c.name;
        // This comparison is exact, unlike the one above: "a_Normal_..." has to find the existing
        // pose "normal" and not add a second one spelled "Normal".
        EXPECT_EQ(character->poses[std::size_t(info.toPose)], c.to) << c.name;
        EXPECT_EQ(info.label, c.label) << c.name;
        EXPECT_EQ(info.rest, c.rest) << c.name;
    }
    EXPECT_EQ(character->findPose("NORMAL"), 0) << "poses compare without case";
    character->touchPrototype();
    EXPECT_TRUE(entity->isPrototypePinned()) << "its clones share its animation records";
}

TEST_F(CharacterTest, ItIdlesInItsNormalPoseAndNeverRepeatsACasualWhileOthersExist) {
    EXPECT_EQ(current(), "");
    step();
    EXPECT_EQ(current(), "s_normal_casual");
    EXPECT_EQ(character->playId, 0);
    // The generator counts its draws, so the difference at the end shows whether the choice of
    // casuals used it.
    const int32_t drawn = sim.fw().random->getUsage();
    std::string last = current();
    int changes = 0;
    // At 3 ticks an animation, 60 ticks have room for about 20 changes. Only a switch to another
    // name is counted, so frequent repeats would push the count below the 10 asked for.
    for (int i = 0; i < 60; ++i) {
        step();
        if (current() != last) {
            ++changes;
            // Searching backwards from position 0 makes this a test of the prefix, which all three
            // casuals share.
            EXPECT_EQ(current().rfind("s_normal_casual", 0), 0u) << current();
            last = current();
        }
    }
    EXPECT_GE(changes, 10) << "a new casual every 3 ticks";
    EXPECT_GT(sim.fw().random->getUsage(), drawn)
        << "the body's animations run in the tick: the rules' generator";
}

TEST_F(CharacterTest, AnActionOfAnotherPoseComesAfterTheTransitionWithTheGreaterRest) {
    int id = -1;
    // An id that is not among the character's animations is turned down and leaves the caller's
    // play id untouched.
    EXPECT_EQ(character->setSkeletalAnimation(12345, &id), Character::NOT_MINE);
    EXPECT_EQ(id, -1);
    // before the first update the speaker stands in its normal pose
    ASSERT_EQ(character->setSkeletalAnimation(idOf("a_sit_wave"), &id), Character::SUCCESS);
    // Two transitions lead from "normal" to "sit", both labelled "go"; their rests are "a" and
    // "b", and "b" is the greater.
    EXPECT_EQ(current(), "t_normal_sit_go_b");
    // The caller gets the play id of the action, not of the transition in front of it. If the
    // transition has 0, the queued action has 1 and the next free id is 2.
    EXPECT_EQ(character->queuedPlayId, id);
    EXPECT_EQ(character->playId + 1, id);
    EXPECT_EQ(character->nextPlayId, id + 1);
    // The action counts as playing while it still waits behind its transition, so a caller waiting
    // for its end does not go on too early.
    EXPECT_TRUE(character->skeletalAnimationPlaying(id));
    EXPECT_GE(stepUntilChange(), 3);
    EXPECT_EQ(current(), "a_sit_wave");
    EXPECT_EQ(character->playId, id);
    EXPECT_TRUE(character->skeletalAnimationPlaying(id));
    EXPECT_GE(stepUntilChange(), 3);
    EXPECT_EQ(current(), "s_sit_casual") << "back to the casual of the action's pose";
    EXPECT_FALSE(character->skeletalAnimationPlaying(id));

    // a transition from another pose is refused; one from this pose plays
    EXPECT_EQ(character->setSkeletalAnimation(idOf("t_normal_sit_go_a"), &id), Character::WRONG_TRANSITION);
    EXPECT_EQ(current(), "s_sit_casual");
    // A transition that fits the current pose starts at once, so its own play id is the one
    // returned.
    ASSERT_EQ(character->setSkeletalAnimation(idOf("t_sit_normal"), &id), Character::SUCCESS);
    EXPECT_EQ(current(), "t_sit_normal");
    EXPECT_EQ(character->playId, id);
    EXPECT_GE(stepUntilChange(), 3);
    EXPECT_EQ(current(), "s_normal_casual");
    // an action of the current pose plays at once
    ASSERT_EQ(character->setSkeletalAnimation(idOf("a_normal_nod"), &id), Character::SUCCESS);
    EXPECT_EQ(current(), "a_normal_nod");
    // With no transition needed, nothing is queued.
    EXPECT_EQ(character->queuedPlayId, -1);
}

TEST_F(CharacterTest, MoodsFindTheirFacialVariantsAndTheFaceLeavesTheRulesGeneratorAlone) {
    // The facial animations are entered in the enumeration by hand; no files stand behind them.
    Type* meshes = Type::getType(Character::MESH_ANIMATION_TYPE);
    meshes->addElementToEnumeration(-1, "characters/probe_speaker/happy_talk1", EnumElement::DATA, "manim");
    meshes->addElementToEnumeration(-1, "characters/probe_speaker/happy_talk22", EnumElement::DATA, "manim");
    meshes->addElementToEnumeration(-1, "characters/probe_speaker/happy_talk", EnumElement::DATA, "manim");
    meshes->addElementToEnumeration(-1, "characters/probe_speaker/happy_talk123456", EnumElement::DATA,
                                    "manim");
    meshes->addElementToEnumeration(-1, "characters/probe_speaker/happy_extra", EnumElement::DATA, "manim");
    meshes->addElementToEnumeration(-1, "characters/other/happy_talk3", EnumElement::DATA, "manim");
    for (int i = 0; i < 25; ++i)
        meshes->addElementToEnumeration(
            -1, ("characters/probe_speaker/default_silent" + std::to_string(i)).c_str(), EnumElement::DATA,
            "manim");
    character->findFacialVariants();
    // The mood is still "default" here, so the "happy" entries do not count. Of the 25 silent
    // variants, numbered from 0, the first 20 are kept, which makes "19" the last suffix.
    EXPECT_EQ(character->talkVariants.count, 0);
    EXPECT_EQ(character->silentVariants.count, 20) << "at most 20";
    EXPECT_STREQ(character->silentVariants.suffix[19], "19");

    const int extra =
        meshes->elements[meshes->elements.findIndex("characters/probe_speaker/happy_extra", false)].value;
    // Setting a mood searches the variants again. For "happy" that leaves "1", "22" and the empty
    // suffix for talking; "123456" is too long, "happy_talk3" belongs to another character, and no
    // silent variant exists.
    character->setMood(extra);
    EXPECT_STREQ(character->mood, "happy") << "the word before the underscore";
    ASSERT_EQ(character->talkVariants.count, 3) << "a suffix longer than four digits is passed over";
    EXPECT_STREQ(character->talkVariants.suffix[0], "1");
    EXPECT_STREQ(character->talkVariants.suffix[1], "22");
    EXPECT_STREQ(character->talkVariants.suffix[2], "");
    EXPECT_EQ(character->silentVariants.count, 0);
    character->setMood(-1);
    EXPECT_STREQ(character->mood, "default");

    // Any draw from the rules' generator would shift all its later results, so talking and falling
    // silent must leave its count unchanged.
    const int32_t rules = sim.fw().random->getUsage();
    character->talk();
    EXPECT_TRUE(character->talking);
    character->shutUp();
    EXPECT_FALSE(character->talking);
    EXPECT_EQ(sim.fw().random->getUsage(), rules);
}

TEST_F(CharacterTest, ItsEyesTurnTowardsThePointOrTheTargetsHead) {
    const float point[3] = {0, 0, 10};
    character->lookAt(point);
    EXPECT_EQ(character->lookMode, Character::LOOK_POINT);
    // The first lookAt sets the mode; the eye's orientation is read after a step has turned it.
    step();
    Bone* eye = entity->getBody()->getBone(1);
    float forward[3] = {0, 0, 1};
    // Turning the z axis by the eye's orientation gives the direction of view. From (0, 2, 0) to
    // (0, 0, 10) that is (0, -2, 10) divided by about 10.2, or (0, -0.196, 0.981), which both
    // limits allow.
    eye->getOrientation(TickPhysicsObject::CURRENT).rotateVector(forward);
    EXPECT_GT(forward[2], 0.95f) << "from the eye at (0, 2, 0)";
    EXPECT_LT(forward[1], -0.1f);

    const float at[3] = {10, 2, 0};
    Entity* target = spawn("altar", nullptr, at);
    character->lookAt(target);
    step();
    float dir[3] = {0, 0, 1};
    eye->getOrientation(TickPhysicsObject::CURRENT).rotateVector(dir);
    // The limit of 0.5 accepts any direction within 60 degrees of the x axis.
    EXPECT_GT(dir[0], 0.5f) << "towards the altar, off along x";
    // The handle is overwritten with one that finds no entity, as if the target had gone. The next
    // step notices this and ends the look.
    character->lookTarget = Handle(-1, 987654);
    step();
    EXPECT_EQ(character->lookMode, Character::LOOK_NONE) << "a target gone ends the look";
    // The cast picks the overload for a point, because a bare nullptr would fit the one for an
    // entity as well.
    character->lookAt(static_cast<const float*>(nullptr));
    EXPECT_EQ(character->lookPoint[0], 0.0f);
}

} // namespace

namespace {

// The briefing's speaker of our data, spawned from its prototype: the copy
// shares the prototype's animations and plays them from its own body.
TEST_F(MorpherTest, TheDatasSpeakerIdlesInItsNormalPoseAndFollowsAPoint) {
    // the game scans every enumeration at start-up; these tests only a few
    Type::getType(Character::SKELETAL_ANIMATION_TYPE)->initEnumeration(nullptr);
    Entity* e = spawn("speaker");
    Character* c = Character::of(e);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(e->getType(), 0x1000u);
    // The animation records belong to the prototype, and the copy merely refers to them.
    EXPECT_FALSE(c->ownsAnimations);
    EXPECT_STREQ(c->name, "speaker");
    ASSERT_GE(c->animations.size(), 7u);
    EXPECT_EQ(c->poses.size(), 2u);
    // Sharing the records is not enough: each must also have an index in a body, or it could not
    // be played.
    for (const Character::AnimInfo* a : c->animations)
        EXPECT_GE(a->bodyAnimIndex, 0) << a->name;
    EXPECT_GT(c->getEyeHeight(), 0.0f);
    const float point[3] = {0, 0, 50};
    c->lookAt(point);
    tick();
    // The test stops here on a negative index, which the cast below would turn into a huge
    // position in the list.
    ASSERT_GE(c->currentAnim, 0);
    EXPECT_EQ(c->animations[std::size_t(c->currentAnim)]->name.rfind("s_normal_casual", 0), 0u);
    EXPECT_EQ(c->lookMode, Character::LOOK_POINT);
}

} // namespace
