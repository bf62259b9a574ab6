#pragma once

// The world model: entities, their components, groups and filters.
//
// An Entity is the one concrete object of the simulated world and the unit
// of the lock-step simulation: every ship, planet, shot, light, camera,
// trajectory and script sequence is one. What kinds share lives here
// (handle, kind bits, owner, body, per-player visibility, sounds, effects,
// the tick-sorted message list, the trajectory link, scaling, collision
// skins and tags); what they differ in lives in three components created by
// class name through the class registry and owned by the entity: a
// SpecificEntity (the kind), an AIScript (behaviour) and a PhysicsScript
// (flight model).
//
// The World creates, owns, ticks and deletes entities; everybody else names
// an entity by its Handle and resolves it through World::getEntity every
// time, since entities die at any moment. A tick runs, for every live entity
// in the world's fixed order, move (the body's next state), moveSpecific
// (the kind, effects, skins follow), the kind's detect, behave (kind, AI
// script, messages cleared), and then at the end of the tick advance (next
// state becomes current). Every machine runs the same steps in the same
// order on the same bits.

#include "foundation/Collection.h"
#include "foundation/Handle.h"
#include "foundation/SharedText.h"
#include "foundation/MSmartPtr.h"
#include "foundation/TRecycled.h"
#include "foundation/math/Quaternion.h"
#include "world/CollisionTag.h"
#include "world/CollisionTagList.h"
#include "world/TagLink.h"

#include <cstdint>
#include <vector>

class Body;
class Bounds;
class Effect;
class File;
class Message;
class PhysicsScript;
class AIScript;
class SpecificEntity;
class TextBuffer;
class TickPhysicsObject;
class World;
struct EntityParams;
struct SpecificParams;

namespace MCore {
namespace MCollision {
class MCollisionSkin;
}
} // namespace MCore

class Entity : public TRecycled<Entity> {
public:
    enum State { LIVE = 0, NEW = 1, DEAD = 2 };
    enum CollisionType { NOT_COLLIDABLE = 0, SPHERE = 1, MOVING_POINT = 2, ELLIPSOID = 3 };

    static constexpr int MAX_TAG_LINKS = 100;
    static constexpr int MAX_COLLISION_TAGS = 100;
    static constexpr int MAX_PLAYERS = 256;
    static constexpr int NAME_SIZE = 128;
    static constexpr int PATH_SIZE = 300;
    // The coarse skin never scales below this.
    static constexpr float MIN_COARSE_SCALE = 35.0f;

    // Objective signals of the interface; the GUI installs them (null: none).
    static void (*addObjectiveSignal)(const Handle& entity, int effectNumber);
    static void (*removeObjectiveSignal)(int effectNumber);
    // Places an entity on the trajectory entity it follows; the trajectory
    // kind installs it (null: such entities keep their own motion).
    static void (*followTrajectory)(Entity* trajectory, Entity* traveller, const float* offset,
                                    const Quaternion& orientation);

    ~Entity();
    // Copies every field member-wise, sharing the source's components,
    // messages and body and taking references on its skins.
    Entity& operator=(const Entity& other) = default;

    static const char* getClassName() { return "World.Entity"; }

