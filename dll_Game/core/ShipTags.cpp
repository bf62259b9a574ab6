/*
 * Reads the text on the tags of a ship's bones and turns it into records: docking places, weapon
 * mounts, signal lights and turrets on the ship, effect links and collision tags on its entity.
 * loadTags walks all bones once, lets the first value of each text choose the kind, and passes the
 * remaining key and value pairs to the reader for that kind. A second pass then turns links
 * between docking tags into indices, which needs the complete list. rebindTags later moves the
 * finished records to another body without reading any text. Bad data is reported in a message box
 * and loading goes on.
 */
#include "core/Ship.h"

#include "drivers/ISystem.h"
#include "core/TagText.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "platform/MessageBox.h"
#include "foundation/TextCut.h"
#include "world/Entity.h"
#include "foundation/math/Transcendental.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const float DEGREES = 3.14159265f / 180.0f;

// These numbers end up in TagLink::tagSet. SMOKE has to stay equal to SMOKE_TAGS in
// ShipLooksUpdate.cpp, which picks smoke bursts by it.
enum EffectKind { SURFACE = 0, MOTOR = 1, HEAL = 2, DOCK_EFFECT = 3, SMOKE = 4, PHYSICS = 5 };

// Ignores case, and a null text equals nothing, not even another null.
bool same(const char* a, const char* b) {
    return a && b && strcasecmp(a, b) == 0;
}

// The format must hold exactly one %s, which a fills; a null a is shown as empty text. A message
// too long for the buffer is cut.
void show(const char* caption, const char* format, const char* a) {
    char message[700];
    std::snprintf(message, sizeof message, format, a ? a : "");
    ISystem::showMsgBox(message, caption, MB_OK | MB_ICONERROR);
}

// Gives the two bay words their own codes and reads anything else as a number. Text that is no
// number becomes 0, which follow in ShipLooksUpdate.cpp takes as "no growth step".
int activatesOn(const char* v) {
    return same(v, "Garage") ? DockingTag::GARAGE : same(v, "Storage") ? DockingTag::STORAGE : std::atoi(v);
}

float f(const char* v) {
    return float(std::atof(v));
}

// Both "none" and an empty text mean that there is no request, and out is then emptied. v must not
// be null, since its first character is read.
void readRequest(const char* v, char* out, bool& present) {
    present = !same(v, "none") && v[0];
    TextCut::copy(out, DockingTag::REQUEST_SIZE, present ? v : "");
}

int dockingKind(const char* kind) {
    static const char* const KINDS[] = {"Docking", "Waypoint",   "Harvesting",
                                        "Birth",   "PipakStart", "PipakEnd"};
    // The position in KINDS is added to DOCKING, so "Harvesting" at position 2 becomes DOCKING +
    // 2. The names must stay in the order of the DockingTag kinds.
    for (int i = 0; i < 6; ++i)
        if (same(kind, KINDS[i]))
            return DockingTag::DOCKING + i;
    // Two further names are understood as docking kinds, though loadTags also reports them as
    // wrong tag types.
    if (same(kind, "DockingFirst"))
        return DockingTag::DOCKING;
    if (same(kind, "Consuming"))
        return DockingTag::HARVESTING;
    return -1;
}

int effectKind(const char* kind) {
    struct Row {
        const char* name;
        int kind;
    };
    static const Row ROWS[] = {{"Surface", SURFACE},        {"Invade", SURFACE},
                               {"Invading", SURFACE},       {"ConsumingDead", SURFACE},
                               {"HarvestingDead", SURFACE}, {"Motor", MOTOR},
                               {"MotorLocation", MOTOR},    {"Heal", HEAL},
                               {"DockEffect", DOCK_EFFECT}, {"Smoke", SMOKE},
                               {"PhysicsEff", PHYSICS}};
    // Several names share one kind, so the record no longer tells, for example, "Invade" from
    // "Surface".
    for (const Row& r : ROWS)
        if (same(kind, r.name))
            return r.kind;
    return -1;
}

