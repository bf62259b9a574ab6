/*
 * Animates a talking figure on three separate tracks: skeletal animations that lead from pose to
 * pose, mesh animations of the face, and eye bones turned to a target. Animation records are built
 * once from the skeletal animation type, by matching the character's folder, and clones share
 * them. Each update checks whether the body animation has run out, then starts the queued one or
 * picks a follow-up, redirects the eyes and restarts an idle face. A request for an animation may
 * put a transition in front of it, and the play id it returns covers both.
 */
#include "entities/Character.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "foundation/TextCut.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "graphics/AnimationController.h"
#include "graphics/GraphicsObject.h"
#include "graphics/anim/SkeletalAnimation.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "script/Type.h"
#include "core/GameState.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"
#include "world/World.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Null is taken as an empty string. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
std::string lower(const char* s) {
    std::string out(s ? s : "");
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string clip(const std::string& s, std::size_t n) {
    return s.size() > n ? s.substr(0, n) : s;
}

// The configuration's text of that key; a missing key reads as empty and is
// logged once for each key.
std::string configText(const char* key, bool& logged) {
    Framework* f = Framework::framework;
    CfgVar* v = f && f->config ? f->config->get(key) : nullptr;
    if (!v) {
        if (!logged && f && f->log)
            f->log->append("Character: no \"%s\" in the configuration, taken as empty\n", key);
        // Set even when there was no log to write to, so the message is then dropped and not tried
        // again.
        logged = true;
        return "";
    }
    return v->getString();
}

} // namespace

Random& Character::facialRandom() {
    // One generator with a fixed seed serves all characters, so their face choices draw from the
    // same sequence.
    static Random random(0xface5);
    return random;
}

void* Character::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    // A definition file is required although createFromDef reads nothing from it; the name and the
    // animations come from the body.
    if (!p || !p->entity || !p->definitionFile)
        return nullptr;
    return static_cast<SpecificEntity*>(createFromDef(p->entity, p->definitionFile));
}

Character* Character::of(Entity* e) {
    SpecificEntity* s = e ? e->getSpecific() : nullptr;
    // The kind bit set in the constructor is what makes the downcast valid; any other specific
    // entity gives null.
    return s && (s->kinds & KIND) ? static_cast<Character*>(s) : nullptr;
}

Character::Character(Entity* owner) : SpecificEntity(owner) {
    kinds |= KIND;
}