    // ---- what kinds share ----
    const Handle& getHandle() const { return handle; }
    State getState() const { return State(state); }
    void setState(State s) { state = s; }
    uint32_t getType() const { return type; }
    int getPlayer() const { return player; }
    // Changing the player stamps the tick and makes the world raise its
    // goals event at the end of the tick.
    void setPlayer(int newPlayer);
    int getLastOwnerChangeTick() const { return lastOwnerChangeTick; }
    // A loaded entity's tick as it was saved.
    void setLastOwnerChangeTick(int tick) { lastOwnerChangeTick = tick; }
    int getCollisionType() const { return collisionType; }
    // Avoidance radius: body radius x protoScaling x instScaling.
    float getRadius() const { return radius; }
    float getAvoidanceRadius() const { return radius; }
    int hasCollided() const { return collided; }
    void setCollided(int c) { collided = c; }
    bool isDrawable() const { return drawable; }
    void setDrawable(bool d) { drawable = d; }
    bool isCollidable() const { return collisionType != NOT_COLLIDABLE && collidable; }
    void setCollidable(bool c) { collidable = c; }
    // Set by shots every tick; a ship starting a gate passage clears it.
    bool isMoving() const { return moving != 0; }
    void setMoving(bool m) { moving = m ? 1 : 0; }
    float getProtoScaling() const { return protoScaling; }
    float getInstScaling() const { return instScaling; }
    bool hasSounds() const { return soundsPath[0] != 0; }
    const char* getSoundsPath() const { return soundsPath; }
    bool inBackground() const { return background; }
    void setInBackground(bool b) { background = b; }
    bool isPrototype() const { return prototype; }
    int getRealm() const { return realm; }
    void setRealm(int r) { realm = r; }
    // Players outside 0..255 see nothing and change nothing.
    float getVisibility(int forPlayer) const;
    void setVisibility(int forPlayer, float value);
    // Every player's grade at once (MAX_PLAYERS of them), for the save and
    // the checksum.
    void getVisibilities(float* grades) const;
    void setVisibilities(const float* grades);
    // The grades kept: of the first players, each later one's is 1.
    int getKeptVisibilityCount() const { return int(visibility.size()); }
    const float* getKeptVisibilities() const { return visibility.data(); }
    bool hasBody() const { return body != nullptr; }
    Body* getBody() const { return body; }
    const char* getBodyPath() const { return bodyPath; }
    SpecificEntity* getSpecific() const { return specific; }
    AIScript* getAIScript() const { return aiScript; }
    PhysicsScript* getPhysicsScript() const { return physicsScript; }
    const char* getProtoName() const { return protoName; }
    const char* getInstanceName() const { return instanceName; }
    void setInstanceName(const char* name);
    bool hasTrajectory() const { return !trajectory.isDummy(); }
    const Handle& getTrajectory() const { return trajectory; }
    void removeTrajectory() { trajectory.setDummy(); }
    Collection<Effect*>& getEffects() { return effects; }
    Message* getMessages() const { return messages; }
    bool acceptsMessages() const { return acceptMessages; }
    float getTagCollisionRadius() const { return tagCollisionRadius; }
    void setTagCollisionRadius(float r) { tagCollisionRadius = r; }
    float getCommonTagCollisonRadius() const { return commonTagCollisonRadius; }
    void setCommonTagCollisonRadius(float r) { commonTagCollisonRadius = r; }
    // Only a prototype can be pinned; a pinned one is never purged.
    void makePrototypePinned() {
        if (prototype)
            prototypePinned = true;
    }
    bool isPrototypePinned() const { return prototypePinned; }
    int getUseCount() const { return useCount; }
    double getLastUseTime() const { return lastUseTime; }

    // ---- motion (the body's main physics object: 0 previous, 1 current,
    // 2 next tick) ----
    // A missing state yields zeros; no body or a state outside 0..2 leaves
    // out untouched.
    void getPosition(float* out, int s) const;
    void getVelocity(float* out, int s) const;
    void getRotation(float* out, int s) const;
    // Null without a body; states other than 0 and 2 read state 1.
    const Quaternion* getOrientation(int s) const;
    // Between the last two ticks for drawing; no body: out untouched.
    void interpPosition(float* out) const;
    void interpVelocity(float* out) const;
    void interpRotation(float* out) const;
    void interpOrientation(float* out) const;
    Quaternion interpOrientation() const;
    // The bounds of the body's first graphics object; null without one.
    const Bounds* getBounds() const;
    // Between current positions; a bodiless entity stands at the origin.
    float distanceTo(const Entity* other) const;
    void SetEntityVisible(bool visible);

    // ---- components (each replaces and deletes the previous one) ----
    // False when the class is unknown or its factory refuses.
    bool setSpecific(const char* className, SpecificParams* params);
    bool setAiScript(const char* className, SpecificParams* params);
    bool setPhysicsScript(int physicsObject, const char* className, File* state);

    // ---- sounds ----
    Handle playSound(int soundId);
    void stopSound(const Handle& sound);
    void stopAllSounds();
    const Collection<Handle>& getSounds() const { return sounds; }