void readDocking(DockingTag& d, const TagText& t) {
    // Tokens come in pairs of key and value, and the first pair is the tag's kind, so reading
    // starts at token 2. Unknown keys are passed over and a key given twice keeps its last value;
    // the other readers work the same way.
    for (std::size_t i = 2; i < t.tokens.size(); i += 2) {
        const char* k = t.tokens[i].c_str();
        const char* v = t.value(i);
        if (same(k, "ActivatesOn"))
            d.activatesOn = activatesOn(v);
        else if (same(k, "NextIn"))
            d.nextIn = std::atoi(v);
        else if (same(k, "NextOut"))
            d.nextOut = std::atoi(v);
        else if (same(k, "DockingReq") || same(k, "DockingRequest"))
            readRequest(v, d.dockingRequest, d.hasDockingRequest);
        else if (same(k, "WaitForDockingReq") || same(k, "WaitForDockingRequest"))
            d.waitForDockingRequest = !same(v, "no") && !same(v, "0") && !same(v, "false");
        else if (same(k, "LaunchReq") || same(k, "LaunchingRequest"))
            readRequest(v, d.launchRequest, d.hasLaunchRequest);
        else if (same(k, "WaitForLaunchingReq") || same(k, "WaitForLaunchingRequest"))
            d.waitForLaunchRequest = !same(v, "no") && !same(v, "0") && !same(v, "false");
        else if (same(k, "Location"))
            d.location = same(v, "Inner") ? DockingTag::INNER : DockingTag::OUTER;
    }
}

void readWeapon(WeaponTag& w, const TagText& t) {
    static const char* const CATEGORIES[] = {"Firepower", "Artillery", "Disabler", "Booster", "Force"};
    static const char* const CARRIERS[] = {"SmallProjectile", "BigProjectile", "Beam", "All"};
    for (std::size_t i = 2; i < t.tokens.size(); i += 2) {
        const char* k = t.tokens[i].c_str();
        const char* v = t.value(i);
        if (same(k, "ActivatesOn"))
            w.activatesOn = activatesOn(v);
        else if (same(k, "Organ")) {
            // Naming an organ also sets the carrier to 3, the place of "All" in CARRIERS. The
            // order in the text matters: a Carrier key after Organ narrows it again, one before
            // Organ is overwritten.
            TextCut::copy(w.organ, sizeof w.organ, v);
            w.carrier = 3;
        } else if (same(k, "Category")) {
            // The position in the name list is the stored number. An unknown name changes nothing,
            // so the record keeps what it had.
            for (int c = 0; c < 5; ++c)
                if (same(v, CATEGORIES[c]))
                    w.category = c;
        } else if (same(k, "Carrier")) {
            for (int c = 0; c < 4; ++c)
                if (same(v, CARRIERS[c]))
                    w.carrier = c;
        }
    }
}

void readSignalLight(SignalLightTag& s, const TagText& t) {
    for (std::size_t i = 2; i < t.tokens.size(); i += 2) {
        const char* k = t.tokens[i].c_str();
        const char* v = t.value(i);
        if (same(k, "ActivatesOn"))
            s.activatesOn = activatesOn(v);
        else if (same(k, "Image"))
            s.image = std::atoi(v);
        else if (same(k, "Color"))
            s.color = std::atoi(v);
        else if (same(k, "RGB")) {
            // RGB is the one key with three values. With the key at token 4 the colours are tokens
            // 5 to 7; the extra step of 2 and the loop's own 2 lead to token 8, the next key.
            for (int c = 0; c < 3; ++c)
                s.rgb[c] = f(t.value(i + std::size_t(c)));
            i += 2;
        } else if (same(k, "Size"))
            s.size = f(v);
        else if (same(k, "DistanceScaling"))
            s.distanceScaling = f(v);
        else if (same(k, "Delay"))
            s.delay = f(v);
        else if (same(k, "FadeInTime"))
            s.fadeInTime = f(v);
        else if (same(k, "StayTime"))
            s.stayTime = f(v);
        else if (same(k, "FadeOutTime"))
            s.fadeOutTime = f(v);
        else if (same(k, "QuietTime"))
            s.quietTime = f(v);
    }
    // Raises zero and negative times to the minimum. The comparison is written negated so that a
    // NaN, for which every comparison is false, is replaced as well.
    for (float* time : {&s.fadeInTime, &s.stayTime, &s.fadeOutTime, &s.quietTime})
        if (!(*time >= SignalLightTag::MIN_TIME))
            *time = SignalLightTag::MIN_TIME;
}

// The graphics object that the tag's bone carries; null when none.
GraphicsObject* objectOnBone(Body* body, Tag* tag) {
    for (int i = 0; body && tag && i < body->getNumGraphObjs(); ++i) {
        GraphicsObject* g = body->getGraphicsObject(i);
        if (g && tag->getBone() && g->getBoneId(0) == tag->getBone()->getId())
            return g;
    }
    return nullptr;
}

