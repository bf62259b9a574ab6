// Statements that change the world directly: spawning sets, blueprints and
// saved groups, showing, hiding and removing entities, animations, caching
// prototypes, and moving a group along a trajectory.
#include "script/builtins/Builtins.h"
#include "script/builtins/BuiltinSteps.h"
#include "script/builtins/GroupConversion.h"

#include "drivers/ISystem.h"
#include "foundation/File.h"
#include "foundation/Handle.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "foundation/FileServer.h"
#include "graphics/AnimationController.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Group.h"
#include "world/SpecificParams.h"
#include "world/Trajectory.h"
#include "world/TrajectoryParams.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using steps::get;
using steps::put;

namespace {

// Script statements arrive here as handlers taking the running action and its argument block.
// One-shot statements act and close in the same call, while spawning, mesh animation and
// trajectory movement start on the first call and finish on a later one. What must survive between
// calls sits in the action's locals: the collection of spawned entities, or the start tick and the
// trajectory's handle. Entities are held as handles and looked up again on each call, since they
// may disappear in between. bindEntityActions has to run first, because it fills the function ids
// used for branching, argument offsets and error reports.
const int PATH_SIZE = 1024;

// Handlers shared by several statements compare these with the action's top function; others use
// them to find argument offsets or to name the statement in an error report. They hold no usable
// value until bindEntityActions has run.
int spawnSetId, spawnBlueprintId, spawnMovingId, spawnGroupId, deleteGroupId, meshAnimationId, moveId,
    setVisibilityId, removeEntityId;

// The element name of an enumeration value, or null.
const char* elementName(int typeId, int32_t value) {
    // The returned text belongs to the type's element table and is not copied. Callers must expect
    // null, both for a missing type and for a value that has no element.
    Type* t = Type::getType(typeId);
    if (!t)
        return nullptr;
    const int i = t->elements.findIndex(value, true);
    return i >= 0 ? t->elements[i].name : nullptr;
}

// "a/b/c" gives "c", and a name without a slash comes back whole. The result points into the
// argument, so it lives no longer than that does.
const char* afterLastSlash(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// The collection lies inside the argument block itself, so this is a view at a byte offset and
// changes made through it change the block.
VCollection* collectionAt(unsigned char* b, int offset) {
    return reinterpret_cast<VCollection*>(b + offset);
}

// A spawning action's locals are one collection. The first call fills it and the next call reads
// it.
VCollection* spawned(Action* a) {
    return static_cast<VCollection*>(a->locals);
}

// A saved group's file name must stay inside "../temp".
bool safeGroupName(Action* a, const char* name) {
    // Callers must leave the disk alone when this returns false. The refusal is reported here, and
    // the name is cut to 200 characters so that the message, at most 226 characters long, fits the
    // buffer.
    if (FileServer::isSafeFileName(name))
        return true;
    char text[300];
    std::snprintf(text, sizeof text, "group file name \"%.200s\" refused", name);
    a->report(text);
    return false;
}

// Copies at most 255 bytes and adds the terminator itself, so out needs 256 bytes and an
// unterminated name in the block is not read further.
void readName(unsigned char* b, char* out) {
    const char* s = reinterpret_cast<const char*>(b);
    std::size_t n = strnlen(s, 255);
    std::memcpy(out, s, n);
    out[n] = 0;
}

// The first call spawns; the next one hands the set to the world's own
// group (for LastSpawnedSet) and finishes.
void spawnHandler(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    World* w = steps::world();
    unsigned char* b = steps::block(params);
    const int f = a->topFunction();
    if (!a->starting) {
        if (w) {
            // The world's group is emptied before the conversion so that entities of an earlier
            // spawn do not stay in it beside the new ones.
            Group* own = w->getLastSpawnedGroup();
            own->clear();
            convertEntityCollectionToGroup(own, spawned(a));
        }
        steps::finish(a);
        steps::closing(a);
        return;
    }
    // Nothing is spawned when the sequence refuses, yet the action is not finished here. The next
    // call takes the branch above and finishes it there.
    if (!w || !a->sequence->maySpawn(a)) {
        steps::closing(a);
        return;
    }
    // This group lasts only for the present call. Its members are converted into the collection in
    // the action's locals, which is where the next call finds them.
    Group group;
    char path[PATH_SIZE];
    if (f == spawnGroupId) {
        char name[256];
        readName(b, name);
        const float* location = reinterpret_cast<const float*>(b + steps::paramOffset(f, 1));
        const bool newIds = get<int32_t>(b, steps::paramOffset(f, 2)) != 0;
        const bool deleteFile = get<int32_t>(b, steps::paramOffset(f, 3)) != 0;
        std::snprintf(path, sizeof path, "../temp/%s.blp", name);
        // The name check stands first so that the short circuit keeps spawnSet from opening a
        // refused path. Either failure is reported as the same script error and ends the action in
        // its first call, without replacing the world's last spawned group.
        if (!safeGroupName(a, name) ||
            !w->spawnSet(&group, false, path, newIds, -1, location, nullptr, nullptr)) {
            a->reportError(f, Func::CANNOT_SPAWN_GROUP);
            steps::finish(a);
            steps::closing(a);
            return;
        }
        a->sequence->countSpawned(group.getSize());
        convertGroupToEntityCollection(spawned(a), &group);
        // The file goes only after a successful spawn. A failed one has returned above and leaves
        // the file on disk.
        if (deleteFile)
            ISystem::deleteFile(path);
        steps::closing(a);
        return;
    }
    const bool set = f == spawnSetId;
    // The statement's first argument is an enumeration value whose element name becomes the file
    // name. For SpawnSet an element "camp" gives "sets/camp.set"; both blueprint statements would
    // look for "sets/camp.blp" instead.
    const char* name = elementName(set ? Type::SET : Type::SET_BLUEPRINT, get<int32_t>(b, 0));
    std::snprintf(path, sizeof path, set ? "sets/%s.set" : "sets/%s.blp", name ? name : "");
    if (set) {
        // A set gets no location, and false in the place where SpawnGroup passes newIds. The two
        // blueprint forms pass true there and take their location from the arguments.
        w->spawnSet(&group, true, path, false, -1, nullptr, nullptr, nullptr);
    } else if (f == spawnBlueprintId) {
        w->spawnSet(&group, true, path, true, -1,
                    reinterpret_cast<const float*>(b + steps::paramOffset(f, 1)), nullptr, nullptr);
    } else {
        float from[3], to[3];
        std::memcpy(from, b + steps::paramOffset(f, 1), sizeof from);
        std::memcpy(to, b + steps::paramOffset(f, 2), sizeof to);
        const float speed = get<float>(b, steps::paramOffset(f, 3));
        const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // No distance to cover: no velocity is added.
        float velocity[3] = {0.0f, 0.0f, 0.0f};
        // Scales the direction to the wanted speed. From (0,0,0) to (3,0,4) at speed 10 the length
        // is 5 and k is 2, so the velocity is (6,0,8), whose length is 10 again. A zero length
        // would make the division meaningless.
        if (length > 0.0f) {
            const float k = speed / length;
            for (int i = 0; i < 3; ++i)
                velocity[i] = d[i] * k;
        }
        const Quaternion identity;
        w->spawnSet(&group, true, path, true, -1, from, &identity, velocity);
    }
    // The counterpart of maySpawn above: the sequence is asked before spawning and told afterwards
    // how many entities the group really holds.
    a->sequence->countSpawned(group.getSize());
    convertGroupToEntityCollection(spawned(a), &group);
    steps::closing(a);
}

void saveGroup(Action* a, void*, void*) {
    steps::closing(a);
}

void deleteSavedGroup(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    char name[256], path[PATH_SIZE];
    readName(steps::block(params), name);
    // A refused name is reported and nothing is deleted, but the statement still closes normally.
    if (safeGroupName(a, name)) {
        std::snprintf(path, sizeof path, "../temp/%s.blp", name);
        ISystem::deleteFile(path);
    }
    steps::closing(a);
}

// An entity without a body is passed over, and so are empty slots among the body's graphics
// objects. The rest are switched together.
void showBody(Entity* e, bool visible) {
    Body* body = e->getBody();
    if (!body)
        return;
    for (int i = 0; i < body->getNumGraphObjs(); ++i)
        if (GraphicsObject* g = body->getGraphicsObject(i))
            g->setDrawable(visible);
}

void setVisibility(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    // The entity handle fills the first 8 bytes of the block, index and then id, which puts the
    // visibility flag at offset 8.
    unsigned char* b = steps::block(params);
    Entity* e = steps::entityAt(b);
    if (!e)
        a->reportError(setVisibilityId, Func::NONEXISTANT_ENTITY);
    else
        showBody(e, get<int32_t>(b, 8) != 0);
    steps::closing(a);
}

// Calls fn for every handle of the collection that names an entity.
template <class Fn> void forExisting(const VCollection* c, Fn fn) {
    // Handles whose entity no longer exists are skipped without a report, so the group statements
    // tolerate losses that the single-entity statements report as errors.
    for (int i = 0; i < c->getSize(); ++i)
        if (Entity* e = steps::entityAt(c->element(i)))
            fn(e);
}

void setGroupVisibility(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    unsigned char* b = steps::block(params);
    // The collection comes first in the block, so the flag's offset is asked for by argument
    // number instead of being written as a constant.
    const bool visible = get<int32_t>(b, steps::paramOffset(a->topFunction(), 1)) != 0;
    forExisting(collectionAt(b, 0), [&](Entity* e) { showBody(e, visible); });
    steps::closing(a);
}

void stopSkeletalAnimation(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    // Members without a body are left out, and an empty collection simply does nothing.
    forExisting(collectionAt(steps::block(params), 0), [](Entity* e) {
        if (Body* body = e->getBody())
            body->stopAllAnimations();
    });
    steps::closing(a);
}

void meshAnimation(Action* a, void*, void* params) {
    unsigned char* b = steps::block(params);
    const VCollection* group = collectionAt(b, steps::paramOffset(meshAnimationId, 1));
    // The first call starts the animation on the whole group. Later calls poll it and finish the
    // action once nobody is playing any more.
    if (a->starting) {
        // An element "unit/1walk" becomes "1walk" after the slash and then "walk". The test for an
        // empty name keeps the pointer from stepping past the terminator when the value has no
        // element.
        const char* element = elementName(Type::MESH_ANIMATION, get<int32_t>(b, 0));
        const char* name = element ? afterLastSlash(element) : "";
        if (*name)
            ++name; // the element's first character is no part of the name
        forExisting(group, [&](Entity* e) {
            Body* body = e->getBody();
            for (int i = 0; body && i < body->getNumGraphObjs(); ++i) {
                GraphicsObject* g = body->getGraphicsObject(i);
                // Graphics objects without a controller are skipped. The animation is loaded
                // through each controller separately, so every one plays what it loaded itself.
                if (AnimationController* c = g ? g->getAnimCtrl() : nullptr)
                    c->play(c->loadAnimation(name), true);
            }
        });
    } else {
        // Starting reaches all graphics objects of a body, but here the first one stands for the
        // entity. Removed entities no longer count, so they cannot hold the action back, and an
        // empty group finishes at the first poll.
        bool playing = false;
        forExisting(group, [&](Entity* e) {
            Body* body = e->getBody();
            GraphicsObject* g = body && body->getNumGraphObjs() > 0 ? body->getGraphicsObject(0) : nullptr;
            AnimationController* c = g ? g->getAnimCtrl() : nullptr;
            if (c && c->getState() == AnimationController::PLAYING)
                playing = true;
        });
        if (!playing)
            steps::finish(a);
    }
    steps::closing(a);
}

void removeEntity(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    Entity* e = steps::entityAt(steps::block(params));
    if (!e)
        a->reportError(removeEntityId, Func::NONEXISTANT_ENTITY);
    else
        e->setState(Entity::DEAD);
    steps::closing(a);
}

void removeGroup(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    forExisting(collectionAt(steps::block(params), 0), [](Entity* e) { e->setState(Entity::DEAD); });
    steps::closing(a);
}

void cachePrototypes(Action* a, void*, void* params) {
    if (a->shuttingDown)
        return;
    World* w = steps::world();
    // This collection holds enumeration values rather than handles, so forExisting does not apply.
    // Values without an element are skipped, and the prototype is looked up by the part of the
    // name after the last slash. The result is dropped because only the loading matters.
    const VCollection* c = collectionAt(steps::block(params), 0);
    for (int i = 0; w && i < c->getSize(); ++i)
        if (const char* name = elementName(Type::PROTOTYPE, get<int32_t>(c->element(i), 0)))
            w->getPrototype(afterLastSlash(name), true);
    steps::closing(a);
}

// ---- moving along a trajectory ----

struct MoveArgs {
    // Points into the argument block, while the other members are copies. A MoveArgs must
    // therefore not outlive the call whose block it was read from, and each call reads a new one.
    VCollection* entities;
    int32_t trajectory;
    int32_t travelPosition;
    int32_t travelOrientation;
    Handle relativeLocation;
    Handle lookTarget;
};

MoveArgs moveArgs(unsigned char* b) {
    MoveArgs m;
    m.entities = collectionAt(b, 0);
    m.trajectory = get<int32_t>(b, steps::paramOffset(moveId, 1));
    m.travelPosition = get<int32_t>(b, steps::paramOffset(moveId, 2));
    m.travelOrientation = get<int32_t>(b, steps::paramOffset(moveId, 3));
    const int rel = steps::paramOffset(moveId, 4), look = steps::paramOffset(moveId, 5);
    // A handle takes two words in the block, the index and then the id. startMove stores the
    // trajectory's handle in the same order.
    m.relativeLocation.set(get<int32_t>(b, rel), get<int32_t>(b, rel + 4));
    m.lookTarget.set(get<int32_t>(b, look), get<int32_t>(b, look + 4));
    return m;
}

// Byte layout of a moving action's locals: the start tick fills bytes 0 to 3 and the trajectory's
// handle bytes 4 to 11.
const int START_TICK = 0, TRAJECTORY = 4;

void stopMove(Action* a, const MoveArgs& m) {
    // Serves both shutdown and a normal end, so the trajectory may already be gone. The travellers
    // are released either way, as far as they still exist.
    if (Entity* t = steps::entityAt(static_cast<char*>(a->locals) + TRAJECTORY))
        t->setState(Entity::DEAD);
    forExisting(m.entities, [](Entity* e) { e->removeTrajectory(); });
}

void startMove(Action* a, const MoveArgs& m) {
    // All checks come before the first change to the travellers. Each failure finishes the action
    // and returns, so no entity is left holding a trajectory that was not created.
    World* w = steps::world();
    const bool relative =
        m.travelPosition == KEEP_RELATIVE_TO_ENTITY || m.travelPosition == KEEP_RELATIVE_TO_ENTITY_POSITION;
    Handle rel = m.relativeLocation;
    if (relative && (!w || !w->getEntity(rel))) {
        a->reportError(moveId, Func::NONEXISTANT_RELATIVE_ENTITY);
        steps::finish(a);
        return;
    }
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
    for (int i = 0; i < m.entities->getSize(); ++i) {
        const Handle h = *static_cast<const Handle*>(m.entities->element(i));
        Entity* e = steps::entityAt(&h);
        if (!e)
            continue;
        float p[3] = {0.0f, 0.0f, 0.0f};
        e->getPosition(p, 1);
        for (int k = 0; k < 3; ++k)
            sum[k] += p[k];
        ++count;
        // The group may not contain the entity it is to stay relative to, since that entity would
        // then be both reference and traveller. The ids alone are compared, not the slot indices.
        if (relative && h.getId() == m.relativeLocation.getId()) {
            a->reportError(moveId, Func::CANNOT_MOVE_RELATIVE_ENTITY);
            steps::finish(a);
            return;
        }
    }
    // Guards the division by count below and the later use of the world. A group whose members
    // have all vanished ends here without an error.
    if (count == 0 || !w) {
        steps::finish(a);
        return;
    }
    // The centre is the mean position of the travellers that exist. Two of them at x = 2 and x = 6
    // give a sum of 8, k = 0.5 and a centre at x = 4.
    const float k = 1.0f / float(count);
    const float centre[3] = {sum[0] * k, sum[1] * k, sum[2] * k};
    const char* name = elementName(Type::TRAJECTORY, m.trajectory);
    char path[PATH_SIZE];
    std::snprintf(path, sizeof path, "%s/trajectories/%s.trj", Framework::framework->worldFolder,
                  name ? name : "");
    // A path the creation record cannot hold is no trajectory file either.
    if (!name || std::strlen(path) >= std::size_t(TrajectoryParams::PATH_SIZE) || !File::exists(path)) {
        steps::finish(a);
        return;
    }
    TrajectoryParams record;
    // The copy includes the terminator. It fits because the test above demands a length below the
    // record's PATH_SIZE.
    std::memcpy(record.path, path, std::strlen(path) + 1);
    record.singleTraveler = count == 1;
    record.travelPosition = m.travelPosition;
    record.travelOrientation = m.travelOrientation;
    record.relativeLocation = m.relativeLocation;
    record.lookTarget = m.lookTarget;
    EntityParams params;
    params.type = EntityType::TRAJECTORY;
    params.specificClass = "Trajectory";
    params.player = -1;
    SpecificParams specific;
    // The record is handed over by pointer and lives on this function's stack, so the pointer is
    // good only until startMove returns.
    specific.extra = &record;
    Entity* t = w->createEntity(&params, &specific);
    if (!t) {
        steps::finish(a);
        return;
    }
    // The handle is kept instead of the pointer, so that later calls can tell whether the
    // trajectory still exists.
    const Handle ht = t->getHandle();
    put<int32_t>(static_cast<char*>(a->locals) + TRAJECTORY, ht.getIndex());
    put<int32_t>(static_cast<char*>(a->locals) + TRAJECTORY + 4, ht.getId());
    // Several travellers normally share the group's centre as origin. A lone traveller, or
    // START_AT_EACH_TRAVELER, passes none.
    const float* origin = count == 1 || m.travelPosition == START_AT_EACH_TRAVELER ? nullptr : centre;
    forExisting(m.entities, [&](Entity* e) { e->setTrajectory(ht, origin); });
    put<int32_t>(static_cast<char*>(a->locals) + START_TICK, Framework::framework->getTickCount());
}

void moveAlongTrajectory(Action* a, void*, void* params) {
    // Read before the shutdown test because stopMove needs the collection to release the
    // travellers.
    const MoveArgs m = moveArgs(steps::block(params));
    if (a->shuttingDown) {
        stopMove(a, m);
        return;
    }
    if (a->starting) {
        startMove(a, m);
    } else {
        Entity* t = steps::entityAt(static_cast<char*>(a->locals) + TRAJECTORY);
        // A trajectory that has vanished, or an entity whose specific part is not a Trajectory,
        // ends the movement.
        Trajectory* path = t ? dynamic_cast<Trajectory*>(t->getSpecific()) : nullptr;
        bool done = !path;
        if (path) {
            const Framework* fw = Framework::framework;
            // Kept in double: stored as a float the end would come a tick late.
            const double elapsed = double(float(fw->getTickCount() - get<int32_t>(a->locals, START_TICK))) *
                                   double(fw->getTickLength());
            // The exact end still counts as travelling. A looping trajectory has no end in time
            // and stops here only when no traveller is left.
            if (elapsed <= double(path->duration) || path->loop) {
                bool anyone = false;
                forExisting(m.entities, [&](Entity*) { anyone = true; });
                done = !anyone;
            } else {
                done = true;
            }
        }
        if (done) {
            stopMove(a, m);
            steps::finish(a);
        }
    }
    steps::closing(a);
}

// Names must match the script functions' own. The four spawning statements share one handler,
// which tells them apart by the action's top function.
const steps::Binding BINDINGS[] = {
    {"SpawnSet", spawnHandler},
    {"SpawnBlueprint", spawnHandler},
    {"SpawnBlueprintMoving", spawnHandler},
    {"SaveGroup", saveGroup},
    {"SpawnGroup", spawnHandler},
    {"DeleteSavedGroup", deleteSavedGroup},
    {"SetVisibility", setVisibility},
    {"SetGroupVisibility", setGroupVisibility},
    {"StopSkeletalAnimation", stopSkeletalAnimation},
    {"MeshAnimation", meshAnimation},
    {"RemoveEntity", removeEntity},
    {"RemoveGroup", removeGroup},
    {"MoveAlongTrajectory", moveAlongTrajectory},
    {"CachePrototypes", cachePrototypes},
};

} // namespace

void bindEntityActions() {
    // A handler that compares ids or asks for offsets by id needs its id looked up here as well as
    // its row in the table.
    spawnSetId = Func::getFuncId("SpawnSet");
    spawnBlueprintId = Func::getFuncId("SpawnBlueprint");
    spawnMovingId = Func::getFuncId("SpawnBlueprintMoving");
    spawnGroupId = Func::getFuncId("SpawnGroup");
    deleteGroupId = Func::getFuncId("DeleteSavedGroup");
    meshAnimationId = Func::getFuncId("MeshAnimation");
    moveId = Func::getFuncId("MoveAlongTrajectory");
    setVisibilityId = Func::getFuncId("SetVisibility");
    removeEntityId = Func::getFuncId("RemoveEntity");
    steps::bindAll(BINDINGS, int(sizeof BINDINGS / sizeof BINDINGS[0]));
}
