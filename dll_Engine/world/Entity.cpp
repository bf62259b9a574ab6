/*
 * Carries an entity from creation, by parameters or as a copy, through its tick phases to its end,
 * when it frees the components, effects, messages and body it owns. Motion runs over three records
 * of the body's physics object 0: defaultMotion writes record 2 from record 1, moveSpecific takes
 * the collision skins to record 2, and collidesWith tests the path between the two. The scaling
 * methods keep radius, root bone and skins in step, and buildSkins needs the tags and types copied
 * before it.
 */
#include "world/Entity.h"

#include "foundation/FloatBits.h"
#include "foundation/TextCut.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MSegment.h"
#include "framework/Framework.h"
#include "drivers/ISystem.h"
#include "framework/ObjectFactory.h"
#include "sound/SoundManager.h"
#include "graphics/Bounds.h"
#include "graphics/Effect.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/SimClock.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "platform/MessageBox.h"
#include "world/AIScript.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Message.h"
#include "world/PhysicsScript.h"
#include "world/SpecificEntity.h"
#include "world/SpecificParams.h"
#include "world/World.h"
#include "foundation/math/Transcendental.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

using MCore::MSmartPtr;
using namespace MCore::MCollision;
using MMath::MQuat;
using MMath::MVector3;

// These hooks may stay null: the callers test them first, so the objective signals are simply left
// out, and move() falls back to the physics script or the default motion.
void (*Entity::addObjectiveSignal)(const Handle&, int) = nullptr;
void (*Entity::removeObjectiveSignal)(int) = nullptr;
void (*Entity::followTrajectory)(Entity*, Entity*, const float*, const Quaternion&) = nullptr;