// The tag of the same number on the same bone of another body.
Tag* sameTagOf(Body* body, Tag* tag) {
    // The match is by bone id and tag index alone, so it finds the right tag only if both bodies
    // number their bones and tags alike. A missing bone gives null.
    if (!body || !tag || !tag->getBone())
        return nullptr;
    Bone* bone = body->getBone(tag->getBone()->getId());
    return bone ? bone->getTag(tag->getIndex()) : nullptr;
}

void readTurret(TurretTag& r, Tag* tag, Body* body, const TagText& t) {
    r.object = objectOnBone(body, tag);
    float axis[3] = {0.0f, 0.0f, 1.0f};
    // The rest angle lies between the z axis and the same axis turned by the inverse of the tag's
    // orientation. A tag that leaves the axis in place gets 0, one that tips it sideways gets a
    // quarter turn. The inverse is made on a copy, so the tag keeps its orientation.
    Quaternion inverse = tag->getOrientation();
    inverse.conjugate();
    inverse.rotateVector(axis);
    float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Rounding can carry the quotient slightly past 1, where an arc cosine is not defined, hence
    // the clamp. An axis of no length counts as not turned.
    float c = length > 0 ? std::max(-1.0f, std::min(1.0f, axis[2] / length)) : 1.0f;
    r.restAngle = MMath::acos(c);
    r.restAngleCopy = r.restAngle;
    for (std::size_t i = 2; i < t.tokens.size(); i += 2) {
        const char* k = t.tokens[i].c_str();
        // Limits are written in degrees and kept in radians: 90 becomes about 1.57. A limit that
        // the text does not name keeps the value of a fresh TurretTag.
        float v = f(t.value(i)) * DEGREES;
        if (same(k, "ThetaMin"))
            r.thetaMin = v;
        else if (same(k, "ThetaMax"))
            r.thetaMax = v;
        else if (same(k, "PhiMin"))
            r.phiMin = v;
        else if (same(k, "PhiMax"))
            r.phiMax = v;
    }
}

} // namespace

// Exchanges only the pointers into the body; all values read from the texts stay. The old tags are
// still asked for their bone and index here, so they must be alive during the call. Without a body
// all the pointers become null.
void Ship::rebindTags() {
    Body* body = entity ? entity->getBody() : nullptr;
    for (int i = 0; i < numDockingTags; ++i)
        dockingTags[i].tag = sameTagOf(body, dockingTags[i].tag);
    for (int i = 0; i < int(weaponTags.size()); ++i)
        weaponTags[i].tag = sameTagOf(body, weaponTags[i].tag);
    for (int i = 0; i < int(signalLights.size()); ++i)
        signalLights[i].tag = sameTagOf(body, signalLights[i].tag);
    for (int i = 0; i < numTurrets; ++i) {
        turrets[i].tag = sameTagOf(body, turrets[i].tag);
        // Uses the tag just replaced above, so the object comes from the new body as well.
        turrets[i].object = objectOnBone(body, turrets[i].tag);
    }
}

