/*
 * Reads animated channels from a file and gives their values at a time. A track holds an editable
 * key list and a key track built from it; evaluate asks the key track, so an edit to the list has
 * no effect until rebuild passes it on. read chooses the class from the header word, and the
 * class's constructor calls init to finish the keys. The Euler classes store three angles and turn
 * them into a quaternion after the key track has been evaluated.
 */
#include "graphics/anim/AnimTrack.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "graphics/anim/CubicKey.h"
#include "graphics/anim/CubicKeyList.h"
#include "graphics/anim/CubicKeyTrack.h"
#include "graphics/anim/CubicVectorTrack.h"
#include "graphics/anim/EulerCubicTrack.h"
#include "graphics/anim/EulerLinearTrack.h"
#include "graphics/anim/LinearKeyTrack.h"
#include "graphics/anim/LinearVectorTrack.h"

#include "foundation/math/Quaternion.h"

namespace {

// A first key later than this gets a copy in front at time 0.
const float LATE_FIRST_KEY = 0.2f;

} // namespace

AnimTrack::~AnimTrack() {
    delete keyList;
    delete keyTrack;
    delete savedFirstKey;
}

// Needs at least one key and takes ownership of the list. It calls the virtual makeKeyTrack, so it
// runs from the constructors of the derived classes; in the base constructor that call could not
// reach them.
void AnimTrack::init(KeyList* keys) {
    keyList = keys;
    // A first key at 0.5 s gets a copy at 0, which holds the value until then; one at 0.1 s is
    // left as it is.
    if (keyList->keys[0]->time > LATE_FIRST_KEY) {
        Key* first = keyList->cloneKey(*keyList->keys[0]);
        first->time = 0.0f;
        keyList->insert(0, first);
    }
    // Saved after the insertion, so for a late first key the saved copy is the one at time 0.
    savedFirstKey = keyList->cloneKey(*keyList->keys[0]);
    keyTrack = makeKeyTrack(*keyList);
}

// Meant for a track fresh from the default constructor: the pointers are overwritten without
// deleting what they held.
void AnimTrack::copyFrom(const AnimTrack& other) {
    keyList = other.keyList->clone();
    keyTrack = other.keyTrack->clone();
    savedFirstKey = other.keyList->cloneKey(*other.savedFirstKey);
}

bool AnimTrack::evaluate(float time, float* out) {
    return keyTrack->evaluate(time, out);
}

void AnimTrack::rebuild() {
    keyTrack->setKeys(*keyList);
}

void AnimTrack::setFirstValue(const float* v) {
    for (int c = 0; c < 3; ++c)
        keyList->keys.front()->value[c] = v ? v[c] : 0.0f;
    // rebuild is virtual, so a cubic vector track also gets new tangents from the changed value.
    rebuild();
}

void AnimTrack::setFirstValueFrom(AnimTrack* other, float time) {
    float v[3];
    Key* first = keyList->keys.front();
    for (int c = 0; c < 3; ++c)
        v[c] = first->value[c];
    // Asks the other key track directly, not the other track's evaluate: an Euler track would
    // write four quaternion numbers, while keys hold three angles and v has room for three. When
    // there is no value, this track is left unchanged.
    if (other && other->keyTrack->evaluate(time, v))
        setFirstValue(v);
}

void AnimTrack::setLastValue(const float* v) {
    for (int c = 0; c < 3; ++c)
        keyList->keys.back()->value[c] = v ? v[c] : 0.0f;
    rebuild();
}

// Undoes changes to the first key; a value given to setLastValue stays.
void AnimTrack::resetFirstKey() {
    Key* first = keyList->keys.front();
    first->time = savedFirstKey->time;
    for (int c = 0; c < 3; ++c)
        first->value[c] = savedFirstKey->value[c];
    rebuild();
}

AnimTrack* AnimTrack::readVectorTrack(File* file) {
    return read(file, false);
}

AnimTrack* AnimTrack::readRotationTrack(File* file) {
    return read(file, true);
}

