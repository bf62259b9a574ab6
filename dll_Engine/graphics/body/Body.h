#pragma once

// Bodies: the articulated physical and visual make-up of a world entity.
//
// A body file (five one-word lines) names a skeleton (".skel": bones with
// their tags), a physics configuration (".phys": sectors, each a
// TickPhysicsObject pose that the entity's flight model drives, and the
// bones riding on each), a collision line that is ignored, a graphics
// configuration (".graph": graphics objects bound to bones) and, through the
// folder, the skeletal animations (".anim"). Every file is read from the
// body file's folder.
//
// The world model loads one body per prototype, usually without graphics
// (bodies load and tick headless: tests, benchmarks and computer-player
// matches never need a renderer), and gives each entity its own copy. Per
// tick it calls move (animations, then bones build the next-tick pose) and
// advance (sectors and bones make the next tick current). Everything a body
// computes per tick is simulation: the same bits on every machine.

#include "foundation/SharedText.h"
#include "foundation/TRecycled.h"

#include <vector>

class Bone;
class GraphicsObject;
class PhysicsSector;
class SkeletalAnimation;
class TickPhysicsObject;

class Body : public TRecycled<Body> {
public:
    static constexpr int PATH_SIZE = 300;
    // Where "default" entries of a body file are read from.
    static const char* const DEFAULT_FOLDER;

    // Reads "folder/name"; null (nothing left allocated) when the file, its
    // skeleton, its physics configuration or its named graphics
    // configuration cannot be read. loadGraphicsNow false leaves graphics
    // objects and animations for loadGraphics.
    static Body* loadBody(const char* folder, const char* name, bool loadGraphicsNow);
    // The instancing copy: own bones, tags, sectors, graphics objects and
    // animations; graphics count as loaded.
    Body(const Body& other);
    Body& operator=(const Body&) = delete;
    ~Body();

    bool loadSkeleton(const char* folder, const char* file);
    bool loadPhysicsConfig(const char* folder, const char* file);
    bool loadCollisionConfig(const char* folder, const char* file);
    bool loadGraphicsConfig(const char* folder, const char* file);
    bool loadAnimation(const char* folder, const char* name);
    bool loadAllAnimations(const char* folder, const char* ignored);
    // The deferred graphics configuration and animations; true.
    bool loadGraphics();

    int addGraphicsObject(GraphicsObject* object);
    void removeGraphicsObject(int id);
    void removeSkeleton();
    void removePhysicsConfig();
    void removeCollisionConfig();
    void removeGraphicsConfig();
    void removeAllAnimations();

    // Per tick: animations and bones build the next pose ...
    void move();
    // ... then sectors and bones make it current.
    void advance();

    Bone* getBone(int id) const;
    PhysicsSector* getPhysicsSector(int index) const;
    TickPhysicsObject* getPhysicsObject(int index) const { return index == 0 ? mainPose : sectorPose(index); }
    GraphicsObject* getGraphicsObject(int position) const;
    SkeletalAnimation* getSkelAnim(int position) const;
    int getSkelAnimId(const char* name) const;
    void stopAllAnimations();
    void updateSphere();

    const char* getName() const { return name; }
    const char* getFolder() const { return folder; }
    float getRadius() const { return radius; }
    int getNumBones() const { return boneCount; }
    const std::vector<Bone*>& getBones() const { return bones; }
    int getNumPhysicsSectors() const { return (int)sectors.size(); }
    int getNumSkelAnims() const { return animationCount; }
    int getNumGraphObjs() const { return graphicsCount; }
    bool isGraphicsLoaded() const { return graphicsLoaded; }
    int getSkeletonVersion() const { return skeletonVersion; }
    int getPhysicsTrailingValue() const { return physicsTrailingValue; }

    // Bodies have no collision elements of their own; the world's collision
    // skins test entities.
    void testPersonalCollisions() {}
    void testCollisionWith(Body*) {}
    void dump() const {}

    static const char* getClassName() { return "Physics.Body"; }

private:
    Body();

    // The pose of the first sector 0 (the entity's own), read every tick;
    // found again whenever the sectors change. It and the lists a tick walks
    // share the first cache line.
    TickPhysicsObject* mainPose = nullptr;
    // The one sector is the main pose's: the advance goes to it without
    // reading the sector list.
    bool mainPoseOnly = false;
    // The one bone of a one-bone body, else null: move and advance reach it
    // without reading the bone list.
    Bone* soleBone = nullptr;
    std::vector<Bone*> bones;
    std::vector<PhysicsSector*> sectors;
    std::vector<SkeletalAnimation*> animations;
    void findMainPose();
    void findSoleBone() { soleBone = bones.size() == 1 ? bones[0] : nullptr; }
    TickPhysicsObject* sectorPose(int index) const;
    bool graphicsLoaded = false;
    int nextGraphicsId = 0;
    float radius = 1.0f;
    int boneCount = 0;
    int sectorCount = 0;
    int physicsTrailingValue = 0;
    int collisionCount = 0;
    int graphicsCount = 0;
    std::vector<GraphicsObject*> graphicsObjects;
    int animationCount = 0;
    int skeletonVersion = 1;
    // Last: the tick reads the lists above, never the names, which every
    // body of a kind shares (cut to PATH_SIZE fields).
    SharedText folder;
    SharedText name;
};