void Ship::loadTags() {
    Entity* self = getEntity();
    Body* body = self ? self->getBody() : nullptr;
    if (!body)
        return;
    const char* protoName = self->getProtoName();
    const float scale = TagText::collisionScale(body);
    // the docking index that the tag of each ordinal had or would have had
    std::vector<int> dockingIndexOf;
    // Remembers for each kind of record whether its limit was already reported, so that a ship
    // with many surplus tags shows one message for that kind and not one for each tag.
    bool full[4] = {};
    for (Bone* bone : body->getBones()) {
        for (int ti = 0; bone && ti < bone->getNumTags(); ++ti) {
            Tag* tag = bone->getTag(ti);
            if (!tag)
                continue;
            TagText text("");
            if (!TagText::read(tag, text))
                continue;
            const char* kind = text.value(0);
            // Done for every readable tag, whatever its kind, because ordinals count them all. For
            // the tags Weapon, Docking, SignalLight, Docking the list becomes 0, 0, 1, 1, so
            // NextIn 3 leads to docking index 1.
            dockingIndexOf.push_back(numDockingTags);
            int dk = dockingKind(kind);
            if (dk >= 0) {
                if (numDockingTags >= MAX_DOCKING_TAGS) {
                    if (!full[0])
                        show("Tag loading error!", "Too many docking tags (at most 10)\nfor entity: %s",
                             protoName);
                    full[0] = true;
                } else {
                    DockingTag& d = dockingTags[numDockingTags++];
                    d = DockingTag();
                    d.tag = tag;
                    d.kind = dk;
                    readDocking(d, text);
                    hasDockingPlaces |= dk == DockingTag::DOCKING;
                    hasHarvestingPlaces |= dk == DockingTag::HARVESTING;
                }
            } else if (effectKind(kind) >= 0) {
                TagLink link;
                link.tag = tag;
                link.tagSet = effectKind(kind);
                // The growth step goes into the link's reserved field, where Ship::activateTags
                // reads it to switch the link on and off.
                for (std::size_t i = 2; i < text.tokens.size(); i += 2)
                    if (same(text.tokens[i].c_str(), "ActivatesOn"))
                        link.reserved = activatesOn(text.value(i));
                self->addTagLink(link);
            } else if (same(kind, "Weapon") || same(kind, "WeaponLocation")) {
                if (int(weaponTags.size()) < MAX_WEAPON_TAGS) {
                    WeaponTag& w = weaponTags.emplace_back();
                    w = WeaponTag();
                    w.tag = tag;
                    w.bone = bone->getId();
                    readWeapon(w, text);
                } else if (!full[1]) {
                    show("Tag loading error!", "Too many weapon tags (at most 50)\nfor entity: %s",
                         protoName);
                    full[1] = true;
                }
            } else if (same(kind, "SignalLight")) {
                if (int(signalLights.size()) < MAX_SIGNAL_LIGHTS) {
                    SignalLightTag& s = signalLights.emplace_back();
                    s = SignalLightTag();
                    s.tag = tag;
                    readSignalLight(s, text);
                } else if (!full[2]) {
                    show("Tag loading error!", "Too many signal lights (at most 150)\nfor entity: %s",
                         protoName);
                    full[2] = true;
                }
            } else if (same(kind, "Turret")) {
                // an eleventh turret is ignored
                if (numTurrets < MAX_TURRETS) {
                    TurretTag& r = turrets[numTurrets++];
                    r = TurretTag();
                    r.tag = tag;
                    readTurret(r, tag, body, text);
                }
            } else if (same(kind, "CollisionElipsoid")) {
                CollisionTag c;
                c.tag = tag;
                // Passing activatesOn along lets collision tags understand "Garage" and "Storage"
                // just as the other tags do.
                text.readCollision(c, scale, activatesOn);
                self->addCollisionTag(c);
            }
            // The tag has been taken over above all the same; this only tells the user that its
            // type name is a wrong one, once for each such tag.
            for (const char* wrong : {"DockingFirst", "Consuming", "ConsumingDead", "HarvestingDead"})
                if (same(kind, wrong)) {
                    char message[400];
                    std::snprintf(message, sizeof message, "Wrong tag type: %s\nfor entity: %s", wrong,
                                  protoName);
                    ISystem::showMsgBox(message, "Tag loading error!", MB_OK | MB_ICONERROR);
                }
        }
    }
    // NextIn and NextOut name tag ordinals; the records keep docking indices
    for (int i = 0; i < numDockingTags; ++i) {
        DockingTag& d = dockingTags[i];
        // Links are followed up for docking places and waypoints only; other kinds keep the
        // numbers as they were read.
        if (d.kind != DockingTag::DOCKING && d.kind != DockingTag::WAYPOINT)
            continue;
        // The value is a reference, so writing to l.value below changes the docking record itself
        // although l is a copy.
        struct Link {
            int32_t& value;
            const char* name;
        };
        for (Link l : {Link{d.nextIn, "NextIn"}, Link{d.nextOut, "NextOut"}}) {
            // A negative number means no link and stays as it is.
            if (l.value < 0)
                continue;
            // An ordinal past the last tag is given numDockingTags, which the check below reports.
            // A tag of another kind after the last docking tag has that same number in the list
            // and is reported too, while one before it leads to the next docking tag.
            int index =
                l.value < int(dockingIndexOf.size()) ? dockingIndexOf[std::size_t(l.value)] : numDockingTags;
            if (index >= numDockingTags) {
                char message[700], caption[40];
                std::snprintf(message, sizeof message, "%s out of range for entity: %s, id:%d, %s", l.name,
                              protoName, i, d.tag ? d.tag->getDescription() : "");
                std::snprintf(caption, sizeof caption, "%s out of range", l.name);
                ISystem::showMsgBox(message, caption, MB_OK | MB_ICONERROR);
                // never used as an index
                index = -1;
            }
            l.value = index;
        }
    }
}
