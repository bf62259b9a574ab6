#pragma once

#include "foundation/Handle.h"
#include "world/SpecificEntity.h"

#include <cstdint>
#include <string>
#include <vector>

class Bone;
class File;
class Random;

// A talking figure of cut-scenes and briefings. Its body animations are
// grouped in poses: it idles in a pose with "casual" state animations, moves
// between poses through transitions, plays what scripts ask and says when
// that is done; its face plays talking or silent mesh animations of its
// mood; its eyes follow an entity or a point.
class Character : public SpecificEntity {
public:
    enum Kind { STATE = 0, ACTION = 1, TRANSITION = 2 };
    enum PlayError { SUCCESS = 0, NOT_MINE = 2, WRONG_TRANSITION = 3 };
    enum LookMode { LOOK_NONE = 0, LOOK_ENTITY = 1, LOOK_POINT = 2 };
    enum { SKELETAL_ANIMATION_TYPE = 22, MESH_ANIMATION_TYPE = 23 };
    enum { NAME_SIZE = 102, MOOD_SIZE = 103, POSE_SIZE = 100, MAX_VARIANTS = 20, VARIANT_SIZE = 5 };

    // One body animation of the character, made by the prototype and shared
    // by its clones.
    struct AnimInfo {
        int32_t id = -1;            // its value in the skeletal animations
        int32_t bodyAnimIndex = -1; // in the entity's body
        int32_t kind = STATE;
        std::string name;
        int32_t fromPose = -1, toPose = -1;
        std::string label;
        std::string rest;
    };
    struct Variants {
        int count = 0;
        char suffix[MAX_VARIANTS][VARIANT_SIZE] = {};
    };

    // The create function registered under "Character".
    static void* create(void* specificParams);
    static Character* createFromDef(Entity* owner, File* file);
    static Character* createFromState(File*) { return nullptr; }
    static Character* of(Entity* e);
    // Its bit among the game's kinds (a gate's is bit 2).
    static const uint32_t KIND = 1u << 3;
    // The face is for the eye only: the engine advances a mesh animation
    // where the scene draws it, so its choices come from a generator of
    // their own and never from the simulation's.
    static Random& facialRandom();

    explicit Character(Entity* owner);
    ~Character() override;
    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer*) override { return -1; }
    bool saveState(File*) override { return true; }
    void formInstanceParams(TextBuffer*) override {}
    void update() override;
    // The clones share the prototype's animation records: it is never purged.
    void touchPrototype() override;

    void talk();
    void shutUp();
    // -1 the "default" mood, else a value of the mesh animations.
    void setMood(int moodValue);
    void lookAt(Entity* target);
    void lookAt(const float* point);
    PlayError setSkeletalAnimation(int animationId, int* playIdOut);
    bool skeletalAnimationPlaying(int id) const;
    void goToNormalPose();
    float getEyeHeight() const;
    bool isMorphing() const { return morphing; }
    void setMorphing(bool m) { morphing = m; }

    // Parses "k_pose[_pose]_label_rest"; false for a name that is no
    // animation of a character. New poses are appended to the list.
    bool parseAnimName(const char* animName, AnimInfo& out);
    void fillAnimInfo();
    void findFacialVariants();
    void playFacialAnim();
    bool facialAnimPlaying() const;
    void playCasualAnim(int pose);
    void playNextStateAnim();
    void directEyes();
    int findPose(const char* pose) const;

    bool ownsAnimations = true;
    bool morphing = false;
    char name[NAME_SIZE] = {};
    int32_t lookMode = LOOK_NONE;
    Handle lookTarget;
    float lookPoint[3] = {0, 0, 0};
    std::vector<std::string> poses;
    std::vector<AnimInfo*> animations;
    int32_t currentAnim = -1;
    int32_t queuedAnim = -1;
    int32_t playId = -1;
    int32_t queuedPlayId = -1;
    int32_t nextPlayId = 0;
    bool talking = false;
    char mood[MOOD_SIZE] = "default";
    Variants talkVariants, silentVariants;

private:
    void playSkeletalAnimation(int index, bool blend);
    void makeCurrent(int index, int id, bool blend);
    int findByName(const char* animName) const;
    std::vector<Bone*> findBonesByDescription(const char* part) const;
};
