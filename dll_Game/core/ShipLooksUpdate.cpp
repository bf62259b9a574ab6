/*
 * Turns a ship's state into what its body shows, in two passes over objectLooks, which holds one
 * entry for each graphics object of the body. updateLooks works for the rules: it binds objects to
 * organs by name, computes or advances their values, starts and stops the bay effects and switches
 * tags. presentLooks turns those values into animation frames, visibility, textures, colours and
 * lights, and shows nothing until updateLooks has bound the body. Each pass keeps its own last
 * value, applied or shown, so that neither hides a change from the other.
 */
#include "core/MatchHooks.h"
#include "core/FiredWeaponEffect.h"
#include "core/WeaponEffectParams.h"
#include "graphics/Effect.h"
#include "world/World.h"
#include "view/particles/Burst.h"
#include "core/Weapon.h"
#include "graphics/AnimationController.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IShader.h"
#include "graphics/ITextureManager.h"
#include "graphics/ShadingParam.h"
#include "graphics/shader/Parameter.h"
#include "core/GameState.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "world/TagLink.h"
#include "core/Attribute.h"
#include "core/Ship.h"
#include "core/StateFields.h"
#include "graphics/physics/SimClock.h"
#include "world/Entity.h"

#include <cstring>
#include <vector>

namespace {

// The table is made again, with the same content, for every ship bound.
void makeTable() {
    // An empty weapon slot still gets a place in both lists, an empty name and category -1, so
    // position i means weapon i in each. Leaving it out would shift the later weapons down by one.
    std::vector<const char*> names;
    std::vector<int> categories;
    for (int i = 0; i < Attribute::numWeapons; ++i) {
        const Attribute::WeaponInfo* w = Attribute::weaponInfos[i];
        names.push_back(w ? w->displayName : "");
        categories.push_back(w ? w->definition.baseInt(Weapon::CATEGORY) : -1);
    }
    ShipLooks::build(names, categories);
}

// Shows the value as a frame of the object's current animation.
void showValue(GraphicsObject* g, float value) {
    // Objects without a controller, without animations or with an animation of no length are left
    // as they are.
    AnimationController* c = g ? g->getAnimCtrl() : nullptr;
    if (c && c->getNumAnimations() > 0 && c->getDuration() > 0.0f)
        c->interpolate(0.0f, c->getDuration(), value);
}

// Only ANIMATION entries are asked. A weapon or ability entry with the same number in its code
// field does not make the organ a bay.
bool hasCode(const ShipLooks::Organ& o, int code) {
    for (int i = 0; i < o.count; ++i)
        if (o.entries[i].kind == ShipLooks::ANIMATION && o.entries[i].code == code)
            return true;
    return false;
}

// An object's file may keep its texture on a wreck with "allowTexChange" 0.
bool allowsTexChange(const GraphicsObject& g) {
    // The name is compared with its case, and the first parameter of that name decides. An object
    // that says nothing about it allows the change.
    for (const ShadingParam& p : g.getShadingParams())
        if (std::strcmp(p.name, "allowTexChange") == 0)
            return p.value[0] != 0.0f;
    return true;
}

// The party's colour index, -1 without a party.
int colourIndexOf(int player) {
    GameState* state = GameState::current();
    if (!state || player < 0 || player >= GameState::MAX_PARTIES)
        return -1;
    // The colour becomes an index into state->colors in putFleetColour, so one out of range is
    // turned into -1 here and callers need to test for negative values only.
    const int c = state->players[player].color;
    return c >= 0 && c < GameState::MAX_COLORS ? c : -1;
}

// Writes the colour into each shader that has a "fleetColor" vector and skips the other objects. A
// negative colour, or no game state, gives white; the fourth component stays 1 in either case.
void putFleetColour(Body* body, int colour) {
    float rgb[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GameState* state = GameState::current();
    if (state && colour >= 0)
        for (int k = 0; k < 3; ++k)
            rgb[k] = state->colors[colour][k];
    for (int i = 0; i < body->getNumGraphObjs(); ++i) {
        GraphicsObject* g = body->getGraphicsObject(i);
        Parameter* p = g && g->shader() ? g->shader()->getParameter("fleetColor") : nullptr;
        if (p && p->getType() == PT_VECTOR)
            p->setFloat(rgb, 4);
    }
}

// The ship event whose effects play while a bay stands open.
// The effect tag kind that smoke bursts spawn from.
const int SMOKE_TAGS = 4;

// A tag that appears at n sevenths of its organ's growth.
bool reached(int32_t activatesOn, float organ) {
    // With activatesOn 3 the limit is 3/7, about 0.43: an organ at 0.5 has the tag on, one at 0.4
    // does not. With 7 the organ must be fully grown.
    return organ >= (float)activatesOn / 7.0f;
}

// Smoke bursts at the entity's smoke tags smoke as strongly as its bays stand open.
void setSmokeStrength(Entity* e, float strength) {
    Collection<Effect*>& effects = e->getEffects();
    for (int i = 0; i < effects.getSize(); ++i) {
        // burstOf is a hook that may be unset; then no effect counts as a burst and nothing
        // changes.
        Burst* b = matchHooks().burstOf ? matchHooks().burstOf(effects[i]) : nullptr;
        if (b && b->tagSources && b->flagsValue(Burst::TAGS_TYPE) == SMOKE_TAGS)
            b->spawnScale = strength;
    }
}

// A tag on a bone with an organ follows the organ: on from n sevenths.
void follow(const Ship& ship, const Tag* tag, int32_t n, bool& flag) {
    // The flag keeps its value in two cases: the tag names no growth step, or its bone carries no
    // organ (-1 from organValueOnBone). Otherwise it is written both ways, so an organ that
    // shrinks below the step switches its tag off again.
    if (n <= 0)
        return;
    const float v = ship.organValueOnBone(tag);
    if (v >= 0.0f)
        flag = reached(n, v);
}

} // namespace

// Finds the organ through the bone: entry i of objectLooks belongs to graphics object i of the
// body, and the first such object with an organ and the tag's bone as its bone 0 gives the value.
// The result is -1 when there is none, which callers must tell apart from 0, an organ not grown at
// all.
float Ship::organValueOnBone(const Tag* tag) const {
    Body* body = entity && tag && tag->getBone() ? entity->getBody() : nullptr;
    if (!body)
        return -1.0f;
    const int bone = tag->getBone()->getId();
    for (size_t i = 0; i < objectLooks.size(); ++i) {
        const GraphicsObject* g = body->getGraphicsObject((int)i);
        if (objectLooks[i].organ >= 0 && g && g->getBoneId(0) == bone)
            return objectLooks[i].value;
    }
    return -1.0f;
}

// Runs for writing and for reading alike, so the order of the fields here is the layout of the
// record. When reading, values pass through local copies and reach an object only once its whole
// group was read well.
void Ship::looksFields(StateFields& v) {
    Body* body = getEntity() ? getEntity()->getBody() : nullptr;
    // 0 while the organs are not bound yet: the next update binds them.
    int32_t n = int32_t(objectLooks.size());
    if (!v.count("organs", n, 1 << 16) || n == 0)
        return;
    // A ship being read may not have had its first update, so its organs are bound here if the
    // body has as many objects as the record. If the counts still differ, the entries could not be
    // matched by position and reading fails.
    if (v.reading() && (int)objectLooks.size() != n && body && body->getNumGraphObjs() == n)
        bindOrgans();
    if (v.reading() && (int)objectLooks.size() != n) {
        v.fail();
        return;
    }
    for (int32_t i = 0; i < n && v.good(); ++i) {
        ShipLooks::ObjectState& s = objectLooks[(size_t)i];
        // an object of no organ never moves
        if (s.organ < 0)
            continue;
        int32_t words[3] = {s.organ, s.state, s.startTick};
        float values[4] = {s.speed, s.value, s.target, s.applied};
        v.ints("organ.state.startTick", words, 3);
        v.floats("speed.value.target.applied", values, 4);
        if (!v.reading() || !v.good())
            continue;
        // The organ number is carried as a check, not as a value to restore: binding by name must
        // already have given the same table row. A different row would put the values on the wrong
        // organ.
        if (words[0] != s.organ) {
            v.fail();
            return;
        }
        s.state = words[1];
        s.startTick = words[2];
        s.speed = values[0];
        s.value = values[1];
        s.target = values[2];
        // Because applied is carried too, a bay that stood open when it was written does not start
        // its "open" effects a second time in the next updateLooks.
        s.applied = values[3];
        // the next frame shows the organ as it stands: a loaded body draws
        // every object, a closed bay's and an organ not grown yet too
        s.shown = -1.0f;
    }
}

void Ship::activateTags() {
    // Tags on bones that carry no organ keep what they are.
    for (int i = 0; i < numDockingTags && i < MAX_DOCKING_TAGS; ++i)
        follow(*this, dockingTags[i].tag, dockingTags[i].activatesOn, dockingTags[i].active);
    for (int i = 0; i < int(weaponTags.size()) && i < MAX_WEAPON_TAGS; ++i)
        follow(*this, weaponTags[i].tag, weaponTags[i].activatesOn, weaponTags[i].active);
    for (int i = 0; entity && i < entity->getTagLinkCount(); ++i)
        if (TagLink* l = entity->getTagLink(i)) {
            // follow works on a bool while the link keeps an integer, so the flag goes through a
            // local and back. The link's reserved field holds the ActivatesOn number that loadTags
            // put there.
            bool on = l->enabled != 0;
            follow(*this, l->tag, l->reserved, on);
            l->enabled = on ? 1 : 0;
        }
}

// Kept apart from activateTags because presentLooks calls it: the lights change along with the
// organs that were just shown, not in the rules' pass.
void Ship::switchSignalLights() {
    for (int i = 0; i < int(signalLights.size()) && i < MAX_SIGNAL_LIGHTS; ++i)
        follow(*this, signalLights[i].tag, signalLights[i].activatesOn, signalLights[i].on);
}

void Ship::showDamagedLook() {
    Body* body = getEntity() ? getEntity()->getBody() : nullptr;
    if (!body)
        return;
    // Stays an empty handle for a living ship, which gets each object's own texture back below.
    // The same loop therefore serves both dying and coming back.
    ResourceHandle<ITexture> damaged;
    if (isDead && ITextureManager::manager)
        damaged = ITextureManager::manager->load(DAMAGED_TEXTURE, true, true);
    for (int i = 0; i < body->getNumGraphObjs(); ++i) {
        GraphicsObject* g = body->getGraphicsObject(i);
        Parameter* p = g && g->shader() ? g->shader()->getParameter("colorMap") : nullptr;
        if (!p || !allowsTexChange(*g))
            continue;
        g->shader()->setTexture(p, isDead ? damaged : g->getTexHandle());
    }
    // Remembers which look the body has now; presentLooks calls this method again only when isDead
    // differs from it or the organs were bound anew.
    looks.dead = isDead;
}

// Puts all organs back to nothing grown and all bays to closed, but keeps the organ each object is
// bound to. The -1 in applied and shown makes both passes treat every organ as changed once, even
// though its value is 0.
void Ship::resetLooks() {
    for (ShipLooks::ObjectState& s : objectLooks) {
        s.value = 0.0f;
        s.target = 1.0f;
        s.state = ShipLooks::CLOSED;
        s.speed = 0.0f;
        s.applied = -1.0f;
        s.shown = -1.0f;
    }
    // updateLooks computes no growth for a dead ship, so its scale is settled here.
    if (isDead)
        looks.growthScale = 1.0f;
}

void Ship::bindOrgans() {
    // The table has to be made before the loop, since find looks the object names up in it.
    makeTable();
    Body* body = getEntity() ? getEntity()->getBody() : nullptr;
    const int n = body ? body->getNumGraphObjs() : 0;
    objectLooks.assign((size_t)n, ShipLooks::ObjectState());
    for (int i = 0; i < n; ++i) {
        GraphicsObject* g = body->getGraphicsObject(i);
        objectLooks[(size_t)i].organ = g ? ShipLooks::find(g->getName()) : -1;
    }
    resetLooks();
    // A new body may have as many objects as the old one, so presentLooks compares this counter
    // rather than the size to notice a new binding.
    ++looks.bindings;
}

void Ship::updateLooks() {
    Entity* e = getEntity();
    Body* body = e ? e->getBody() : nullptr;
    if (!body)
        return;
    if ((int)objectLooks.size() != body->getNumGraphObjs())
        bindOrgans();
    if (!isDead) {
        looks.growthScale = ShipLooks::growthScale(category, lifeState, creation.growthTime,
                                                   creation.duration, creation.limit);
        // The rules compute it alike on every machine, drawn or not: the
        // entity's radius and skins follow it.
        if (looks.growthScale != looks.appliedGrowth) {
            // The scale is handed to the entity only when it differs from the one last applied, so
            // a ship that has stopped growing costs nothing here.
            e->scale(looks.growthScale);
            looks.appliedGrowth = looks.growthScale;
        }
    }
    const std::vector<ShipLooks::Organ>& table = ShipLooks::table();
    const int now = SimClock::tickCount();
    bool anyMoved = false;
    for (size_t i = 0; i < objectLooks.size(); ++i) {
        ShipLooks::ObjectState& s = objectLooks[i];
        if (s.organ < 0 || s.organ >= (int)table.size())
            continue;
        const ShipLooks::Organ& o = table[(size_t)s.organ];
        // Adds up what the organ's entries contribute. A weapon of level 0.3 and an ability of
        // value 0.2 on one organ give 0.5, which organValue then turns into the shown value;
        // absent and fixed weapons or abilities add nothing.
        float sum = 0.0f;
        bool adds = false, tank = false;
        for (int k = 0; k < o.count; ++k) {
            const ShipLooks::Entry& en = o.entries[k];
            if (en.kind == ShipLooks::WEAPON && en.index >= 0 && en.index < Attribute::MAX_WEAPONS) {
                const Attribute& w = weaponRecords[en.index];
                if (w.present && !w.fixed) {
                    sum += w.level;
                    adds = true;
                }
            } else if (en.kind == ShipLooks::ABILITY && en.index >= 0 && en.index < NUM_ABILITIES) {
                const Attribute& a = abilityRecords[en.index];
                if (a.present && !a.fixed) {
                    sum += a.effectiveValue;
                    adds = true;
                }
            } else if (en.kind == ShipLooks::SMOKE) {
                sum += ShipLooks::smokeShare(looks.smoke);
                adds = true;
            } else if (en.kind == ShipLooks::BLOOD_TANK) {
                sum += ShipLooks::bloodTankValue(additionalBlood);
                adds = tank = true;
            }
        }
        // Organs fed by an entry take their value at once, without a timed movement. If nothing
        // contributed, value and target stay as they were: that is how a bay with only animation
        // entries keeps the target that playGarageAnimation set, for advance to move towards.
        if (adds) {
            s.target = ShipLooks::organValue(sum, tank);
            s.value = s.target;
        }
        ShipLooks::advance(s, now, SimClock::tickLength());
        // The value is compared with the one last acted on, not with the last tick's, so slow
        // changes add up: steps of 0.00004 pass the limit at the third. An applied of -1 counts as
        // a full step and gets the first pass through.
        const float moved = s.applied < 0.0f ? 1.0f : s.value - s.applied;
        if (moved > 0.0001f || moved < -0.0001f) {
            if (hasCode(o, ShipLooks::OPEN)) {
                // an opening bay shows its "open" effects until it has closed
                if (s.value == 0.0f && s.applied > 0.0f)
                    stopTagEffects(OPEN_EVENT);
                else if (s.value > 0.0f && s.applied <= 0.0f)
                    startTagEffects(OPEN_EVENT, nullptr, Handle::dummy(), 0.0f, nullptr);
                // A bay half open gives 5. presentLooks hands the number on to the smoke bursts.
                looks.smokeStrength = 10.0f * s.value;
            }
            s.applied = s.value;
            anyMoved = true;
        }
    }
    // Done once after the loop, when all organs have their values of this tick, since a tag may
    // follow any of them.
    if (anyMoved)
        activateTags();
}

void Ship::presentLooks() {
    Entity* e = getEntity();
    Body* body = e ? e->getBody() : nullptr;
    // Until the rules bound the organs there is nothing of theirs to show.
    if (!body || (int)objectLooks.size() != body->getNumGraphObjs())
        return;
    const bool bound = looks.shownBindings != looks.bindings;
    if (bound) {
        // The first animation has to be the current one before showValue below picks a frame of
        // it.
        for (int i = 0; i < body->getNumGraphObjs(); ++i) {
            GraphicsObject* g = body->getGraphicsObject(i);
            if (g && g->getAnimCtrl() && g->getAnimCtrl()->getNumAnimations() > 0)
                g->getAnimCtrl()->setCurrAnim(0);
        }
        looks.shownBindings = looks.bindings;
    }
    if (bound || isDead != looks.dead)
        showDamagedLook();
    // A wreck keeps the fleet colour it last had. For a living ship the shaders are written only
    // when the party's colour changes.
    if (!isDead) {
        const int colour = colourIndexOf(e->getPlayer());
        if (colour != looks.appliedColor) {
            putFleetColour(body, colour);
            looks.appliedColor = colour;
        }
    }
    const std::vector<ShipLooks::Organ>& table = ShipLooks::table();
    bool anyShown = false;
    for (size_t i = 0; i < objectLooks.size(); ++i) {
        ShipLooks::ObjectState& s = objectLooks[i];
        if (s.organ < 0 || s.organ >= (int)table.size())
            continue;
        const float moved = s.shown < 0.0f ? 1.0f : s.value - s.shown;
        if (moved > 0.0001f || moved < -0.0001f) {
            GraphicsObject* g = body->getGraphicsObject((int)i);
            // An organ of value exactly 0 is not drawn at all, unless its table row asks to keep
            // it visible.
            if (g && !table[(size_t)s.organ].keepVisible)
                g->setDrawable(s.value != 0.0f);
            showValue(g, s.value);
            s.shown = s.value;
            anyShown = true;
        }
    }
    if (anyShown)
        switchSignalLights();
    // smoke started after the bay last moved smokes as strongly
    if (looks.smokeStrength >= 0.0f)
        setSmokeStrength(e, looks.smokeStrength);
    // the engines glow with the drive's level, new ones at once
    World* world = World::current();
    for (const FiredWeaponEffect& r : tagEffectRecords[JET_EVENT]) {
        if (!r.active || r.kind != WeaponEffectParams::VISUAL || !world)
            continue;
        // The record holds only a handle and an effect id, so both are looked up again each time;
        // an entity or effect that is gone is skipped.
        Handle target = r.target;
        Entity* at = target.isDummy() ? nullptr : world->getEntity(target);
        if (Effect* effect = at ? at->getEffect(r.visualId) : nullptr)
            effect->engineLevel = steering.engineLevel;
    }
}

// The first bay with the code speaks for all of them. A ship without such a bay reports CLOSED, so
// callers cannot tell the two cases apart.
int Ship::getGarageState(int code) {
    const std::vector<ShipLooks::Organ>& table = ShipLooks::table();
    for (const ShipLooks::ObjectState& s : objectLooks)
        if (s.organ >= 0 && s.organ < (int)table.size() && hasCode(table[(size_t)s.organ], code))
            return s.state;
    return ShipLooks::CLOSED;
}

// Sets every bay with the code without a timed movement. applied is left alone on purpose of the
// comparison in updateLooks, which then sees the jump and starts or stops the bay's effects.
void Ship::setBayGraphicsState(int code, int state, float value) {
    const std::vector<ShipLooks::Organ>& table = ShipLooks::table();
    for (ShipLooks::ObjectState& s : objectLooks)
        if (s.organ >= 0 && s.organ < (int)table.size() && hasCode(table[(size_t)s.organ], code)) {
            s.state = state;
            s.value = value;
            s.speed = 0.0f;
        }
}

void Ship::playGarageAnimation(int kind, bool closing, float target) {
    // A laboratory without this upgrade bit ignores the OPEN kind, for opening and closing alike;
    // other kinds still play.
    if (kind == ShipLooks::OPEN && category == LABORATORY && !(upgradeFlags & 2))
        return;
    // A negative target asks for the full movement: to 0 when closing, to 1 when opening.
    if (target < 0.0f)
        target = closing ? 0.0f : 1.0f;
    const std::vector<ShipLooks::Organ>& table = ShipLooks::table();
    const int now = SimClock::tickCount();
    for (ShipLooks::ObjectState& s : objectLooks)
        if (s.organ >= 0 && s.organ < (int)table.size() && hasCode(table[(size_t)s.organ], kind)) {
            // Only a movement in the asked direction starts. Closing to 0.3 does nothing to a bay
            // at 0.2, and opening a bay that already stands at 1 does not run its animation again.
            if (closing ? target < s.value : target > s.value)
                ShipLooks::start(s, target, ShipLooks::durationFactor(kind), now);
        }
}