    // ---- effects (owned) ----
    int addEffect(Effect* effect);
    Effect* getEffect(int number) const;
    void removeEffect(int number);
    void removeAllEffects();
    void shutDownAllEffects();
    // What the rules wait for when the effects are stopped all at once (a
    // death), never what they show: the fade rule of every effect added
    // (Effect::fadeRule, the latest agedBy and the most steps) and the tick
    // the fade ends at (-1: none). A loaded match, whose effects are not
    // made again, keeps all three.
    int32_t getFadeEnd() const { return fadeEnd; }
    void setFadeEnd(int32_t tick) { fadeEnd = tick; }
    int32_t getFadeAgedBy() const { return fadeAgedBy; }
    int32_t getFadeSteps() const { return fadeSteps; }
    void setFadeRule(int32_t agedBy, int32_t steps) {
        fadeAgedBy = agedBy;
        fadeSteps = steps;
    }
    // The tick a fade ends at when its first step is at first.
    static int32_t fadeEndOf(int32_t first, int32_t agedBy, int32_t steps) {
        return agedBy <= first || steps <= 1 ? first : first + steps - 1;
    }
    // No effect runs unstopped and the fade has ended: what a dying shot or
    // wreck waits for.
    bool effectsEnded() const;
    // The tick of the effects' next step for the rules (moveSpecific): this
    // one, or the next once this one's has run.
    int32_t nextEffectsStep() const;

    // ---- messages (owned, sorted by tick; newest first among equal ticks) ----
    // Takes the message, or frees it when this entity accepts none.
    void receiveMessage(Message* m);
    // Messages due in [now, now + ticksAhead].
    int getNumMessages(int ticksAhead) const;
    int getMessageCount() const { return numMessages; }
    // Frees the messages due up to now.
    void clearMessages();
    // Frees every message, due or not.
    void freeMessages();
    // The list as its reader rearranged it (the same messages and copies of
    // them, still in tick order); the entity owns them all.
    void setMessages(Message* head);
    int pollEvent(int eventId, void* a, void* b);

    // ---- per-tick steps, called by the world ----
    void move();
    void moveSpecific();
    void behave();
    void advance();
    // The presentation's step of the tick: what the kind shows, then the
    // effects' move and advance. Reads the entity and changes nothing the
    // rules read.
    void present();
    // Asks the memory for what the tick will read of this entity, a few
    // entities ahead of the one at work: stage 0 its own fields, 1 its skins
    // and body, 2 the skins' parts (each stage reads what the one before asked
    // for). Changes nothing. Inline: the phases ask for every entity.
    template <int stage, bool skins> void prefetch() const {
        if constexpr (stage == 0) {
            // The fields every phase reads sit together at the front.
            for (const char* p = reinterpret_cast<const char*>(this);
                 p <= reinterpret_cast<const char*>(&nextEffectNumber); p += 64)
                __builtin_prefetch(p);
        } else {
            if constexpr (skins)
                prefetchSkins(stage - 1);
            if constexpr (stage == 1) {
                __builtin_prefetch(specific);
                __builtin_prefetch(body);
            }
        }
    }
    void display();

    // ---- scaling and collision ----
    void setProtoScaling(float p);
    void setInstScaling(float i);
    // Scales by factor for now; protoScaling and instScaling stay.
    void scale(float factor);
    // Whether this entity hits other this tick (next states); hitPoint, when
    // given, receives this entity's next position or the hit point.
    bool collidesWith(Entity* other, float* hitPoint);
    MCore::MCollision::MCollisionSkin* getDetailSkin() const { return detailSkin.get(); }
    MCore::MCollision::MCollisionSkin* getCoarseSkin() const { return coarseSkin.get(); }
    // Tag links and collision tags; kinds fill them on prototypes.
    int getTagLinkCount() const { return int(tagLinks.size()); }
    TagLink* getTagLink(int i);
    // False when all are in use.
    bool addTagLink(const TagLink& link);
    int getCollisionTagCount() const { return collisionTags.size(); }
    CollisionTag* getCollisionTag(int i);
    bool addCollisionTag(const CollisionTag& tag);

    // ---- trajectory ----
    // Keeps the offset from origin (when given) and the current orientation.
    void setTrajectory(const Handle& trajectoryEntity, const float* origin);

    bool isInWorldMap() const { return inWorldMap; }