Character* Character::createFromDef(Entity* owner, File*) {
    Character* c = new Character(owner);
    const char* path = owner ? owner->getBodyPath() : "";
    const std::string body = lower(path);
    // The name is the folder below "characters", in lower case: models/Characters/Guard/guard.bod
    // gives "guard". Without that folder the name stays empty and no skeletal animation is
    // collected.
    const std::size_t at = body.find("characters");
    if (at != std::string::npos) {
        std::string rest = body.substr(at + std::strlen("characters"));
        while (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
            rest.erase(0, 1);
        const std::size_t end = rest.find_first_of("/\\");
        TextCut::copy(c->name, sizeof c->name,
                      (end == std::string::npos ? rest : rest.substr(0, end)).c_str());
    }
    // The poses run in the tick on every machine, drawn or not, so the
    // skeletal animations are there without the graphics. Loading the
    // graphics later appends a second, never played set; lookups by name
    // find this one.
    if (Body* body = owner ? owner->getBody() : nullptr; body && body->getNumSkelAnims() == 0)
        body->loadAllAnimations(body->getFolder(), "");
    // Needs the name found above and the body's animations already loaded, since it looks up their
    // indices.
    c->fillAnimInfo();
    c->findFacialVariants();
    return c;
}

Character::~Character() {
    // Clones only borrow the records, so just the object that made them deletes them, and not in
    // edit mode.
    if (ownsAnimations && !(Framework::framework && Framework::framework->getEditMode()))
        for (AnimInfo* a : animations)
            delete a;
}

SpecificEntity* Character::clone(Entity* newEntity) {
    Character* c = new Character(newEntity);
    // The animations vector copied below holds pointers to the same records, so the copy must not
    // delete them.
    c->ownsAnimations = false;
    c->morphing = morphing;
    std::memcpy(c->name, name, sizeof name);
    c->lookMode = lookMode;
    c->lookTarget = lookTarget;
    std::memcpy(c->lookPoint, lookPoint, sizeof lookPoint);
    c->poses = poses;
    c->animations = animations;
    c->currentAnim = currentAnim;
    c->queuedAnim = queuedAnim;
    // The copy continues the play id numbering where this object stands, along with the current
    // and queued animation.
    c->playId = playId;
    c->queuedPlayId = queuedPlayId;
    c->nextPlayId = nextPlayId;
    c->talking = talking;
    std::memcpy(c->mood, mood, sizeof mood);
    c->talkVariants = talkVariants;
    c->silentVariants = silentVariants;
    Body* body = newEntity ? newEntity->getBody() : nullptr;
    // The index is looked up by name in the new body and written to the shared record, so this
    // object and its other clones read the new value too. Without a body it becomes -1.
    for (AnimInfo* a : c->animations)
        a->bodyAnimIndex = body ? body->getSkelAnimId(a->name.c_str()) : -1;
    return c;
}

void Character::touchPrototype() {
    if (entity && entity->isPrototype())
        entity->makePrototypePinned();
}

// A pose is known by its position in the list. Case is ignored, and -1 means the pose is unknown.
int Character::findPose(const char* pose) const {
    for (std::size_t i = 0; i < poses.size(); ++i)
        if (LineTokens::sameNoCase(poses[i].c_str(), pose))
            return int(i);
    return -1;
}

// For example, t_normal_sit_fast_2 is a transition from pose normal to pose sit with the label
// fast and the rest 2, while s_normal_casual is a state in pose normal with the label casual and
// an empty rest.
bool Character::parseAnimName(const char* animName, AnimInfo& out) {
    if (!animName || !animName[0] || animName[1] != '_')
        return false;
    const char k = animName[0];
    const int kind = k == 's' ? STATE : k == 'a' ? ACTION : k == 't' ? TRANSITION : -1;
    if (kind < 0)
        return false;
    // The parts up to the label; the rest keeps its own underscores.
    std::string text(animName + 2);
    const int fixedParts = kind == TRANSITION ? 2 : 1;
    std::string part[2];
    // Cuts off one pose for a state or action and two for a transition. A transition that ends
    // after its first pose fails here; one that ends after its second passes, since its label may
    // be empty.
    for (int i = 0; i < fixedParts; ++i) {
        const std::size_t cut = text.find('_');
        part[i] = text.substr(0, cut);
        text = cut == std::string::npos ? "" : text.substr(cut + 1);
        if (part[i].empty() || (cut == std::string::npos && i + 1 < fixedParts))
            return false;
    }
    const std::size_t cut = text.find('_');
    std::string label = text.substr(0, cut);
    std::string rest = cut == std::string::npos ? "" : text.substr(cut + 1);
    if (label.empty() && kind != TRANSITION)
        return false;
    int ids[2];
    // Poses are added only after the whole name has been accepted, so a rejected name leaves the
    // list unchanged. Clipping comes before the search so that an overlong pose finds its stored
    // form again.
    for (int i = 0; i < fixedParts; ++i) {
        const std::string pose = clip(part[i], POSE_SIZE - 1);
        ids[i] = findPose(pose.c_str());
        if (ids[i] < 0) {
            poses.push_back(pose);
            ids[i] = int(poses.size()) - 1;
        }
    }
    out.kind = kind;
    out.name = clip(animName, 299);
    out.fromPose = ids[0];
    // States and actions end in the pose they start in, so playNextStateAnim can use toPose for
    // each kind.
    out.toPose = kind == TRANSITION ? ids[1] : ids[0];
    out.label = clip(label, 99);
    out.rest = clip(rest, 49);
    return true;
}

void Character::fillAnimInfo() {
    Type* t = Type::getType(SKELETAL_ANIMATION_TYPE);
    // An empty name would match any element with an empty folder part, so nothing is collected
    // then.
    if (!t || !name[0])
        return;
    Body* body = entity ? entity->getBody() : nullptr;
    for (int i = 0; i < t->elements.getSize(); ++i) {
        const EnumElement& e = t->elements[i];
        if (e.state != EnumElement::PRESENT || !e.name[0])
            continue;
        const std::string path(e.name);
        const std::size_t last = path.find_last_of("/\\");
        if (last == std::string::npos)
            continue;
        // In characters/guard/s_normal_casual the last separator is at 16 and the one before at
        // 10, so the folder is the 5 characters from 11, "guard". With a single separator the
        // folder starts at 0.
        const std::size_t before = path.find_last_of("/\\", last == 0 ? 0 : last - 1);
        const std::string folder =
            path.substr(before == std::string::npos || before >= last ? 0 : before + 1,
                        last - (before == std::string::npos || before >= last ? 0 : before + 1));
        if (!LineTokens::sameNoCase(folder.c_str(), name))
            continue;
        AnimInfo info;
        if (!parseAnimName(path.c_str() + last + 1, info))
            continue;
        info.id = e.value;
        info.bodyAnimIndex = body ? body->getSkelAnimId(info.name.c_str()) : -1;
        animations.push_back(new AnimInfo(info));
    }
}

void Character::findFacialVariants() {
    // Both lists are built afresh, because the mood that goes into the pattern may have changed.
    talkVariants.count = silentVariants.count = 0;
    Type* t = Type::getType(MESH_ANIMATION_TYPE);
    if (!t)
        return;
    for (int kind = 0; kind < 2; ++kind) {
        Variants& v = kind == 0 ? talkVariants : silentVariants;
        char pattern[NAME_SIZE + MOOD_SIZE + 32];
        std::snprintf(pattern, sizeof pattern, "characters/%s/%s_%s", name, mood,
                      kind == 0 ? "talk" : "silent");
        const std::string wanted = lower(pattern);
        for (int i = 0; i < t->elements.getSize() && v.count < MAX_VARIANTS; ++i) {
            const EnumElement& e = t->elements[i];
            if (e.isPlaceholder() || lower(e.name).find(wanted) == std::string::npos)
                continue;
            // Only the trailing digits are kept: characters/guard/default_talk12 stores "12". A
            // name without digits stores an empty suffix, which is still a variant that can be
            // picked.
            const std::size_t n = std::strlen(e.name);
            std::size_t digits = 0;
            while (digits < n && std::isdigit(static_cast<unsigned char>(e.name[n - 1 - digits])))
                ++digits;
            // A suffix longer than its field would name another animation.
            if (digits >= VARIANT_SIZE)
                continue;
            std::memcpy(v.suffix[v.count], e.name + n - digits, digits);
            v.suffix[v.count][digits] = 0;
            ++v.count;
        }
    }
}

void Character::playFacialAnim() {
    const Variants& v = talking ? talkVariants : silentVariants;
    // Without a variant there is nothing to draw from, and a morphing face is left alone. Past
    // this point the count is above zero.
    if (v.count == 0 || morphing)
        return;
    Body* body = entity ? entity->getBody() : nullptr;
    GraphicsObject* g = body ? body->getGraphicsObject(0) : nullptr;
    AnimationController* c = g && g->isDrawable() ? g->getAnimCtrl() : nullptr;
    if (!c)
        return;
    const int pick = facialRandom().genLong(v.count);
    char animName[MOOD_SIZE + 16 + VARIANT_SIZE];
    // Puts the name together again without its folder, such as default_talk12 from the mood
    // default and the suffix 12.
    std::snprintf(animName, sizeof animName, "%s_%s%s", mood, talking ? "talk" : "silent", v.suffix[pick]);
    const int id = c->getAnimationId(animName);
    if (id >= 0)
        c->play(id, true);
}

bool Character::facialAnimPlaying() const {
    Body* body = entity ? entity->getBody() : nullptr;
    for (int i = 0; body && i < body->getNumGraphObjs(); ++i) {
        GraphicsObject* g = body->getGraphicsObject(i);
        if (!g || !g->hasAnimCtrl())
            continue;
        AnimationController* c = g->getAnimCtrl();
        // The first object with a controller decides; later ones are not asked.
        return c->getAnimation(c->getCurrAnimId()) && c->getState() != AnimationController::STOPPED;
    }
    return false;
}

void Character::talk() {
    // The flag has to change first, because playFacialAnim chooses its list by it. The new
    // animation starts at once and does not wait for the running one to end.
    talking = true;
    playFacialAnim();
}

void Character::shutUp() {
    talking = false;
    playFacialAnim();
}

void Character::setMood(int moodValue) {
    Type* t = Type::getType(MESH_ANIMATION_TYPE);
    const EnumElement* e = moodValue == -1 || !t ? nullptr : t->elements.findByValue(moodValue);
    if (!e) {
        std::snprintf(mood, sizeof mood, "%s", "default");
    } else {
        // The mood is the part before the first underscore, so an element named happy_talk3 gives
        // "happy".
        std::string m(Type::withoutPath(e->name));
        TextCut::copy(mood, sizeof mood, m.substr(0, m.find('_')).c_str());
    }
    // The variants must be found for the new mood before one is played, or the old mood's suffixes
    // would be joined to the new name.
    findFacialVariants();
    playFacialAnim();
}

void Character::lookAt(Entity* target) {
    lookMode = LOOK_ENTITY;
    lookTarget = target ? target->getHandle() : Handle::dummy();
}

void Character::lookAt(const float* point) {
    lookMode = LOOK_POINT;
    // A null point makes the eyes look at the origin.
    for (int i = 0; i < 3; ++i)
        lookPoint[i] = point ? point[i] : 0.0f;
}

// Starts the animation on the body but leaves the current index and the play id to the caller. An
// index outside the list does nothing.
void Character::playSkeletalAnimation(int index, bool blend) {
    if (index < 0 || index >= int(animations.size()))
        return;
    const AnimInfo* info = animations[std::size_t(index)];
    Body* body = entity ? entity->getBody() : nullptr;
    if (SkeletalAnimation* a = body ? body->getSkelAnim(info->bodyAnimIndex) : nullptr) {
        // Stopping first would leave no previous animation to blend from.
        if (!blend)
            a->stop(true, false);
        a->play(blend);
    }
    static bool logged = false;
    const std::string dump = configText("characterAnimDump", logged);
    // If the configuration names this character, each animation it starts is announced by name,
    // even one the body does not have.
    if (!dump.empty() && LineTokens::sameNoCase(dump.c_str(), name))
        if (GameState* s = GameState::current())
            s->announce(info->name.c_str(), -1);
}

int Character::findByName(const char* animName) const {
    for (std::size_t i = 0; i < animations.size(); ++i)
        if (LineTokens::sameNoCase(animations[i]->name.c_str(), animName))
            return int(i);
    return -1;
}

// Starts the casual animation of a pose and drops the current and queued play ids, so earlier
// requests read as done. If the pose has no such animation, currentAnim stays -1 and the next
// update tries the normal pose.
void Character::playCasualAnim(int pose) {
    if (animations.empty())
        return;
    currentAnim = -1;
    if (pose >= 0 && pose < int(poses.size())) {
        char casual[POSE_SIZE + 16];
        std::snprintf(casual, sizeof casual, "s_%s_casual", poses[std::size_t(pose)].c_str());
        currentAnim = findByName(casual);
    }
    queuedAnim = playId = queuedPlayId = -1;
    if (currentAnim >= 0) {
        playId = nextPlayId++;
        playSkeletalAnimation(currentAnim, true);
    }
}

void Character::goToNormalPose() {
    const int pose = findPose("normal");
    if (pose >= 0)
        playCasualAnim(pose);
}

// Needs a valid currentAnim, which it uses as an index unchecked. It is called from update once
// that animation has run out and nothing is queued.
void Character::playNextStateAnim() {
    const AnimInfo* now = animations[std::size_t(currentAnim)];
    // An action or a transition is followed by the casual animation of the pose it ends in.
    if (now->kind != STATE) {
        playCasualAnim(now->toPose);
        return;
    }
    std::vector<int> others;
    // Collects the other states of the same pose and label. The rest may differ, so
    // s_normal_casual can be followed by s_normal_casual_2. If there is no other, the same
    // animation plays again.
    for (std::size_t i = 0; i < animations.size(); ++i) {
        const AnimInfo* a = animations[i];
        if (int(i) != currentAnim && a->kind == STATE && a->fromPose == now->toPose &&
            LineTokens::sameNoCase(a->label.c_str(), now->label.c_str()))
            others.push_back(int(i));
    }
    // The body's skeletal animations run in the tick on every machine, so
    // this choice follows the simulation's generator.
    if (!others.empty() && Framework::framework && Framework::framework->random)
        currentAnim = others[std::size_t(Framework::framework->random->genLong(int32_t(others.size())))];
    // Even a repeat gets a new id, so a requested state animation counts as done after one run.
    playId = nextPlayId++;
    queuedAnim = queuedPlayId = -1;
    playSkeletalAnimation(currentAnim, false);
}

// Leaves the queue as it is; callers clear or fill it themselves.
void Character::makeCurrent(int index, int id, bool blend) {
    currentAnim = index;
    playId = id;
    playSkeletalAnimation(index, blend);
}

// Plays the requested animation directly, or first a transition into its pose with the request
// queued behind it. The output id is written only on success.
Character::PlayError Character::setSkeletalAnimation(int animationId, int* playIdOut) {
    int wanted = -1;
    for (std::size_t i = 0; i < animations.size(); ++i)
        if (animations[i]->id == animationId) {
            wanted = int(i);
            break;
        }
    if (wanted < 0)
        return NOT_MINE;
    // Before the first update there is no pose to start from yet.
    if (currentAnim < 0)
        goToNormalPose();
    const AnimInfo* want = animations[std::size_t(wanted)];
    // Stays -1 if not even the normal pose could be started. No record has that pose, so a state
    // or action then plays directly and a transition is refused.
    const int from = currentAnim >= 0 ? animations[std::size_t(currentAnim)]->fromPose : -1;
    if (want->kind == TRANSITION) {
        // A transition is accepted only from the pose it starts in.
        if (want->fromPose != from)
            return WRONG_TRANSITION;
        queuedAnim = queuedPlayId = -1;
        makeCurrent(wanted, nextPlayId++, true);
    } else {
        int transition = -1;
        if (want->fromPose != from)
            for (std::size_t i = 0; i < animations.size(); ++i) {
                const AnimInfo* a = animations[i];
                if (a->kind != TRANSITION || a->fromPose != from || a->toPose != want->fromPose)
                    continue;
                // Of several fitting transitions the one with the greatest rest wins, compared as
                // lower-case text: "b" beats "a", and "9" beats "10". On a tie the first one found
                // stays.
                if (transition < 0 ||
                    lower(a->rest.c_str()) > lower(animations[std::size_t(transition)]->rest.c_str()))
                    transition = int(i);
            }
        // Either the pose is already right or no transition leads to it; in both cases the
        // animation is blended in directly.
        if (transition < 0) {
            queuedAnim = queuedPlayId = -1;
            makeCurrent(wanted, nextPlayId++, true);
        } else {
            queuedAnim = wanted;
            // Two ids are used up here. With nextPlayId at 7 the transition gets 7, the requested
            // animation 8, and the next request starts at 9.
            queuedPlayId = nextPlayId + 1;
            makeCurrent(transition, nextPlayId, true);
            nextPlayId += 2;
        }
    }
    // The caller gets the id of the animation asked for, not that of the transition before it.
    if (playIdOut)
        *playIdOut = queuedPlayId >= 0 ? queuedPlayId : playId;
    return SUCCESS;
}

// A queued request also counts as playing, so whoever waits for its id does not see it end during
// the transition.
bool Character::skeletalAnimationPlaying(int id) const {
    return currentAnim >= 0 && (id == playId || id == queuedPlayId);
}

void Character::update() {
    if (currentAnim < 0) {
        goToNormalPose();
    } else {
        Body* body = entity ? entity->getBody() : nullptr;
        const SkeletalAnimation* a =
            body ? body->getSkelAnim(animations[std::size_t(currentAnim)]->bodyAnimIndex) : nullptr;
        // An animation the body lacks counts as run out.
        if (!a || a->getTime() >= a->getLength()) {
            // The queued animation keeps the id given out at the request. Index and id are read
            // before the queue is cleared, as makeCurrent needs both.
            if (queuedAnim >= 0) {
                const int next = queuedAnim;
                const int id = queuedPlayId;
                queuedAnim = queuedPlayId = -1;
                makeCurrent(next, id, true);
            } else {
                playNextStateAnim();
            }
        }
    }
    if (lookMode != LOOK_NONE)
        directEyes();
    // The face has no queue: once nothing plays, another random variant is started.
    if (!facialAnimPlaying())
        playFacialAnim();
}

// The part must be given in lower case, because only the tag descriptions are lowered. A bone is
// listed once for each matching tag, so it can appear more than once.
std::vector<Bone*> Character::findBonesByDescription(const char* part) const {
    std::vector<Bone*> out;
    Body* body = entity ? entity->getBody() : nullptr;
    for (int i = 0; body && i < body->getNumBones(); ++i) {
        Bone* b = body->getBones()[std::size_t(i)];
        for (int t = 0; t < b->getNumTags(); ++t)
            if (Tag* tag = b->getTag(t); tag && std::strstr(lower(tag->getDescription()).c_str(), part))
                out.push_back(b);
    }
    return out;
}

// The straight distance from the entity's position to the first tag of its first eye bone, so
// sideways offsets count too: an offset of (3, 4, 0) gives 5. Without an eye or an entity it is 0.
float Character::getEyeHeight() const {
    std::vector<Bone*> eyes = findBonesByDescription("eye");
    if (eyes.empty() || eyes[0]->getNumTags() == 0 || !entity)
        return 0.0f;
    float at[3] = {0, 0, 0}, self[3] = {0, 0, 0};
    Quaternion q;
    eyes[0]->getTag(0)->transform(at, &q, 1);
    entity->getPosition(self, 1);
    const float d[3] = {at[0] - self[0], at[1] - self[1], at[2] - self[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void Character::directEyes() {
    float target[3] = {0, 0, 0};
    if (lookMode == LOOK_ENTITY) {
        World* w = Framework::framework ? Framework::framework->world : nullptr;
        Entity* e = w ? w->getEntity(lookTarget) : nullptr;
        if (!e) {
            // The entity can no longer be found, so following ends and the eyes are not turned any
            // more.
            lookMode = LOOK_NONE;
            return;
        }
        // The entity's own position is the fallback; a bone with a "head" tag replaces it below.
        e->getPosition(target, 1);
        Body* body = e->getBody();
        bool found = false;
        for (int i = 0; body && i < body->getNumBones() && !found; ++i) {
            Bone* b = body->getBones()[std::size_t(i)];
            for (int t = 0; t < b->getNumTags() && !found; ++t)
                if (Tag* tag = b->getTag(t);
                    tag && std::strstr(lower(tag->getDescription()).c_str(), "head")) {
                    Quaternion q;
                    b->getTag(0)->transform(target, &q, 1);
                    found = true;
                }
        }
    } else {
        std::memcpy(target, lookPoint, sizeof target);
    }
    for (Bone* b : findBonesByDescription("eye")) {
        // Only the orientation in the bone's NEXT record is changed; a bone without that record is
        // skipped.
        PhysicsObject* next = b->getRecord(TickPhysicsObject::NEXT);
        if (!next)
            continue;
        float dir[3] = {target[0] - next->position[0], target[1] - next->position[1],
                        target[2] - next->position[2]};
        // An eye exactly at the target has no direction to turn to and keeps its orientation.
        if (dir[0] == 0.0f && dir[1] == 0.0f && dir[2] == 0.0f)
            continue;
        Quaternion q;
        q.fromDirection(dir, nullptr);
        next->orientation = q;
    }
}