AnimTrack* AnimTrack::read(File* file, bool rotation) {
    char* line = file ? file->getLine() : nullptr;
    if (!line)
        return nullptr;
    LineTokens words(line, File::LINE_SIZE);
    const char* header = words.next();
    // The header has to suit the kind asked for: a plain LINEAR header gives null when a rotation
    // is being read.
    const bool linear = LineTokens::sameNoCase(header, rotation ? "EULER_LINEAR" : "LINEAR");
    const bool cubic = LineTokens::sameNoCase(header, rotation ? "EULER_CUBIC" : "CUBIC");
    if (!linear && !cubic)
        return nullptr;
    // A cubic track needs this list type, because its later casts to CubicKeyList rely on it.
    KeyList* keys = linear ? new KeyList() : new CubicKeyList();
    if (!keys->read(file) || keys->getNumKeys() == 0) {
        // No track owns the list yet, so it is freed here on failure or when it has no keys.
        delete keys;
        return nullptr;
    }
    if (rotation)
        return linear ? static_cast<AnimTrack*>(new EulerLinearTrack(keys)) : new EulerCubicTrack(keys);
    return linear ? static_cast<AnimTrack*>(new LinearVectorTrack(keys)) : new CubicVectorTrack(keys);
}

// ---- the four track types ----------------------------------------------

LinearVectorTrack::LinearVectorTrack(KeyList* keys) {
    init(keys);
}

// Goes through copyFrom and not init, as the copied keys already have their start key. The caller
// owns the copy.
AnimTrack* LinearVectorTrack::clone() const {
    LinearVectorTrack* copy = new LinearVectorTrack();
    copy->copyFrom(*this);
    return copy;
}

KeyTrack* LinearVectorTrack::makeKeyTrack(const KeyList& keys) const {
    return new LinearKeyTrack(keys);
}

CubicVectorTrack::CubicVectorTrack(KeyList* keys) {
    init(keys);
}

AnimTrack* CubicVectorTrack::clone() const {
    CubicVectorTrack* copy = new CubicVectorTrack();
    copy->copyFrom(*this);
    return copy;
}

KeyTrack* CubicVectorTrack::makeKeyTrack(const KeyList& keys) const {
    return new CubicKeyTrack(static_cast<const CubicKeyList&>(keys));
}

void CubicVectorTrack::rebuild() {
    // Tangents follow from the key values, so they are brought up to date before the key track
    // receives the list.
    static_cast<CubicKeyList*>(keyList)->computeTangents();
    AnimTrack::rebuild();
}

// Multiplies the z, y and x turns in that order, so a vector is turned about x first, then y, then
// z. The angles are in a[0] to a[2] as x, y, z.
void eulerToQuaternion(const float* a, float* out) {
    Quaternion q(0.0f, 0.0f, a[2]);
    q.mul(Quaternion(0.0f, a[1], 0.0f));
    q.mul(Quaternion(a[0], 0.0f, 0.0f));
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}

namespace {

bool evaluateEuler(KeyTrack* track, float time, float* out) {
    // The angles go to a local array, so out stays untouched on failure.
    float angles[3];
    if (!track->evaluate(time, angles))
        return false;
    eulerToQuaternion(angles, out);
    return true;
}

} // namespace

EulerLinearTrack::EulerLinearTrack(KeyList* keys) : LinearVectorTrack(keys) {}

bool EulerLinearTrack::evaluate(float time, float* out) {
    return evaluateEuler(keyTrack, time, out);
}

AnimTrack* EulerLinearTrack::clone() const {
    EulerLinearTrack* copy = new EulerLinearTrack();
    copy->copyFrom(*this);
    return copy;
}

EulerCubicTrack::EulerCubicTrack(KeyList* keys) {
    init(keys);
}

bool EulerCubicTrack::evaluate(float time, float* out) {
    return evaluateEuler(keyTrack, time, out);
}

AnimTrack* EulerCubicTrack::clone() const {
    EulerCubicTrack* copy = new EulerCubicTrack();
    copy->copyFrom(*this);
    return copy;
}

KeyTrack* EulerCubicTrack::makeKeyTrack(const KeyList& keys) const {
    return new CubicKeyTrack(static_cast<const CubicKeyList&>(keys));
}