namespace {
SoundManager* soundManager() {
    return Framework::framework ? Framework::framework->soundManager : nullptr;
}

bool editMode() {
    return Framework::framework && Framework::framework->editMode;
}

// Stamps the last use of a prototype; without a world the time is 0.
double protoClock() {
    World* w = World::current();
    return w ? w->getProtoTime() : 0.0;
}

MOcTree* octree() {
    World* w = World::current();
    return w ? w->GetCollisionTree() : nullptr;
}

float length3(const float* a, const float* b) {
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Whether the segment from..to meets the volume; on a hit with out given,
// out receives the contact (the start for a point segment).
bool segmentHits(const MVolume& v, const float* from, const float* to, float* out, float* dist = nullptr) {
    MSegment seg{MVector3(from), MVector3(to)};
    MVector3 hit(from);
    float d = FLT_MAX;
    // A miss leaves out and dist unwritten, so a caller keeps what it had put there before.
    if (!v.Intersect(seg, hit, d))
        return false;
    if (out)
        for (int i = 0; i < 3; ++i)
            out[i] = hit[i];
    if (dist)
        *dist = d;
    return true;
}

MSphere sphereAt(const float* p, float r) {
    MSphere s(r);
    s.SetTransform(MQuat(), MVector3(p));
    return s;
}

MEllipsoid ellipsoidAt(const float* p, const Quaternion& q, const MVector3& radii) {
    MEllipsoid e(radii);
    e.SetTransform(MQuat(q), MVector3(p));
    return e;
}

// A moving point (from..to) against a volume at centre: a point test when
// the segment is shorter than half the volume's avoidance radius, else the
// segment test.
bool movingPointHits(const MVolume& v, const float* from, const float* to, float avoidance, float* out) {
    // With an avoidance radius of 10, a step of 4 tests just the end point and leaves out
    // unwritten, while a step of 5 or more tests the whole path and reports the contact.
    if (length3(from, to) < avoidance * 0.5f)
        return v.PointIn(MVector3(to)) != 0;
    return segmentHits(v, from, to, out);
}
} // namespace

// Starts without body, components or skins. The tag radii of -1 mean that no tag spheres are in
// use, which is what collidesWith checks for.
Entity::Entity()
    : handle(), state(NEW), type(0), collisionType(0), collided(0), numMessages(0), messages(nullptr),
      body(nullptr), specific(nullptr), firstBehave(true), acceptMessages(false), drawable(true),
      collidable(true), background(false), prototype(false), inWorldMap(false), aiScript(nullptr),
      physicsScript(nullptr), trajectory(), player(0), realm(0), radius(1.0f), protoScaling(1.0f),
      instScaling(1.0f), tagCollisionRadius(-1.0f), commonTagCollisonRadius(-1.0f),
      lastOwnerChangeTick(SimClock::tickCount()), nextEffectNumber(0), prototypePinned(false), useCount(0),
      lastUseTime(0) {
    protoName[0] = instanceName[0] = 0;
    for (float& v : trajectoryOffset)
        v = 0;
}

// Copies the body, tags, components and waiting messages, so the new entity shares none of these
// with the source. Effects, sounds, the trajectory and the instance name are not taken over. The
// body must come first: the tag pointers, the physics script and the skins are built upon it.
Entity::Entity(const Entity& proto) : Entity() {
    bodyPath = proto.bodyPath;
    if (bodyPath[0] && proto.body) {
        // A source made without graphics loads them when it is first copied, which is why const is
        // cast away. setInstScaling then works out radius, bone scale and tag radii again from the
        // loaded body.
        if (!proto.body->isGraphicsLoaded()) {
            Entity& source = const_cast<Entity&>(proto);
            source.body->loadGraphics();
            source.setInstScaling(1.0f);
        }
        setBody(new Body(*proto.body));
    }
    // Tag pointers move to the tag of the same number on the same bone of
    // the new body.
    auto remap = [this](Tag* t) -> Tag* {
        // A tag without a counterpart becomes null, but its link stays in the list;
        // recomputeTagRadii and tagCollision pass over such links, and buildSkins gives the volume
        // no owner tag.
        if (!t || !body || !t->getBone())
            return nullptr;
        Bone* b = body->getBone(t->getBone()->getId());
        return b ? b->getTag(t->getIndex()) : nullptr;
    };
    tagLinks = proto.tagLinks;
    for (TagLink& l : tagLinks)
        l.tag = remap(l.tag);
    collisionTags = proto.collisionTags;
    for (int i = 0; i < collisionTags.size(); ++i)
        collisionTags[i].tag = remap(collisionTags[i].tag);
    soundsPath = proto.soundsPath;
    type = proto.type;
    collisionType = proto.collisionType;
    acceptMessages = proto.acceptMessages;
    protoScaling = proto.protoScaling;
    instScaling = proto.instScaling;

    // The script is bound to the new body's physics object, so a copy without a body gets no
    // physics script.
    if (proto.physicsScript && body)
        physicsScript = proto.physicsScript->clone(this, body->getPhysicsObject(0));
    if (proto.specific)
        specific = proto.specific->clone(this);
    if (proto.aiScript)
        aiScript = proto.aiScript->clone(this);
    // A class name is kept just where its component was really cloned, so name and component
    // agree.
    specificClass = specific ? proto.specificClass : SharedText();
    aiScriptClass = aiScript ? proto.aiScriptClass : SharedText();
    physicsScriptClass = physicsScript ? proto.physicsScriptClass : SharedText();

    TextCut::copy(protoName, sizeof protoName, proto.protoName);
    handle = proto.handle;
    player = proto.player;
    realm = proto.realm;
    state = proto.state;
    lastOwnerChangeTick = SimClock::tickCount();
    // tail points at the link to be filled next, so the copies are appended in the source's order
    // without searching for the end.
    Message** tail = &messages;
    for (const Message* m = proto.messages; m; m = m->next) {
        *tail = new Message(*m);
        tail = &(*tail)->next;
        ++numMessages;
    }
    visibility = proto.visibility;
    collided = proto.collided;
    drawable = proto.drawable;
    collidable = proto.collidable;
    // The cloned AI script has not been started for this entity; the flag makes its first behave
    // phase call start.
    firstBehave = true;
    nextEffectNumber = proto.nextEffectNumber;
    tagCollisionRadius = proto.tagCollisionRadius;
    commonTagCollisonRadius = proto.commonTagCollisonRadius;
    // Comes last because it reads the handle, the type, the collision type and the remapped
    // collision tags set above.
    buildSkins(proto);
}

Entity::~Entity() {
    // Gives back the use that clone() counted. The prototype is found by name rather than by a
    // kept pointer, so one that the world no longer has is passed over, and the count never drops
    // below zero.
    if (!prototype) {
        World* w = World::current();
        if (Entity* proto = w ? w->findPrototype(protoName) : nullptr) {
            if (proto->useCount > 0)
                --proto->useCount;
            proto->lastUseTime = protoClock();
        }
    }
    trajectory.setDummy();
    removeAllEffects();
    stopAllSounds();
    // The components go before the body: their destructors may still read it.
    delete specific;
    specific = nullptr;
    delete aiScript;
    aiScript = nullptr;
    delete physicsScript;
    physicsScript = nullptr;
    delete body;
    // Clears pose together with body; the motion queries then find no physics object and return
    // early.
    setBody(nullptr);
    // The tree is told to drop both skins while the entity still holds them; without a world there
    // is no tree to leave.
    if (MOcTree* tree = octree()) {
        if (detailSkin)
            tree->RemoveBody(detailSkin);
        if (coarseSkin)
            tree->RemoveBody(coarseSkin);
    }
    freeMessages();
    // The volumes of the detail skin hold addresses inside collisionTags. Members are destroyed
    // after the destructor's body, so the tags still exist when the skins are let go here.
    detailSkin.reset();
    coarseSkin.reset();
}

// ---- creation ----

Entity* Entity::createFromParams(const Handle& h, EntityParams* p, SpecificParams* sp, bool loadGraphics) {
    // Null comes back when there are no parameters, when a named body cannot be loaded or when a
    // named component cannot be made. The skins are not built here but in the copy constructor,
    // for the clones.
    if (!p)
        return nullptr;
    Entity* e = new Entity();
    e->handle = h;
    e->player = p->player;
    e->type = p->type;
    e->collisionType = p->collisionType;
    // There is no body yet, so this merely stores the factor; bone and radius receive it below,
    // once the body is loaded.
    e->setProtoScaling(p->protoScaling);
    e->acceptMessages = p->acceptsMessages;
    e->realm = p->realm;
    TextCut::copy(e->protoName, sizeof e->protoName, p->protoName);
    // The destructor frees whatever was built up to the failure, so each exit can use the same
    // steps.
    auto fail = [e]() -> Entity* {
        e->state = DEAD;
        delete e;
        return nullptr;
    };
    if (p->bodyPath && p->bodyPath[0]) {
        e->bodyPath.set(p->bodyPath, PATH_SIZE);
        if (!e->loadBody(loadGraphics))
            return fail();
        e->radius = e->body->getRadius() * e->protoScaling;
        e->initBodyPosition(p->position, p->orientation, p->velocity, p->rotation);
        e->setInstScaling(1.0f);
    }
    if (p->soundsPath)
        e->soundsPath.set(p->soundsPath, PATH_SIZE);
    SpecificParams local;
    // The same record goes on to the AI script, with this entity already entered in it if a
    // specific kind was made.
    if (!sp)
        sp = &local;
    // A component that is named but cannot be made leaves no entity behind.
    if (p->specificClass && !e->setSpecific(p->specificClass, sp))
        return fail();
    if (p->aiScriptClass && !e->setAiScript(p->aiScriptClass, sp))
        return fail();
    return e;
}

Entity* Entity::clone(const Handle& h, int newPlayer, const float* position, const Quaternion* orientation,
                      const float* velocity, const float* rotation, float newInstScaling,
                      const char* newInstanceName, const TextBuffer* instanceParams) {
    // Counted before the copy is made; the destructor of the copy takes the use back through the
    // prototype's name.
    if (prototype) {
        ++useCount;
        lastUseTime = protoClock();
    }
    Entity* e = new Entity(*this);
    // The copy constructor built the skins with the source's handle, so both must be given the new
    // one or a hit would be credited to the source.
    if (e->detailSkin)
        e->detailSkin->SetOwnerHandle(h);
    if (e->coarseSkin)
        e->coarseSkin->SetOwnerHandle(h);
    e->handle = h;
    e->prototype = false;
    e->player = newPlayer;
    TextCut::copy(e->instanceName, sizeof e->instanceName, newInstanceName);
    e->initBodyPosition(position, orientation, velocity, rotation);
    // Must follow initBodyPosition, which scales the bone by protoScaling alone. With protoScaling
    // 2 and an instance factor of 1.5, the bone, the radius and the skins now get 3.
    e->setInstScaling(newInstScaling);
    if (e->specific) {
        // A result of -1 is success; zero or more means bad parameters. The user is told, but the
        // entity is still returned and lives on with what it has.
        const int bad = e->specific->initInstance(instanceParams);
        if (bad >= 0) {
            char text[NAME_SIZE + 64];
            std::snprintf(text, sizeof text, "Couldn't initialize instance %s", e->instanceName);
            platform::showMessageBox(text, "Error spawning entity", MB_OK);
        }
    }
    return e;
}

// Keeps pose equal to the body's physics object 0, so body should be changed through here. The
// former body is not deleted: that is up to the caller.
void Entity::setBody(Body* b) {
    body = b;
    pose = b ? b->getPhysicsObject(0) : nullptr;
}

bool Entity::loadBody(bool loadGraphics) {
    // The body file is the folder's last element plus ".body".
    char folder[PATH_SIZE];
    TextCut::copy(folder, sizeof folder, bodyPath);
    std::size_t n = std::strlen(folder);
    // The path "ships/fighter/" becomes the folder "ships/fighter" and the file "fighter.body". A
    // path made up of separators alone ends up empty and fails below.
    while (n > 0 && (folder[n - 1] == '/' || folder[n - 1] == '\\'))
        folder[--n] = 0;
    const char* last = folder;
    for (const char* c = folder; *c; ++c)
        if (*c == '/' || *c == '\\')
            last = c + 1;
    if (!*last)
        return false;
    char file[PATH_SIZE + 8];
    std::snprintf(file, sizeof file, "%s.body", last);
    setBody(Body::loadBody(folder, file, loadGraphics));
    return body != nullptr;
}

void Entity::initBodyPosition(const float* position, const Quaternion* orientation, const float* velocity,
                              const float* rotation) {
    if (!body)
        return;
    // Null arguments stand for the origin, no motion and the identity orientation.
    static const float zero[3] = {0, 0, 0};
    const Quaternion identity;
    const float* pos = position ? position : zero;
    const Quaternion& q = orientation ? *orientation : identity;
    if (TickPhysicsObject* po = body->getPhysicsObject(0)) {
        po->set(pos, velocity ? velocity : zero, &q, rotation ? rotation : zero, 1.0f);
        if (Bone* b = body->getBone(0)) {
            b->set(po);
            // The scale is put in each of the bone's three records, so none of them keeps an older
            // size.
            const float s[3] = {protoScaling, protoScaling, protoScaling};
            for (int record = 0; record < 3; ++record)
                b->setScaling(s, record);
        }
    }
    body->move();
    body->advance();
    body->move();
    body->advance();
    body->move();
    placeSkins(pos, q);
}

// Collision tags decide the detail skin when there are any, whatever the collision type. Without
// tags it is one round volume of the body's radius, and NOT_COLLIDABLE and MOVING_POINT entities
// get no skin. Sizes are unscaled here; placeSkins and setSkinScales bring in the scaling.
void Entity::buildSkins(const Entity& proto) {
    const int collisionTagCount = collisionTags.size();
    if (collisionTagCount == 0 && collisionType != NOT_COLLIDABLE && collisionType != MOVING_POINT) {
        const float r = proto.body ? proto.body->getRadius() : radius;
        detailSkin = new MCollisionSkin(handle, CS_DETAIL);
        detailSkin->AddChild(new MEllipsoid(MVector3(r, r, r)));
    } else if (collisionTagCount > 0) {
        detailSkin = new MCollisionSkin(handle, CS_DETAIL);
        for (int i = 0; i < collisionTagCount; ++i) {
            const CollisionTag& ct = collisionTags[i];
            MVolume* v;
            if (ct.shape == CollisionTag::BOX)
                v = new MBox(MVector3(-ct.sx, -ct.sy, -ct.sz), MVector3(ct.sx, ct.sy, ct.sz));
            else
                v = new MEllipsoid(MVector3(ct.sx, ct.sy, ct.sz));
            // The volume keeps the address of this entity's own list entry, which does not move
            // when more tags are added.
            if (ct.tag)
                v->SetOwnerTag(&collisionTags[i]);
            detailSkin->AddChild(v);
        }
    }
    if (detailSkin) {
        // The coarse sphere takes the larger horizontal radius for a ship and the smaller one
        // otherwise: x 4 and z 9 give 9 for a ship, else 4. The height does not count.
        const MVector3& e = detailSkin->Ellipsoid()->GetRadius();
        const float r = type == EntityType::SHIP ? std::max(e.x, e.z) : std::min(e.x, e.z);
        coarseSkin = new MCollisionSkin(handle, CS_COARSE);
        coarseSkin->AddChild(new MSphere(r));
    }
}

void Entity::placeSkins(const float* position, const Quaternion& orientation) {
    // During clone() this is still the source's instance factor; setInstScaling, called right
    // after, gives the skins the new one.
    const float s = instScaling * protoScaling;
    for (MCollisionSkin* skin : {detailSkin.get(), coarseSkin.get()}) {
        if (!skin)
            continue;
        skin->Initialize(MQuat(orientation), MVector3(position), MVector3(s, s, s));
        skin->Update();
        skin->Advance();
        skin->Advance();
    }
}

// ---- simple accessors ----

void Entity::setPlayer(int newPlayer) {
    // Naming the present player again is no change of owner: neither the tick nor the world's flag
    // is touched.
    if (newPlayer == player)
        return;
    player = newPlayer;
    lastOwnerChangeTick = SimClock::tickCount();
    if (World* w = World::current())
        w->setOwnerChanged();
}

namespace {

// The grade of every player the list does not hold, compared by its bits.
const uint32_t FULL_GRADE = 0x3f800000u;

// 0x3f800000 is the bit pattern of 1.0f, so just that exact value counts as full; a grade a hair
// below it is stored.
bool fullGrade(float value) {
    return FloatBits::of(value) == FULL_GRADE;
}

} // namespace

float Entity::getVisibility(int forPlayer) const {
    // A player out of range gets 0, whereas a valid player beyond the end of the list gets the
    // full grade of 1.
    if (forPlayer < 0 || forPlayer >= MAX_PLAYERS)
        return 0.0f;
    return std::size_t(forPlayer) < visibility.size() ? visibility[std::size_t(forPlayer)] : 1.0f;
}

void Entity::setVisibility(int forPlayer, float value) {
    if (forPlayer < 0 || forPlayer >= MAX_PLAYERS)
        return;
    // A full grade beyond the end is what a reader gets anyway, so the list need not grow. Setting
    // player 2 to 0.5 on an empty list makes it {1, 1, 0.5}.
    if (std::size_t(forPlayer) >= visibility.size()) {
        if (fullGrade(value))
            return;
        visibility.resize(std::size_t(forPlayer) + 1, 1.0f);
    }
    visibility[std::size_t(forPlayer)] = value;
}

void Entity::getVisibilities(float* grades) const {
    for (int p = 0; p < MAX_PLAYERS; ++p)
        grades[p] = std::size_t(p) < visibility.size() ? visibility[std::size_t(p)] : 1.0f;
}

void Entity::setVisibilities(const float* grades) {
    // grades must hold MAX_PLAYERS values. Full grades at the end are cut off: a list ending in
    // 0.5, 1, 1 is stored up to the 0.5.
    int n = MAX_PLAYERS;
    while (n > 0 && fullGrade(grades[n - 1]))
        --n;
    visibility.assign(grades, grades + n);
}

void Entity::setInstanceName(const char* name) {
    TextCut::copy(instanceName, sizeof instanceName, name);
}

TagLink* Entity::getTagLink(int i) {
    return i >= 0 && i < getTagLinkCount() ? &tagLinks[std::size_t(i)] : nullptr;
}

bool Entity::addTagLink(const TagLink& link) {
    if (getTagLinkCount() >= MAX_TAG_LINKS)
        return false;
    tagLinks.push_back(link);
    return true;
}

CollisionTag* Entity::getCollisionTag(int i) {
    return i >= 0 && i < collisionTags.size() ? &collisionTags[i] : nullptr;
}

// Skins that are already built gain no volume for the new tag; buildSkins reads the list when a
// copy is made.
bool Entity::addCollisionTag(const CollisionTag& tag) {
    if (collisionTags.size() >= MAX_COLLISION_TAGS)
        return false;
    collisionTags.add(tag);
    return true;
}

// ---- motion queries ----

namespace {
// A missing record yields zeros.
void recordVector(const TickPhysicsObject* po, int s, float* out, void (PhysicsObject::*get)(float*) const) {
    const PhysicsObject* r = po->getRecord(s);
    if (r)
        (r->*get)(out);
    else
        out[0] = out[1] = out[2] = 0;
}
} // namespace

// The three vector queries leave out unwritten when there is no body or s is not 0, 1 or 2, so a
// caller that may meet this sets out beforehand, as distanceTo does.
void Entity::getPosition(float* out, int s) const {
    TickPhysicsObject* po = pose;
    if (!out || !po || s < 0 || s > 2)
        return;
    recordVector(po, s, out, &PhysicsObject::getPosition);
}

void Entity::getVelocity(float* out, int s) const {
    TickPhysicsObject* po = pose;
    if (!out || !po || s < 0 || s > 2)
        return;
    recordVector(po, s, out, &PhysicsObject::getVelocity);
}

void Entity::getRotation(float* out, int s) const {
    TickPhysicsObject* po = pose;
    if (!out || !po || s < 0 || s > 2)
        return;
    recordVector(po, s, out, &PhysicsObject::getRotation);
}

const Quaternion* Entity::getOrientation(int s) const {
    TickPhysicsObject* po = pose;
    if (!po)
        return nullptr;
    // An s other than 0 or 2 reads record 1 here, while the vector queries refuse one that is out
    // of range.
    return &po->getOrientation(s == 0 || s == 2 ? s : 1);
}

void Entity::interpPosition(float* out) const {
    if (TickPhysicsObject* po = pose; po && out)
        po->interpPosition(out);
}

void Entity::interpVelocity(float* out) const {
    if (TickPhysicsObject* po = pose; po && out)
        po->interpVelocity(out);
}

void Entity::interpRotation(float* out) const {
    if (TickPhysicsObject* po = pose; po && out)
        po->interpRotation(out);
}

void Entity::interpOrientation(float* out) const {
    if (TickPhysicsObject* po = pose; po && out)
        po->interpOrientation(out);
}

Quaternion Entity::interpOrientation() const {
    TickPhysicsObject* po = pose;
    return po ? po->interpOrientation() : Quaternion();
}

const Bounds* Entity::getBounds() const {
    // Null without a graphics object, in which case collidesWith falls back to a round volume of
    // the entity's radius.
    if (!body || body->getNumGraphObjs() <= 0)
        return nullptr;
    const GraphicsObject* g = body->getGraphicsObject(0);
    return g ? g->getBounds() : nullptr;
}

float Entity::distanceTo(const Entity* other) const {
    // The zeros stay where there is no other entity or no body, so such a side counts as lying at
    // the origin.
    float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    getPosition(a, 1);
    if (other)
        other->getPosition(b, 1);
    return length3(a, b);
}

void Entity::SetEntityVisible(bool visible) {
    if (!body)
        return;
    // Switches the body's graphics objects; the entity's own drawable flag stays as it is.
    for (int i = 0; i < body->getNumGraphObjs(); ++i)
        if (GraphicsObject* g = body->getGraphicsObject(i))
            g->setDrawable(visible);
}

// ---- components ----

bool Entity::setSpecific(const char* className, SpecificParams* params) {
    // The old component goes before the new one is made, so a failure leaves none. A null class
    // name returns false here, while the two script setters take it as a plain removal and return
    // true.
    delete specific;
    specific = nullptr;
    if (!className)
        return false;
    SpecificParams local;
    if (!params)
        params = &local;
    // Written into the caller's record as well, since the create function takes its owner from
    // there.
    params->entity = this;
    // The cast from a void pointer checks nothing, so the parent name passed to createAs has to
    // match the type cast to.
    specific = static_cast<SpecificEntity*>(
        ObjectFactory::instance()->createAs(className, "SpecificEntity", params));
    specificClass.set(specific ? className : "", CLASS_NAME_SIZE);
    return specific != nullptr;
}

bool Entity::setAiScript(const char* className, SpecificParams* params) {
    delete aiScript;
    aiScript = nullptr;
    if (!className)
        return true;
    AIScriptParams record;
    record.entity = this;
    record.params = params;
    aiScript = static_cast<AIScript*>(ObjectFactory::instance()->createAs(className, "AIScript", &record));
    aiScriptClass.set(aiScript ? className : "", CLASS_NAME_SIZE);
    return aiScript != nullptr;
}

bool Entity::setPhysicsScript(int physicsObject, const char* className, File* stateFile) {
    delete physicsScript;
    physicsScript = nullptr;
    if (!className)
        return true;
    PhysicsScriptParams record;
    record.stateFile = stateFile;
    record.entity = this;
    // Without a body the script is still made, with a null physics object in its record.
    record.physicsObject = body ? body->getPhysicsObject(physicsObject) : nullptr;
    physicsScript =
        static_cast<PhysicsScript*>(ObjectFactory::instance()->createAs(className, "PhysicsScript", &record));
    physicsScriptClass.set(physicsScript ? className : "", CLASS_NAME_SIZE);
    return physicsScript != nullptr;
}

// ---- sounds ----

Handle Entity::playSound(int soundId) {
    SoundManager* sm = soundManager();
    if (!sm)
        return Handle();
    Handle h = sm->play(soundId);
    // A dummy handle stands for no sound and is not listed. Listed sounds follow the body in
    // advanceSounds and are stopped along with the entity.
    if (!h.isDummy())
        this->sounds.add(h);
    return h;
}

void Entity::stopSound(const Handle& sound) {
    if (SoundManager* sm = soundManager())
        sm->stop(sound);
    this->sounds.remove(sound, false);
}

void Entity::stopAllSounds() {
    SoundManager* sm = soundManager();
    for (int i = 0; i < this->sounds.getSize(); ++i)
        if (sm)
            sm->stop(this->sounds[i]);
    this->sounds.clear();
}

void Entity::advanceSounds() {
    SoundManager* sm = soundManager();
    if (!sm) {
        this->sounds.clear();
        return;
    }
    // The list is built anew from the sounds the manager still knows, which drops the ended ones.
    // Those left take position and velocity from record 1; without a body they stay where they
    // are.
    Collection<Handle> playing;
    for (int i = 0; i < this->sounds.getSize(); ++i) {
        const Handle h = this->sounds[i];
        if (!sm->getPlayingSound(h))
            continue;
        playing.add(h);
        if (body) {
            float p[3], v[3];
            getPosition(p, 1);
            getVelocity(v, 1);
            sm->setPosition(h, p);
            sm->setVelocity(h, v);
        }
    }
    this->sounds = playing;
}

// ---- effects ----

int Entity::addEffect(Effect* effect) {
    if (!effect)
        return -1;
    // The entity owns the effect from here on, and deleteEffect frees it. Numbers come from a
    // counter that only rises, so a removed effect's number is not given out again.
    effect->owner = this;
    effect->number = nextEffectNumber++;
    effects.add(effect);
    int32_t agedBy = 0, steps = 0;
    // The largest values seen are kept even after their effect is gone; shutDownAllEffects works
    // out the end of the fade from them.
    if (effect->fadeRule(agedBy, steps)) {
        fadeAgedBy = std::max(fadeAgedBy, agedBy);
        fadeSteps = std::max(fadeSteps, steps);
    }
    if (!editMode() && effect->objective && !prototype && addObjectiveSignal)
        addObjectiveSignal(handle, effect->number);
    return effect->number;
}

Effect* Entity::getEffect(int number) const {
    for (int i = 0; i < effects.getSize(); ++i)
        if (effects[i]->number == number)
            return effects[i];
    return nullptr;
}

void Entity::deleteEffect(int i) {
    Effect* e = effects[i];
    // Mirrors the conditions in addEffect: prototypes and edit mode send no objective signals. It
    // must come before the delete, as it reads the effect's number.
    if (!editMode() && e->objective && !prototype && removeObjectiveSignal)
        removeObjectiveSignal(e->number);
    effects.remove(e, false);
    delete e;
}

void Entity::removeEffect(int number) {
    for (int i = 0; i < effects.getSize();) {
        // The index stays after a deletion, because another effect may now stand in that place.
        if (effects[i]->number == number)
            deleteEffect(i);
        else
            ++i;
    }
}

void Entity::removeAllEffects() {
    while (effects.getSize() > 0)
        deleteEffect(0);
    effects.clear();
}

bool Entity::effectsEnded() const {
    // An unfinished effect with a negative end tick has no end in sight, so the entity's effects
    // cannot be called ended.
    for (int i = 0; i < effects.getSize(); ++i)
        if (effects[i]->state != Effect::FINISHED && effects[i]->endTick() < 0)
            return false;
    // The fade ends in the effects' step of its last tick.
    return nextEffectsStep() > fadeEnd;
}

int32_t Entity::nextEffectsStep() const {
    const int32_t now = SimClock::tickCount();
    // moveSpecific stamps effectsStepped, so a stamp equal to now means this tick's step has
    // already begun and the next one belongs to the following tick.
    return effectsStepped == now ? now + 1 : now;
}

void Entity::shutDownAllEffects() {
    for (int i = 0; i < effects.getSize(); ++i) {
        Effect* e = effects[i];
        if (!editMode() && e->objective && !prototype && removeObjectiveSignal)
            removeObjectiveSignal(e->number);
        e->shutDown();
    }
    // Taking the maximum keeps a second call from cutting short a fade that ends later.
    if (fadeSteps > 0)
        fadeEnd = std::max(fadeEnd, fadeEndOf(nextEffectsStep(), fadeAgedBy, fadeSteps));
}

// ---- messages ----

void Entity::receiveMessage(Message* m) {
    // The entity takes over the message: it is deleted at once when none are accepted, otherwise
    // by clearMessages or freeMessages.
    if (!m)
        return;
    if (!acceptMessages) {
        delete m;
        return;
    }
    // Before the first message due at or after it: among equal ticks the
    // newest comes first.
    Message** at = &messages;
    // at points at a link rather than at a message, so an insertion at the head needs no case of
    // its own.
    while (*at && (*at)->tickNo < m->tickNo)
        at = &(*at)->next;
    m->next = *at;
    *at = m;
    ++numMessages;
}

int Entity::getNumMessages(int ticksAhead) const {
    const int now = SimClock::tickCount();
    int n = 0;
    // At tick 100 with ticksAhead 5, messages due from 100 to 105 count; overdue ones do not.
    for (const Message* m = messages; m; m = m->next)
        if (m->tickNo >= now && m->tickNo - now <= ticksAhead)
            ++n;
    return n;
}

void Entity::clearMessages() {
    // Most entities hold no message: no clock to read.
    if (!messages)
        return;
    const int now = SimClock::tickCount();
    // Relies on the order by tick: the first message due later ends the loop. Messages due in this
    // very tick go too, so the components must have read them earlier in behave.
    while (messages && messages->tickNo <= now) {
        Message* m = messages;
        messages = m->next;
        m->next = nullptr;
        delete m;
        --numMessages;
    }
}

void Entity::setMessages(Message* head) {
    // The former list is not freed here, so the caller must have dealt with it. The new one has to
    // be in tick order, which receiveMessage and clearMessages rely on.
    messages = head;
    numMessages = 0;
    for (const Message* m = messages; m; m = m->next)
        ++numMessages;
}

void Entity::freeMessages() {
    while (messages) {
        Message* m = messages;
        messages = m->next;
        delete m;
    }
    numMessages = 0;
}

int Entity::pollEvent(int eventId, void* a, void* b) {
    return specific ? specific->pollEvent(eventId, a, b) : 0;
}

// ---- per-tick steps ----

void Entity::defaultMotion() {
    // Uniform motion for an entity that nothing else moves: velocity and rotation carry over, and
    // the position gains velocity times tick length. A velocity of 20 and a tick of 0.1 move it by
    // 2.
    TickPhysicsObject* po = pose;
    if (!po)
        return;
    const PhysicsObject* cur = po->getRecord(1);
    // Without a current record the motion starts from record 0.
    if (!cur)
        cur = po->getRecord(0);
    PhysicsObject* next = po->getRecord(2);
    if (!cur || !next)
        return;
    const float t = SimClock::tickLength();
    float p[3], v[3], w[3];
    cur->getPosition(p);
    cur->getVelocity(v);
    cur->getRotation(w);
    const Quaternion q = cur->getOrientation();
    for (int i = 0; i < 3; ++i) {
        next->velocity[i] = v[i];
        next->position[i] = p[i] + t * v[i];
        next->rotation[i] = w[i];
    }
    // turned begins as this tick's turn and then takes in the present orientation. A quaternion
    // product depends on the order of its factors, so the two must not be swapped.
    Quaternion turned(t * w[0], t * w[1], t * w[2]);
    turned.mul(q);
    next->orientation = turned;
}

void Entity::move() {
    if (!body)
        return;
    World* w = hasTrajectory() ? World::current() : nullptr;
    // The link may outlive the trajectory: only a resolving one places us.
    Entity* path = w ? w->getEntity(trajectory) : nullptr;
    // One source moves the entity per tick: a trajectory that resolves comes before the physics
    // script, and the script before the default motion.
    if (path && followTrajectory)
        followTrajectory(path, this, trajectoryOffset, trajectoryOrientation);
    else if (physicsScript)
        physicsScript->advance();
    else
        defaultMotion();
    body->move();
}

void Entity::moveSpecific() {
    if (!body)
        return;
    if (specific)
        specific->moveSpecific();
    // Stamped before the loop, so an effect shut down from within its own simulate already counts
    // from the next tick.
    effectsStepped = SimClock::tickCount();
    for (int i = 0; i < effects.getSize();) {
        Effect* e = effects[i];
        e->simulate();
        if (e->state == Effect::FINISHED)
            deleteEffect(i);
        else
            ++i;
    }
    // Needs move() to have run in this tick, since the skins are taken to record 2, which it
    // fills.
    TickPhysicsObject* po = pose;
    if (!po)
        return;
    float p[3];
    getPosition(p, 2);
    const MQuat q(po->getOrientation(2));
    MOcTree* tree = octree();
    // Both skins follow the body's next state; a skin that moved is entered
    // into the octree again.
    for (const MSmartPtr<MCollisionSkin>* skin : {&detailSkin, &coarseSkin}) {
        if (!*skin)
            continue;
        (*skin)->SetTransform(q, MVector3(p));
        (*skin)->Update();
        if (tree && (*skin)->IsMoved(tree))
            tree->AddUpdatedBody(*skin);
    }
}

void Entity::behave() {
    // The kind's update comes before the script, so think sees its results. Messages are cleared
    // last, which lets both read those due in this tick.
    if (specific)
        specific->update();
    if (aiScript) {
        if (firstBehave)
            aiScript->start();
        aiScript->think();
    }
    clearMessages();
    // Falls even when there is no AI script, so one attached after the first phase gets think
    // without start.
    firstBehave = false;
}

void Entity::advance() {
    if (detailSkin)
        detailSkin->Advance();
    if (coarseSkin)
        coarseSkin->Advance();
    // An effect the rules stopped goes (what it shows ran in present).
    for (int i = 0; i < effects.getSize();) {
        if (effects[i]->state == Effect::FINISHED)
            deleteEffect(i);
        else
            ++i;
    }
    // The body steps before the kind and the sounds, since advanceSounds reads record 1 and should
    // find the new state there.
    if (body)
        body->advance();
    if (specific)
        specific->advance();
    // Most entities play nothing: no list to rebuild.
    if (this->sounds.getSize() != 0)
        advanceSounds();
}

void Entity::present() {
    if (specific)
        specific->present();
    // A finished effect is not deleted here; moveSpecific and advance do that, so the loop can
    // simply count up.
    for (int i = 0; i < effects.getSize(); ++i) {
        Effect* e = effects[i];
        e->move();
        e->advance();
    }
}

void Entity::prefetchSkins(int part) const {
    if (detailSkin)
        detailSkin->Prefetch(part);
    if (coarseSkin)
        coarseSkin->Prefetch(part);
}

void Entity::display() {
    if (physicsScript)
        physicsScript->display();
}

// ---- scaling ----

void Entity::setBoneScale(float s) {
    // Scales bone 0 alone and sets its next scale, not the present one.
    if (Bone* b = body ? body->getBone(0) : nullptr) {
        const float v[3] = {s, s, s};
        b->setNextScale(v);
    }
}

void Entity::setSkinScales(float s) {
    if (detailSkin)
        detailSkin->SetScale(MVector3(s, s, s));
    // The coarse skin stops shrinking at MIN_COARSE_SCALE, while the detail skin takes the true
    // scale.
    const float c = std::max(s, MIN_COARSE_SCALE);
    if (coarseSkin)
        coarseSkin->SetScale(MVector3(c, c, c));
}

void Entity::setProtoScaling(float p) {
    protoScaling = p;
    if (!body)
        return;
    // The tag radii are left as they were; setInstScaling is the one that works them out again.
    radius = body->getRadius() * p * instScaling;
    setBoneScale(p * instScaling);
    setSkinScales(instScaling * p);
}

void Entity::recomputeTagRadii() {
    // Sets the size of the spheres tagCollision tests: one for each tag of the kind's current set,
    // and a common one around the entity that is tested first. A set of -1 counts no tags, and
    // collidesWith then uses the ellipsoid.
    const int set = specific ? specific->getCollisionTagSet() : -1;
    int k = 0;
    float largest = 0;
    for (std::size_t i = 0; i < tagLinks.size() && set != -1; ++i) {
        const TagLink& l = tagLinks[i];
        if (!l.tag || l.tagSet != set)
            continue;
        ++k;
        float local[3];
        l.tag->getPosition(local);
        // Takes the largest single coordinate, not the distance from the centre. Tag positions are
        // unscaled, hence the two scalings below.
        for (float c : local)
            largest = std::max(largest, std::fabs(c));
    }
    commonTagCollisonRadius = protoScaling * instScaling * largest;
    // Fewer than two tags give no tag spheres; -1 tells collidesWith so.
    if (k < 2) {
        tagCollisionRadius = -1.0f;
        return;
    }
    // The k spheres together have a fourteenth of the volume of the entity's sphere. Radius 10
    // with 4 tags gives the cube root of 1000 / 56, about 2.61; with a largest coordinate of 5 at
    // scale 1, the common radius becomes about 5 + 5.23 = 10.23.
    tagCollisionRadius = MMath::cbrt(radius * radius * radius / (14.0f * float(k)));
    commonTagCollisonRadius += 2 * tagCollisionRadius;
}

void Entity::setInstScaling(float i) {
    instScaling = i;
    if (!body)
        return;
    radius = body->getRadius() * protoScaling * i;
    setBoneScale(protoScaling * i);
    // Must come after the radius is set, because the size of the tag spheres is derived from it.
    recomputeTagRadii();
    setSkinScales(protoScaling * i);
}

void Entity::scale(float factor) {
    // The factor is not stored, so calls do not add up: with scalings 2 and 0.5, calling
    // scale(0.3) twice gives 0.3 both times. A later setInstScaling replaces it. The floor of 0.01
    // keeps the size from reaching zero.
    const float total = std::max(instScaling * protoScaling * factor, 0.01f);
    if (!body)
        return;
    radius = body->getRadius() * total;
    setBoneScale(total);
    setSkinScales(total);
}

// ---- collision ----

bool Entity::tagCollision(Entity* other, const float* from, const float* to, float* hitPoint) {
    float centre[3];
    other->getPosition(centre, 2);
    // The common sphere is tested first, so a path that misses it costs no tag transforms.
    if (!segmentHits(sphereAt(centre, other->commonTagCollisonRadius), from, to, nullptr))
        return false;
    const int set = other->specific ? other->specific->getCollisionTagSet() : -1;
    bool hit = false;
    for (const TagLink& l : other->tagLinks) {
        if (!l.enabled || l.tagSet != set || !l.tag)
            continue;
        float at[3];
        // The tag's place is taken at record 2, like the centre above; a tag that yields none is
        // passed over.
        if (!l.tag->transform(at, nullptr, 2))
            continue;
        float dist = FLT_MAX;
        if (segmentHits(sphereAt(at, other->tagCollisionRadius), from, to, hitPoint, &dist)) {
            hit = true;
            // At distance 0 the contact lies at the start of the path; no other tag could be met
            // sooner, so the search ends.
            if (dist == 0)
                return true;
        }
    }
    return hit;
}

bool Entity::collidesWith(Entity* other, float* hitPoint) {
    // The test depends on the pair of collision types, with this entity's first. Pairs that are
    // not handled below, such as two moving points, do not collide.
    if (!other || !body || !other->body || !isCollidable() || !other->isCollidable())
        return false;
    float p[3], q[3], pFrom[3], qFrom[3];
    getPosition(p, 2);
    other->getPosition(q, 2);
    getPosition(pFrom, 1);
    other->getPosition(qFrom, 1);
    // Preset to this entity's next position, which stands wherever the chosen test reports no
    // contact point.
    if (hitPoint)
        std::memcpy(hitPoint, p, sizeof p);
    const float r = radius, ro = other->radius;
    auto spheres = [&]() {
        // Compares the next positions alone: radii of 3 and 4 collide at a distance of 7 or less.
        const float d = length3(p, q);
        return d <= r + ro;
    };
    // The ellipsoid of a type-3 entity: its bounds' radii at its scaling.
    auto ellipsoidOf = [](const Entity* e, const float* at) {
        MVector3 radii(e->radius, e->radius, e->radius);
        if (const Bounds* b = e->getBounds()) {
            float rx, ry, rz;
            b->getRadii(&rx, &ry, &rz);
            const float s = e->instScaling * e->protoScaling;
            radii = MVector3(rx * s, ry * s, rz * s);
        }
        const Quaternion* o = e->getOrientation(2);
        return ellipsoidAt(at, o ? *o : Quaternion(), radii);
    };
    const int a = collisionType, b = other->collisionType;
    // Between two solid entities an ellipsoid counts as a sphere of its radius.
    if ((a == SPHERE || a == ELLIPSOID) && (b == SPHERE || b == ELLIPSOID))
        return spheres();
    if (a == SPHERE && b == MOVING_POINT) {
        const MSphere s = sphereAt(p, r);
        // For a radius of 8, a step under 4 can be judged by its end point. A longer one could
        // pass through the sphere between two ticks, so its whole path is tested.
        if (length3(qFrom, q) < r * 0.5f)
            return s.PointIn(MVector3(q)) != 0;
        return segmentHits(ellipsoidAt(p, Quaternion(), MVector3(r, r, r)), qFrom, q, hitPoint);
    }
    if (a == MOVING_POINT && b == SPHERE) {
        if (length3(pFrom, p) < ro * 0.5f)
            return sphereAt(q, ro).PointIn(MVector3(p)) != 0;
        // No contact is asked for here, so hitPoint keeps the end of this entity's own path.
        return segmentHits(ellipsoidAt(q, Quaternion(), MVector3(ro, ro, ro)), pFrom, p, nullptr);
    }
    if (a == ELLIPSOID && b == MOVING_POINT)
        return movingPointHits(ellipsoidOf(this, p), qFrom, q, r, nullptr);
    if (a == MOVING_POINT && b == ELLIPSOID) {
        // The detail skin is the first choice for a shot against an ellipsoid entity, then the tag
        // spheres, then the ellipsoid of the bounds.
        if (MCollisionSkin* skin = other->detailSkin.get()) {
            // A point that has hardly moved gives a segment with no usable direction, so its
            // position alone is tested.
            if (length3(pFrom, p) < 1e-6f)
                return skin->PointIn(MVector3(p)) != 0;
            return segmentHits(*skin, pFrom, p, hitPoint);
        }
        const int set = other->specific ? other->specific->getCollisionTagSet() : -1;
        // Taken when the kind names no tag set or recomputeTagRadii found fewer than two tags.
        if (set == -1 || other->tagCollisionRadius == -1.0f)
            return movingPointHits(ellipsoidOf(other, q), pFrom, p, ro, hitPoint);
        return tagCollision(other, pFrom, p, hitPoint);
    }
    return false;
}

// ---- trajectory ----

void Entity::setTrajectory(const Handle& trajectoryEntity, const float* origin) {
    trajectory = trajectoryEntity;
    float p[3] = {0, 0, 0};
    getPosition(p, 1);
    // Keeps the offset from origin at the moment of attaching, which move() hands to the
    // trajectory hook each tick. An entity at (10, 0, 5) with origin (4, 0, 5) keeps (6, 0, 0); a
    // null origin keeps the full position.
    for (int i = 0; i < 3; ++i)
        trajectoryOffset[i] = p[i] - (origin ? origin[i] : 0.0f);
    const Quaternion* q = getOrientation(1);
    trajectoryOrientation = q ? *q : Quaternion();
}