    // ---- state text (see EntityState) ----
    // The class names the components were made by ("" for none).
    const char* getSpecificClass() const { return specificClass; }
    const char* getAiScriptClass() const { return aiScriptClass; }
    const char* getPhysicsScriptClass() const { return physicsScriptClass; }
    bool saveState(File* file) const;
    // Null, nothing left allocated, when the block does not read.
    static Entity* createFromState(File* file);

private:
    friend class World;
    friend class EntityState;
    friend class WorldState;

    Entity();
    // The copy that spawns an instance from a prototype.
    Entity(const Entity& proto);

    // Null, with nothing left allocated, when the body or a named component
    // cannot be made.
    static Entity* createFromParams(const Handle& h, EntityParams* p, SpecificParams* sp, bool loadGraphics);
    // A new instance of this prototype (see World::createEntity).
    Entity* clone(const Handle& h, int newPlayer, const float* position, const Quaternion* orientation,
                  const float* velocity, const float* rotation, float newInstScaling,
                  const char* newInstanceName, const TextBuffer* instanceParams);

    bool loadBody(bool loadGraphics);
    void setBody(Body* b);
    void initBodyPosition(const float* position, const Quaternion* orientation, const float* velocity,
                          const float* rotation);
    void buildSkins(const Entity& proto);
    void placeSkins(const float* position, const Quaternion& orientation);
    void setSkinScales(float detailScale);
    void setBoneScale(float s);
    void recomputeTagRadii();
    void defaultMotion();
    void deleteEffect(int index);
    void advanceSounds();
    void prefetchSkins(int part) const;
    bool tagCollision(Entity* other, const float* from, const float* to, float* hitPoint);

    // What every tick reads comes first, so that it shares few cache lines;
    // the rarely read fields, the large tables and the names sit last.
    Handle handle;
    int32_t state;
    uint32_t type;
    int32_t collisionType;
    int32_t collided;
    int32_t numMessages;
    Message* messages;
    Body* body;
    SpecificEntity* specific;
    // In the first cache line, with the state and the body: the world's
    // phase checks and its admission of new entities read nothing else.
    bool firstBehave;
    bool acceptMessages;
    bool drawable;
    bool collidable;
    bool background;
    bool prototype;
    bool inWorldMap;
    // Counted among the world's live entities (an entity killed in the tick
    // it was made in never was).
    bool countedLive = false;
    uint8_t moving = 0;
    // The body's main pose (its first sector's), which every phase reads:
    // one hop fewer. A body keeps its sectors for its whole life.
    TickPhysicsObject* pose = nullptr;
    AIScript* aiScript;
    PhysicsScript* physicsScript;
    MCore::MSmartPtr<MCore::MCollision::MCollisionSkin> detailSkin;
    MCore::MSmartPtr<MCore::MCollision::MCollisionSkin> coarseSkin;
    Handle trajectory;
    Collection<Effect*> effects;
    Collection<Handle> sounds;
    int32_t player;
    int32_t realm;
    float radius;
    float protoScaling;
    float instScaling;
    float tagCollisionRadius;
    float commonTagCollisonRadius;
    int32_t lastOwnerChangeTick;
    int32_t nextEffectNumber;
    int32_t fadeEnd = -1;
    int32_t fadeAgedBy = -1;
    int32_t fadeSteps = 0;
    // The last tick the effects stepped in.
    int32_t effectsStepped = -1;
    bool prototypePinned;
    int32_t useCount;
    double lastUseTime;
    float trajectoryOffset[3];
    Quaternion trajectoryOrientation;
    // The grades of the first players; every later one's is 1, as each
    // player's is at first (a match has a few players of MAX_PLAYERS).
    std::vector<float> visibility;
    std::vector<TagLink> tagLinks;
    CollisionTagList collisionTags;
    static constexpr int CLASS_NAME_SIZE = 64;
    // The kind's class and file names, alike in every entity of a kind:
    // each held once (cut to CLASS_NAME_SIZE and PATH_SIZE fields).
    SharedText specificClass;
    SharedText aiScriptClass;
    SharedText physicsScriptClass;
    char protoName[NAME_SIZE];
    char instanceName[NAME_SIZE];
    SharedText bodyPath;
    SharedText soundsPath;
};
